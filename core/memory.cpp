#include "core/memory.h"

#include <cstring>

#include "core/startup.h"
#include "platform/console.h"
#include "platform/host_memory.h"

uint32_t mem_first_arena = 0;
uint32_t mem_arena_count = 0;

namespace {

// Arena header fields (offsets within the 32-byte header).
constexpr uint32_t arena_sig = 0, arena_next = 2, arena_size = 6, arena_handle_hi = 10,
                   arena_handle_lo = 12, arena_last = 14, arena_prev = 15, arena_first_free = 19;
// Block header fields (offsets within the 16-byte header).
constexpr uint32_t block_sig = 0, block_prev = 2, block_size = 6, block_arena = 10,
                   block_last = 14, block_free = 15;
// Free-list links in the first 8 data bytes of a free block.
constexpr uint32_t free_next = 16, free_prev = 20;

const char* const fatal_texts[8] = {
    "Internal resource unavailable\r\n", "Memory block corrupted\r\n",
    "Linear memory unavailable\r\n",     "Physical memory unavailable\r\n",
    "Backing store unavailable\r\n",     "Memory block growing unsupported\r\n",
    "Handle unavailable\r\n",            "Unknown error code\r\n",
};

uint8_t* at(uint32_t address) { return host_window_base() + address; }

uint32_t get32(uint32_t address) {
    uint32_t v;
    std::memcpy(&v, at(address), 4);
    return v;
}
void put32(uint32_t address, uint32_t v) { std::memcpy(at(address), &v, 4); }
uint16_t get16(uint32_t address) {
    uint16_t v;
    std::memcpy(&v, at(address), 2);
    return v;
}
void put16(uint32_t address, uint16_t v) { std::memcpy(at(address), &v, 2); }
uint8_t get8(uint32_t address) { return *at(address); }
void put8(uint32_t address, uint8_t v) { *at(address) = v; }

bool has_sig(uint32_t address, char a, char b, uint32_t header_size) {
    if (!host_range_in_use(address, header_size)) return false;
    return get8(address) == uint8_t(a) && get8(address + 1) == uint8_t(b);
}
bool is_block(uint32_t b) { return has_sig(b, 'M', 'C', mem_block_header_size); }
bool is_arena(uint32_t a) { return has_sig(a, 'M', 'B', mem_arena_header_size); }

[[noreturn]] void fatal(uint32_t code) {
    con_print("Grrrrrrrrr!!!\r\n\r\nMemory error: ");
    con_print(fatal_texts[code & 7]);
    mem_release_all();
    platform_exit(255);
}

void check_block(uint32_t b) {
    if (!is_block(b)) fatal(1);
}

uint32_t new_arena(uint32_t request) {
    const uint64_t data = request > mem_min_arena_data ? request : mem_min_arena_data;
    const uint64_t total = data + 0x30;
    uint32_t offset = 0, handle = 0;
    uint16_t error = host_error_linear_unavailable;
    if (total > 0xFFFFFFFFull || !host_block_alloc(uint32_t(total), &offset, &handle, &error)) fatal(error);
    ++mem_arena_count;
    const uint32_t a = offset;
    const uint32_t size = uint32_t(total);
    put8(a + arena_sig, 'M');
    put8(a + arena_sig + 1, 'B');
    put32(a + arena_next, 0);
    put32(a + arena_size, size - 32);
    put16(a + arena_handle_hi, uint16_t(handle >> 16));
    put16(a + arena_handle_lo, uint16_t(handle));
    put8(a + arena_last, 1);
    put32(a + arena_prev, 0);
    const uint32_t b = a + mem_arena_header_size;
    put32(a + arena_first_free, b);
    put8(b + block_sig, 'M');
    put8(b + block_sig + 1, 'C');
    put32(b + block_prev, 0);
    put32(b + block_size, size - 48);
    put32(b + block_arena, a);
    put8(b + block_last, 1);
    put8(b + block_free, 1);
    put32(b + free_next, 0);
    put32(b + free_prev, 0);
    return a;
}

void unlink_free(uint32_t arena, uint32_t b) {
    const uint32_t next = get32(b + free_next);
    const uint32_t prev = get32(b + free_prev);
    if (prev)
        put32(prev + free_next, next);
    else
        put32(arena + arena_first_free, next);
    if (next) put32(next + free_prev, prev);
}

uint32_t block_of(const void* pointer) {
    const int64_t offset = host_offset_of(pointer);
    if (offset < int64_t(mem_block_header_size)) return 0;
    return uint32_t(offset - mem_block_header_size);
}

uint32_t host_handle_of(uint32_t arena) {
    return uint32_t(get16(arena + arena_handle_hi)) << 16 | get16(arena + arena_handle_lo);
}

} // namespace

void* mem_alloc(uint32_t size) {
    if (size == 0) return nullptr;
    if (size < mem_min_request) size = mem_min_request;
    // Records hold 32- and 64-bit fields, which C++ requires to be aligned:
    // sizes in steps of 8 keep every data area on an 8-byte boundary (the
    // first block's data starts 48 bytes into a page-aligned arena).
    if (size > 0xFFFFFFF8u) fatal(2);
    size = (size + 7) & ~7u;
    if (mem_first_arena == 0) mem_first_arena = new_arena(size);

    uint32_t arena = mem_first_arena;
    uint32_t found = 0;
    while (!found) {
        for (uint32_t b = get32(arena + arena_first_free); b; b = get32(b + free_next)) {
            if (!is_block(b) || get8(b + block_free) != 1) fatal(1);
            if (get32(b + block_size) >= size) {
                found = b;
                break;
            }
        }
        if (found) break;
        if (get8(arena + arena_last)) {
            const uint32_t fresh = new_arena(size);
            put8(arena + arena_last, 0);
            put32(arena + arena_next, fresh);
            put32(fresh + arena_prev, arena);
            arena = fresh;
        } else {
            arena = get32(arena + arena_next);
            if (!is_arena(arena)) fatal(1);
        }
    }

    const uint32_t b = found;
    const uint32_t s = get32(b + block_size);
    const int64_t rest = int64_t(s) - 16 - size;
    if (rest <= 8) {
        unlink_free(arena, b);
    } else {
        const uint32_t n = b + mem_block_header_size + size;
        put8(n + block_sig, 'M');
        put8(n + block_sig + 1, 'C');
        put32(n + block_prev, b);
        put32(n + block_size, uint32_t(rest));
        put32(n + block_arena, arena);
        put8(n + block_last, get8(b + block_last));
        put8(n + block_free, 1);
        put8(b + block_last, 0);
        put32(b + block_size, size);
        if (!get8(n + block_last)) put32(n + mem_block_header_size + uint32_t(rest) + block_prev, n);
        const uint32_t next = get32(b + free_next);
        const uint32_t prev = get32(b + free_prev);
        put32(n + free_next, next);
        put32(n + free_prev, prev);
        if (prev)
            put32(prev + free_next, n);
        else
            put32(arena + arena_first_free, n);
        if (next) put32(next + free_prev, n);
    }
    put8(b + block_free, 0);
    return at(b + mem_block_header_size);
}

void mem_free(void* pointer) {
    if (!pointer) return;
    const uint32_t b = block_of(pointer);
    if (!b) fatal(1);
    check_block(b);
    // A block that is free already sits in its free list: linking it in a
    // second time would make the list run in a circle and the next search
    // of it would never end.
    if (get8(b + block_free) != 0) fatal(1);
    put8(b + block_free, 1);
    const uint32_t arena = get32(b + block_arena);
    if (!is_arena(arena)) fatal(1);

    const uint32_t head = get32(arena + arena_first_free);
    if (head) {
        check_block(head);
        put32(head + free_prev, b);
    }
    put32(b + free_next, head);
    put32(b + free_prev, 0);
    put32(arena + arena_first_free, b);

    uint32_t e = b;
    while (!get8(e + block_last)) {
        const uint32_t after = e + mem_block_header_size + get32(e + block_size);
        check_block(after);
        if (!get8(after + block_free)) break;
        e = after;
    }
    for (uint32_t p = get32(e + block_prev); p; p = get32(e + block_prev)) {
        check_block(p);
        if (!get8(p + block_free)) break;
        put32(p + block_size, get32(p + block_size) + get32(e + block_size) + 16);
        put8(p + block_last, get8(e + block_last));
        if (!get8(e + block_last)) {
            const uint32_t after = e + mem_block_header_size + get32(e + block_size);
            put32(after + block_prev, p);
        }
        unlink_free(arena, e);
        put8(e + block_sig, 0);
        put8(e + block_sig + 1, 0);
        e = p;
    }

    if (get32(e + block_prev) == 0 && get8(e + block_last)) {
        const uint32_t prev = get32(arena + arena_prev);
        const uint32_t next = get32(arena + arena_next);
        if (prev) {
            put8(prev + arena_last, get8(arena + arena_last));
            put32(prev + arena_next, next);
        }
        if (next) put32(next + arena_prev, prev);
        if (mem_first_arena == arena) mem_first_arena = next;
        put8(arena + arena_sig, 0);
        put8(arena + arena_sig + 1, 0);
        host_block_free(host_handle_of(arena));
        --mem_arena_count;
    }
}

uint32_t mem_block_size(const void* pointer) {
    const uint32_t b = block_of(pointer);
    if (!b) fatal(1);
    check_block(b);
    return get32(b + block_size);
}

bool mem_is_block(const void* pointer) {
    const uint32_t b = block_of(pointer);
    return b && is_block(b);
}

bool mem_all_released() { return mem_first_arena == 0 && mem_arena_count == 0; }

bool mem_release_all() {
    uint32_t arena = mem_first_arena;
    while (arena) {
        if (!is_arena(arena)) return false;
        const uint32_t next = get32(arena + arena_next);
        host_block_free(host_handle_of(arena));
        arena = next;
    }
    return true;
}

void* mem_alloc_zeroed(uint32_t size) {
    void* p = mem_alloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

char* mem_strdup(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(mem_alloc(uint32_t(n)));
    std::memcpy(copy, text, n);
    return copy;
}
