/*
 * Turns characters into key words and keeps the key queue and pointer state that input backends
 * work on. The two word functions call each other: a control code is turned into its letter and
 * passed to the Ctrl version, while a non-letter given to the Ctrl version goes back to the plain
 * one. This ends because the letter is answered there directly.
 */
#include "platform/input_backend.h"

#include <cctype>

InputBackend* input_backend = nullptr;
InputHooks input_hooks = {};

namespace {

// PC set-1 scan codes of the main block, indexed by the unshifted character.
struct ScanEntry {
    char plain;
    char shifted;
    uint8_t scan;
};

const ScanEntry scan_entries[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};

} // namespace

uint16_t key_word_for_char(uint8_t c) {
    // These cases must come before the range test below: backspace, tab, line feed and carriage
    // return also lie between 1 and 26 and would otherwise get the scan codes of H, I, J and M.
    switch (c) {
    case 0x1B: return key_escape;
    case '\r':
    case '\n': return key_enter;
    case 0x08: return 0x0E08;
    case '\t': return 0x0F09;
    default: break;
    }
    // Code 3 becomes 'c', whose scan code 0x2E then gives the word 0x2E03.
    if (c >= 0x01 && c <= 0x1A) return key_word_with_ctrl(uint8_t('a' + c - 1));
    for (const ScanEntry& e : scan_entries) {
        // Both columns share a scan code and the low byte keeps the case: 'a' gives 0x1E61, 'A'
        // gives 0x1E41.
        if (uint8_t(e.plain) == c || uint8_t(e.shifted) == c) return uint16_t(e.scan << 8 | c);
    }
    // A character missing from the table, such as 0x7F, keeps scan code 0.
    return c;
}

uint16_t key_word_with_ctrl(uint8_t c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) return key_word_for_char(c);
    const uint8_t lower = uint8_t(c | 0x20);
    for (const ScanEntry& e : scan_entries)
        if (uint8_t(e.plain) == lower) return uint16_t(e.scan << 8 | (lower & 0x1F));
    return uint16_t(lower & 0x1F);
}

void key_queue_push(KeyQueue* queue, uint16_t word) {
    if (queue->count == key_queue_size) return;
    // The free slot lies count places after the head, wrapping round: head 30 with 3 keys waiting
    // writes to slot 1.
    queue->words[(queue->head + queue->count) % key_queue_size] = word;
    ++queue->count;
}

// The queue must hold a key: the count is not tested here, so callers look at it first.
uint16_t key_queue_pop(KeyQueue* queue) {
    const uint16_t word = queue->words[queue->head];
    queue->head = (queue->head + 1) % key_queue_size;
    --queue->count;
    return word;
}

namespace {
int32_t clamp_to(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }
} // namespace

void pointer_set_range(PointerState* pointer, int32_t x_max, int32_t y_max) {
    pointer->x_max = x_max;
    pointer->y_max = y_max;
    // Placing the pointer again, after the new limits are stored, pulls a position outside them
    // back to the edge.
    pointer_place(pointer, pointer->x, pointer->y);
}

void pointer_place(PointerState* pointer, int32_t x, int32_t y) {
    pointer->x = clamp_to(x, pointer->x_max);
    pointer->y = clamp_to(y, pointer->y_max);
}
