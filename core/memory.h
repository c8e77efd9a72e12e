// The program's heap: arenas taken from the host, carved into blocks with a
// first-fit free list per arena. Every header carries a signature that is
// checked on each use; damage or a host refusal ends the program.
#pragma once
#include <cstddef>
#include <cstdint>

// Header layouts, as byte offsets (the fields are packed and unaligned).
constexpr uint32_t mem_arena_header_size = 32;
constexpr uint32_t mem_block_header_size = 16;
constexpr uint32_t mem_min_request = 8;
constexpr uint32_t mem_min_arena_data = 0x3FFD0;

// Never fails: a refusal or damage is fatal. A size of 0 gives null.
void* mem_alloc(uint32_t size);
// Null is ignored; a block that is already free is damage (fatal).
void mem_free(void* pointer);
// The size recorded in the block's header: the request rounded up to a
// multiple of 8, plus up to 24 bytes when the block was handed out unsplit.
// Every data area is 8-byte aligned.
uint32_t mem_block_size(const void* pointer);
// True when `pointer` is a data area with a block header in front of it; a
// pointer outside the heap never is, and nothing outside it is read.
bool mem_is_block(const void* pointer);
// True when every arena has gone back to the host.
bool mem_all_released();
// Hands every arena back; false when an arena header is damaged. Used only
// on the way out of the program: the manager state is left as it was.
bool mem_release_all();

// Manager state, exposed for the exit check and for tests.
extern uint32_t mem_first_arena;
extern uint32_t mem_arena_count;

// Allocates a zero-filled block (a convenience over mem_alloc).
void* mem_alloc_zeroed(uint32_t size);
// A heap copy of a NUL-terminated text (null stays null).
char* mem_strdup(const char* text);

// Typed helpers for arrays of plain records.
// A total beyond 32 bits must not wrap into a small block: it is asked for as
// the largest size, which the heap refuses like any request it cannot hold.
template <typename T>
T* mem_new_array(uint32_t count) {
    const uint64_t bytes = uint64_t(sizeof(T)) * count;
    return static_cast<T*>(mem_alloc_zeroed(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes)));
}
