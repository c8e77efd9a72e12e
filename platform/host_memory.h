// Host memory: the program's address window and the blocks handed out in it.
//
// The memory manager works with 32-bit addresses measured from one base, the
// way a flat 32-bit segment does. On Linux that base is a 4 GiB window of
// address space reserved (not committed) at the first request; host blocks
// are page ranges inside it that are made accessible when allocated and are
// made inaccessible when released; the pages of the last few released (8 MiB
// at most) are kept for the next blocks there, the others returned to the
// kernel.
#pragma once
#include <cstddef>
#include <cstdint>

// Error codes the host gives for a refused request; the memory manager shows
// the text of the low three bits.
constexpr uint16_t host_error_linear_unavailable = 0x8012;
constexpr uint16_t host_error_handle_unavailable = 0x8016;

// Base of the address window; every 32-bit program address is an offset
// from it. Reserves the window on first use.
uint8_t* host_window_base();

// Allocates a block of at least `size` bytes. On success stores its offset
// from the window base and its handle; on refusal stores the host error code.
bool host_block_alloc(uint32_t size, uint32_t* offset, uint32_t* handle, uint16_t* error);

// Releases a block by handle. Fails for a handle that is not in use.
bool host_block_free(uint32_t handle);

// True when [offset, offset + length) lies inside one block that is in use,
// so reading it cannot touch memory the program does not own.
bool host_range_in_use(uint64_t offset, uint64_t length);

// The offset of a native pointer in the window, or -1 when it lies outside.
int64_t host_offset_of(const void* pointer);

// Number of blocks in use (for tests and the exit check).
int host_blocks_in_use();
