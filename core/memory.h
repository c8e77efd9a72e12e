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

// AddressSanitizer cannot see inside the arenas on its own. In builds with
// it, every byte a caller was not given is poisoned (headers, free blocks,
// the rounding slack and a redzone after each block's data), so an overflow
// into the next block or a use after release is reported where it happens;
// and each block in use is shadowed by a tiny tracking allocation, so a block
// that is never released shows up as a leak with its allocation's stack.
#if defined(__SANITIZE_ADDRESS__)
#define TARN_HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_HEAP_POISONING 1
#endif
#endif
#ifdef TARN_HEAP_POISONING
constexpr uint32_t mem_redzone_size = 16;
#else
constexpr uint32_t mem_redzone_size = 0;
#endif

// Never fails: a refusal or damage is fatal. A size of 0 gives null.
void* mem_alloc(uint32_t size);
// Null is ignored; a block that is already free is damage (fatal).
void mem_free(void* pointer);
// The size recorded in the block's header: the request rounded up to a
// multiple of 8, plus up to 24 bytes when the block was handed out unsplit.
// Every data area is 8-byte aligned. With heap poisoning it is the request
// itself (raised to the minimum), the part a caller may touch.
uint32_t mem_block_size(const void* pointer);
// True when `pointer` is a data area with a block header in front of it; a
// pointer outside the heap never is, and nothing outside it is read.
bool mem_is_block(const void* pointer);
// True when every arena has gone back to the host.
bool mem_all_released();
// Hands every arena back; false when an arena header is damaged. Used only
// on the way out of the program: the manager state is left as it was.
bool mem_release_all();

// Called, when set, with the text of a fatal heap error before the program
// is ended, so a harness can stop right there with the stack of the fault.
extern void (*mem_fatal_hook)(const char* text);

// Called, when set, with the size of every request before it is served, so
// a test can see that no header of outside data asks for more than its file.
extern void (*mem_request_hook)(uint32_t size);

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
