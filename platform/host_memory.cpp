#include "platform/host_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t window_size = uint64_t(1) << 32;
// Offset 0 is the null address of the memory manager's links, so the first
// 64 KiB of the window are never handed out.
constexpr uint64_t first_usable = 0x10000;
constexpr int max_blocks = 4096;

struct HostBlock {
    uint32_t offset;
    uint32_t size;   // rounded up to whole pages
    uint32_t handle; // 0 marks an unused slot
};

uint8_t* window = nullptr;
HostBlock blocks[max_blocks]; // in use, sorted by offset
int block_count = 0;
uint32_t next_handle = 1;

uint64_t page_round(uint64_t n) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// Released blocks keep their pages, out of reach, up to kept_limit bytes:
// the heap gives an arena back the moment it is empty and often asks for
// one again soon after, and every fresh page costs the kernel a fault.
// Beyond the limit, and for every page not taken again, the pages go back.
constexpr uint64_t kept_limit = uint64_t(8) << 20;
constexpr int kept_slots = 16;
struct KeptRange {
    uint64_t offset, size;
};
KeptRange kept[kept_slots];
int kept_count = 0;
uint64_t kept_bytes = 0;

// Fresh inaccessible pages over the range hand its memory back to the
// kernel and make stray uses fault.
bool drop_pages(uint64_t offset, uint64_t size) {
    if (size == 0) return true;
    void* p = mmap(window + offset, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    return p != MAP_FAILED;
}

bool keep_or_drop(uint64_t offset, uint64_t size) {
    if (kept_count < kept_slots && kept_bytes + size <= kept_limit && mprotect(window + offset, size, PROT_NONE) == 0) {
        kept[kept_count++] = KeptRange{offset, size};
        kept_bytes += size;
        return true;
    }
    return drop_pages(offset, size);
}

// A new block over [start, end): the kept pages inside it serve it, those
// of the same kept ranges outside it go back.
void take_kept(uint64_t start, uint64_t end) {
    for (int i = 0; i < kept_count;) {
        const KeptRange k = kept[i];
        if (k.offset >= end || k.offset + k.size <= start) {
            ++i;
            continue;
        }
        if (k.offset < start) drop_pages(k.offset, start - k.offset);
        if (k.offset + k.size > end) drop_pages(end, k.offset + k.size - end);
        kept_bytes -= k.size;
        kept[i] = kept[--kept_count];
    }
}

} // namespace

uint8_t* host_window_base() {
    if (!window) {
        void* p = mmap(nullptr, window_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            std::fputs("TARN: cannot reserve the program's address window\n", stderr);
            std::exit(255);
        }
        window = static_cast<uint8_t*>(p);
    }
    return window;
}

bool host_block_alloc(uint32_t size, uint32_t* offset, uint32_t* handle, uint16_t* error) {
    uint8_t* base = host_window_base();
    if (block_count == max_blocks) {
        *error = host_error_handle_unavailable;
        return false;
    }
    const uint64_t want = page_round(size == 0 ? 1 : size);
    // First fit among the gaps between the blocks in use.
    uint64_t start = first_usable;
    int slot = 0;
    for (; slot < block_count; ++slot) {
        if (blocks[slot].offset >= start + want) break;
        start = uint64_t(blocks[slot].offset) + blocks[slot].size;
    }
    if (start + want > window_size) {
        *error = host_error_linear_unavailable;
        return false;
    }
    take_kept(start, start + want);
    if (mprotect(base + start, want, PROT_READ | PROT_WRITE) != 0) {
        *error = host_error_linear_unavailable;
        return false;
    }
    std::memmove(&blocks[slot + 1], &blocks[slot], sizeof(HostBlock) * size_t(block_count - slot));
    blocks[slot] = HostBlock{uint32_t(start), uint32_t(want), next_handle};
    ++block_count;
    *offset = uint32_t(start);
    *handle = next_handle;
    if (++next_handle == 0) next_handle = 1;
    return true;
}

bool host_block_free(uint32_t handle) {
    for (int i = 0; i < block_count; ++i) {
        if (blocks[i].handle != handle) continue;
        if (!keep_or_drop(blocks[i].offset, blocks[i].size)) return false;
        std::memmove(&blocks[i], &blocks[i + 1], sizeof(HostBlock) * size_t(block_count - i - 1));
        --block_count;
        return true;
    }
    return false;
}

bool host_range_in_use(uint64_t offset, uint64_t length) {
    int lo = 0, hi = block_count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const HostBlock& b = blocks[mid];
        if (offset < b.offset) {
            hi = mid - 1;
        } else if (offset >= uint64_t(b.offset) + b.size) {
            lo = mid + 1;
        } else {
            // One block must hold the whole range: in a 0x1000-byte block at 0x10000, offset
            // 0x10FFF passes with length 1 but not 2, even when another block follows directly.
            return offset + length <= uint64_t(b.offset) + b.size;
        }
    }
    return false;
}

// Tests only the window's bounds, so an offset can come back for memory that no block covers.
int64_t host_offset_of(const void* pointer) {
    if (!window) return -1;
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    const auto w = reinterpret_cast<uintptr_t>(window);
    if (p < w || p - w >= window_size) return -1;
    return int64_t(p - w);
}

int host_blocks_in_use() { return block_count; }
