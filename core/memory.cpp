#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "platform/console.h"
#include "platform/host_memory.h"

#ifdef TARN_HEAP_POISONING
#include <sanitizer/asan_interface.h>
// The heap's own reads and writes of its headers, free links and block
// trailers are exempt from the checks that keep every caller out of them.
#define HEAP_OWN_ACCESS __attribute__((no_sanitize("address")))
#else
#define HEAP_OWN_ACCESS
#endif

uint32_t mem_first_arena = 0;
uint32_t mem_arena_count = 0;
void (*mem_fatal_hook)(const char* text) = nullptr;
void (*mem_request_hook)(uint32_t size) = nullptr;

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
    "Internal resource unavailable", "Memory block corrupted",
    "Linear memory unavailable",     "Physical memory unavailable",
    "Backing store unavailable",     "Memory block growing unsupported",
    "Handle unavailable",            "Unknown error code",
};

uint8_t* at(uint32_t address) { return host_window_base() + address; }

// Fields are packed and unaligned: they are read and written byte by byte
// (little-endian), which also keeps them out of any library copy routine.
HEAP_OWN_ACCESS uint8_t get8(uint32_t address) { return *at(address); }
HEAP_OWN_ACCESS void put8(uint32_t address, uint8_t v) { *at(address) = v; }
HEAP_OWN_ACCESS uint16_t get16(uint32_t address) {
    const uint8_t* p = at(address);
    return uint16_t(p[0] | p[1] << 8);
}
HEAP_OWN_ACCESS void put16(uint32_t address, uint16_t v) {
    uint8_t* p = at(address);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
HEAP_OWN_ACCESS uint32_t get32(uint32_t address) {
    const uint8_t* p = at(address);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
HEAP_OWN_ACCESS void put32(uint32_t address, uint32_t v) {
    uint8_t* p = at(address);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool has_sig(uint32_t address, char a, char b, uint32_t header_size) {
    if (!host_range_in_use(address, header_size)) return false;
    return get8(address) == uint8_t(a) && get8(address + 1) == uint8_t(b);
}
bool is_block(uint32_t b) { return has_sig(b, 'M', 'C', mem_block_header_size); }
bool is_arena(uint32_t a) { return has_sig(a, 'M', 'B', mem_arena_header_size); }

[[noreturn]] void fatal(uint32_t code) {
    if (mem_fatal_hook) mem_fatal_hook(fatal_texts[code & 7]);
    con_print("Grrrrrrrrr!!!\r\n\r\nMemory error: ");
    con_print(fatal_texts[code & 7]);
    con_print("\r\n");
    mem_release_all();
    platform_exit(255);
}

void check_block(uint32_t b) {
    if (!is_block(b)) fatal(1);
}

#ifdef TARN_HEAP_POISONING
// Each block in use ends with a trailer in its redzone: the tracking
// allocation that stands for it (so the leak checker sees a block that is
// never released, with the stack that allocated it) and the size the caller
// asked for. The trackers are also chained, so that the way out of the
// program can let go of all of them at once. Every link is stored inverted:
// the leak checker must find no reference to a tracker anywhere, so that
// each one still live at exit is reported as a leak of its own.
constexpr uint32_t trailer_tracker = 16, trailer_request = 8; // back from the block's end

struct Tracker {
    uintptr_t next; // inverted
    uintptr_t prev; // inverted
};
uintptr_t tracker_head = ~uintptr_t(0); // inverted; ~0 is the empty chain

Tracker* reveal(uintptr_t hidden) { return reinterpret_cast<Tracker*>(~hidden); }
uintptr_t hide(const Tracker* t) { return ~reinterpret_cast<uintptr_t>(t); }

uint32_t block_end(uint32_t b) { return b + mem_block_header_size + get32(b + block_size); }

HEAP_OWN_ACCESS uintptr_t get_pointer(uint32_t address) {
    uintptr_t v = 0;
    for (unsigned i = 0; i < sizeof v; ++i) v |= uintptr_t(get8(address + i)) << (8 * i);
    return v;
}
HEAP_OWN_ACCESS void put_pointer(uint32_t address, uintptr_t v) {
    for (unsigned i = 0; i < sizeof v; ++i) put8(address + i, uint8_t(v >> (8 * i)));
}

void forget_every_tracker();

// Set once the program is on its way out: blocks still in use then are the
// program's own exit report to tell, not the leak checker's.
bool tracking_stopped = false;

// A block just handed out: only the bytes asked for become accessible.
void poison_in_use(uint32_t b, uint32_t request) {
    static bool exit_routine_set = false;
    if (!exit_routine_set) {
        // An exit through platform_exit (a failure of the platform, or the
        // end of a run after the program's own leak report) is not a leak.
        platform_at_exit(forget_every_tracker);
        exit_routine_set = true;
    }
    Tracker* t = nullptr;
    if (!tracking_stopped) {
        t = static_cast<Tracker*>(std::malloc(sizeof(Tracker)));
        if (!t) std::abort();
        t->next = tracker_head;
        t->prev = ~uintptr_t(0);
        if (tracker_head != ~uintptr_t(0)) reveal(tracker_head)->prev = hide(t);
        tracker_head = hide(t);
    }
    const uint32_t end = block_end(b);
    put_pointer(end - trailer_tracker, hide(t));
    put32(end - trailer_request, request);
    ASAN_UNPOISON_MEMORY_REGION(at(b + mem_block_header_size), request);
}

// A block about to be released: its whole data area goes out of reach.
void poison_released(uint32_t b) {
    const uint32_t end = block_end(b);
    Tracker* t = reveal(get_pointer(end - trailer_tracker));
    if (t && !tracking_stopped) {
        if (t->prev != ~uintptr_t(0))
            reveal(t->prev)->next = t->next;
        else
            tracker_head = t->next;
        if (t->next != ~uintptr_t(0)) reveal(t->next)->prev = t->prev;
        std::free(t);
    }
    ASAN_POISON_MEMORY_REGION(at(b + mem_block_header_size), end - b - mem_block_header_size);
}

uint32_t requested_size(uint32_t b) { return get32(block_end(b) - trailer_request); }

void forget_every_tracker() {
    tracking_stopped = true;
    while (tracker_head != ~uintptr_t(0)) {
        Tracker* t = reveal(tracker_head);
        tracker_head = t->next;
        std::free(t);
    }
}

void poison_arena(uint32_t a, uint32_t size) { ASAN_POISON_MEMORY_REGION(at(a), size); }
#else
void poison_in_use(uint32_t, uint32_t) {}
void poison_released(uint32_t) {}
void forget_every_tracker() {}
void poison_arena(uint32_t, uint32_t) {}
#endif

// --- Free lists by size class ----------------------------------------------
// Every free block of the heap sits in the list of its size class, linked
// through the same two words of its data area as ever; the newest at the
// head. Data sizes are multiples of 8: below 1 KB each size has a class of
// its own, above it every power of two is cut into four classes. A bit per
// class tells which lists hold anything, so the smallest class that can
// serve a request is found in a few steps however many blocks are free.
constexpr uint32_t exact_classes = 128;           // 8 .. 1016 bytes, by 8
constexpr uint32_t class_count = exact_classes + 22 * 4; // 1 KB .. 4 GB
uint32_t class_heads[class_count];
uint64_t class_bits[(class_count + 63) / 64];

uint32_t size_class(uint32_t size) {
    if (size < exact_classes * 8) return size / 8;
    const uint32_t top = 31 - uint32_t(__builtin_clz(size)); // 10 .. 31
    return exact_classes + (top - 10) * 4 + ((size >> (top - 2)) & 3);
}

void mark_class(uint32_t c, bool filled) {
    if (filled) class_bits[c / 64] |= uint64_t(1) << (c % 64);
    else class_bits[c / 64] &= ~(uint64_t(1) << (c % 64));
}

// The first class at or above c whose list holds a block, or class_count.
uint32_t next_filled_class(uint32_t c) {
    for (uint32_t word = c / 64; word < sizeof class_bits / sizeof class_bits[0]; ++word) {
        uint64_t bits = class_bits[word];
        if (word == c / 64) bits &= ~uint64_t(0) << (c % 64);
        if (bits) return word * 64 + uint32_t(__builtin_ctzll(bits));
    }
    return class_count;
}

// A block met through a free list must be a free block.
void check_free_block(uint32_t b) {
    if (!is_block(b) || get8(b + block_free) != 1) fatal(1);
}

void link_free(uint32_t b) {
    const uint32_t c = size_class(get32(b + block_size));
    const uint32_t head = class_heads[c];
    if (head) {
        check_free_block(head);
        put32(head + free_prev, b);
    }
    put32(b + free_next, head);
    put32(b + free_prev, 0);
    class_heads[c] = b;
    mark_class(c, true);
}

void unlink_free(uint32_t b) {
    const uint32_t next = get32(b + free_next);
    const uint32_t prev = get32(b + free_prev);
    if (prev) {
        check_free_block(prev);
        put32(prev + free_next, next);
    } else {
        const uint32_t c = size_class(get32(b + block_size));
        if (class_heads[c] != b) fatal(1);
        class_heads[c] = next;
        if (!next) mark_class(c, false);
    }
    if (next) {
        check_free_block(next);
        put32(next + free_prev, prev);
    }
}

// The free block that serves `size`: in the request's own class the first
// one large enough (a few are looked at; an exact class holds one size
// only), else the newest of the next class that holds any, every block of
// which is larger. Zero when no free block can serve it.
constexpr int class_search_limit = 8;

uint32_t find_free(uint32_t size) {
    const uint32_t c = size_class(size);
    int looked = 0;
    for (uint32_t b = class_heads[c]; b && looked < class_search_limit; b = get32(b + free_next), ++looked) {
        check_free_block(b);
        if (get32(b + block_size) >= size) return b;
    }
    const uint32_t larger = next_filled_class(c + 1);
    if (larger == class_count) return 0;
    const uint32_t b = class_heads[larger];
    check_free_block(b);
    return b;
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
    // The free blocks are kept by size class for the whole heap, not by
    // arena: the arena's own list head stays empty.
    put32(a + arena_first_free, 0);
    put8(b + block_sig, 'M');
    put8(b + block_sig + 1, 'C');
    put32(b + block_prev, 0);
    put32(b + block_size, size - 48);
    put32(b + block_arena, a);
    put8(b + block_last, 1);
    put8(b + block_free, 1);
    poison_arena(a, size);
    link_free(b);
    return a;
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
    if (mem_request_hook) mem_request_hook(size);
    if (size < mem_min_request) size = mem_min_request;
    // Records hold 32- and 64-bit fields, which C++ requires to be aligned:
    // sizes in steps of 8 keep every data area on an 8-byte boundary (the
    // first block's data starts 48 bytes into a page-aligned arena).
    if (size > 0xFFFFFFF8u - mem_redzone_size) fatal(2);
    const uint32_t request = size;
    size = ((size + 7) & ~7u) + mem_redzone_size;
    if (mem_first_arena == 0) mem_first_arena = new_arena(size);

    uint32_t b = find_free(size);
    if (!b) {
        // Nothing free is large enough: a new arena behind the last one.
        uint32_t last = mem_first_arena;
        for (uint32_t n = get32(last + arena_next); n; n = get32(last + arena_next)) {
            if (!is_arena(n)) fatal(1);
            last = n;
        }
        if (!is_arena(last) || !get8(last + arena_last)) fatal(1);
        const uint32_t fresh = new_arena(size);
        put8(last + arena_last, 0);
        put32(last + arena_next, fresh);
        put32(fresh + arena_prev, last);
        b = fresh + mem_arena_header_size;
    }
    const uint32_t arena = get32(b + block_arena);
    if (!is_arena(arena)) fatal(1);
    unlink_free(b);

    const uint32_t s = get32(b + block_size);
    const int64_t rest = int64_t(s) - 16 - size;
    if (rest > 8) {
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
        if (!get8(n + block_last)) {
            const uint32_t after = n + mem_block_header_size + uint32_t(rest);
            check_block(after);
            put32(after + block_prev, n);
        }
        link_free(n);
    }
    put8(b + block_free, 0);
    poison_in_use(b, request);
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
    poison_released(b);
    put8(b + block_free, 1);
    const uint32_t arena = get32(b + block_arena);
    if (!is_arena(arena)) fatal(1);

    // The run of free blocks that B joins collapses into its first block:
    // free blocks after B are taken into B, then B into a free block before.
    uint32_t e = b;
    while (!get8(e + block_last)) {
        const uint32_t after = e + mem_block_header_size + get32(e + block_size);
        check_block(after);
        if (!get8(after + block_free)) break;
        unlink_free(after);
        put32(e + block_size, get32(e + block_size) + get32(after + block_size) + 16);
        put8(e + block_last, get8(after + block_last));
        if (!get8(after + block_last)) {
            const uint32_t following = after + mem_block_header_size + get32(after + block_size);
            check_block(following);
            put32(following + block_prev, e);
        }
        put8(after + block_sig, 0);
        put8(after + block_sig + 1, 0);
    }
    for (uint32_t p = get32(e + block_prev); p; p = get32(e + block_prev)) {
        check_block(p);
        if (!get8(p + block_free)) break;
        unlink_free(p);
        put32(p + block_size, get32(p + block_size) + get32(e + block_size) + 16);
        put8(p + block_last, get8(e + block_last));
        if (!get8(e + block_last)) {
            const uint32_t after = e + mem_block_header_size + get32(e + block_size);
            check_block(after);
            put32(after + block_prev, p);
        }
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
        return;
    }
    link_free(e);
}

uint32_t mem_block_size(const void* pointer) {
    const uint32_t b = block_of(pointer);
    if (!b) fatal(1);
    check_block(b);
#ifdef TARN_HEAP_POISONING
    if (get8(b + block_free) == 0) return requested_size(b);
#endif
    return get32(b + block_size);
}

bool mem_is_block(const void* pointer) {
    const uint32_t b = block_of(pointer);
    return b && is_block(b);
}

bool mem_all_released() { return mem_first_arena == 0 && mem_arena_count == 0; }

bool mem_release_all() {
    // The program is on its way out and has made its own report of blocks
    // never released: the leak checker need not tell them again.
    forget_every_tracker();
    uint32_t arena = mem_first_arena;
    while (arena) {
        if (!is_arena(arena)) return false;
        const uint32_t next = get32(arena + arena_next);
        host_block_free(host_handle_of(arena));
        arena = next;
    }
    // Nothing may lead into the arenas just let go of: a block asked for
    // after this (an exit hook, the next test in the same process) starts a
    // heap of its own.
    mem_first_arena = 0;
    mem_arena_count = 0;
    std::memset(class_heads, 0, sizeof class_heads);
    std::memset(class_bits, 0, sizeof class_bits);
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
