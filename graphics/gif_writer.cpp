// The GIF writer: the fixed blocks of the file and the LZW encoder.
#include "graphics/gif_writer.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "core/memory.h"
#include "devices/video.h"

namespace {

void put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

bool fits16(int32_t v) { return v >= 0 && v <= 65535; }

// ---------------------------------------------------------------------------
// LZW with a minimum code size of 8: codes 0 to 255 are pixels, then
// ClearCode and EndOfInformation; codes grow from 9 to 12 bits, and when the
// dictionary is full a ClearCode starts it again.
//
// The dictionary maps (prefix code, next pixel) to a code in a 5003-slot
// open-addressing table, enough for the 3838 entries (codes 258 to 4095)
// made between two ClearCodes. Each slot packs the pair and its code into
// one word, (prefix << 8 | pixel) << 12 | code, so a probe is one load and
// one compare. An empty slot holds a word whose prefix would be 257, which
// is never a prefix: it matches no pair.

constexpr int32_t hash_slots = 5003;
constexpr uint8_t empty_byte = 0x10;
constexpr uint32_t empty_slot = 0x10101010u;
constexpr uint32_t pair_mask = ~0xFFFu;
constexpr uint32_t clear_code = 256;
constexpr uint32_t end_code = 257;
constexpr uint32_t first_free_code = 258;
constexpr uint32_t code_limit = 4096; // entering this code clears the dictionary instead
constexpr uint32_t max_width = 12;

static_assert((empty_slot >> 20) == end_code, "an empty slot must match no pair");
static_assert(std::endian::native == std::endian::little, "codes are stored as little-endian words");

// The bit accumulator: codes go in above the pending bits, least
// significant bit first, and whole bytes come out into a run of data that
// is cut into sub-blocks of 255 bytes as it grows (a length byte, then the
// bytes). Cutting afterwards gives the same sub-blocks as writing each
// block when it fills, without a test for the block's end at every byte.
constexpr uint32_t run_capacity = 16 * 255;

struct CodeWriter {
    uint64_t bits;
    uint32_t count; // pending bits, below 8 between codes
    uint32_t fill;  // bytes in run
    PictureFile* file;
    uint8_t* run;   // run_capacity + 8 bytes

    inline void emit(uint32_t code, uint32_t width) {
        bits |= uint64_t(code) << count;
        count += width;
        // Stores 8 bytes (the host is little-endian, as the file's bit order
        // is) and keeps the whole ones among them.
        std::memcpy(run + fill, &bits, 8);
        fill += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
        if (fill >= run_capacity) write_full_blocks(this);
    }

    // Writes the run's whole sub-blocks and keeps the rest for later.
    [[gnu::noinline]] static void write_full_blocks(CodeWriter* w) {
        uint8_t length = 255;
        uint32_t at = 0;
        for (; at + 255 <= w->fill; at += 255) {
            picture_file_write(w->file, &length, 1);
            picture_file_write(w->file, w->run + at, 255);
        }
        std::memmove(w->run, w->run + at, w->fill - at);
        w->fill -= at;
    }

    // The last, partial sub-block (if any) and the block terminator.
    void finish() {
        write_full_blocks(this);
        const uint8_t length = uint8_t(fill);
        if (fill > 0) {
            picture_file_write(file, &length, 1);
            picture_file_write(file, run, fill);
        }
        const uint8_t terminator = 0;
        picture_file_write(file, &terminator, 1);
    }
};

// Encodes `count` pixels (count >= 1) as a run of sub-blocks and the block
// terminator.
void lzw_encode(PictureFile* file, const uint8_t* pixels, uint64_t count) {
    uint32_t* const slots = static_cast<uint32_t*>(mem_alloc(uint32_t(sizeof(uint32_t) * hash_slots)));
    CodeWriter out{0, 0, 0, file, static_cast<uint8_t*>(mem_alloc(run_capacity + 8))};

    uint32_t width = 9, max_code = 511, next_code = first_free_code;
    std::memset(slots, empty_byte, sizeof(uint32_t) * hash_slots);
    out.emit(clear_code, width);

    uint32_t prefix = pixels[0];
    const uint8_t* const end = pixels + count;
    for (const uint8_t* at = pixels + 1; at != end; ++at) {
        const uint32_t p = *at;
        const uint32_t pair = (prefix << 8 | p) << 12;
        int32_t h = int32_t(p << 4 | prefix);
        uint32_t entry = slots[h];
        if ((entry & pair_mask) == pair) {
            prefix = entry & 0xFFFu;
            continue;
        }
        if (entry != empty_slot) {
            const int32_t step = h == 0 ? 1 : hash_slots - h;
            for (;;) {
                h -= step;
                if (h < 0) h += hash_slots;
                entry = slots[h];
                if ((entry & pair_mask) == pair || entry == empty_slot) break;
            }
            if (entry != empty_slot) {
                prefix = entry & 0xFFFu;
                continue;
            }
        }
        // (prefix, p) is new: send the prefix and remember the pair.
        out.emit(prefix, width);
        const uint32_t entered = next_code++;
        if (entered < code_limit) slots[h] = pair | entered;
        prefix = p;
        if (entered > max_code) {
            if (width < max_width) {
                ++width;
                max_code = (1u << width) - 1;
            } else {
                out.emit(clear_code, max_width);
                std::memset(slots, empty_byte, sizeof(uint32_t) * hash_slots);
                width = 9;
                max_code = 511;
                next_code = first_free_code;
            }
        }
    }

    out.emit(prefix, width);
    // The decoder widens its codes one entry behind the encoder: if the
    // code it will make from the last prefix no longer fits, it reads
    // EndOfInformation one bit wider.
    if (next_code > max_code && width < max_width) ++width;
    out.emit(end_code, width);
    out.emit(0, width); // pushes the last partial byte out; the bits left over are dropped
    out.finish();
    mem_free(slots);
    mem_free(out.run);
}

} // namespace

// ---------------------------------------------------------------------------
// The fixed blocks.

namespace {

// The header, the logical screen descriptor and the global colour table.
bool write_head(GifWriter* gif, int32_t width, int32_t height) {
    uint8_t head[6 + 7 + 768];
    std::memcpy(head, "GIF89a", 6);
    put16(head + 6, uint32_t(width));
    put16(head + 8, uint32_t(height));
    head[10] = 0xF7; // global colour table of 256 entries, 8 bits of colour resolution
    head[11] = 0;    // background colour
    head[12] = 0;    // pixel aspect ratio not given
    for (int i = 0; i < 768; ++i) head[13 + i] = uint8_t(palette[i] << 2);
    return picture_file_write(&gif->file, head, sizeof head);
}

} // namespace

bool gif_begin(GifWriter* gif, const char* path, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        picture_file_refuse(&gif->file, path, EINVAL);
        return false;
    }
    if (!picture_file_begin(&gif->file, path)) return false;
    return write_head(gif, width, height);
}

bool gif_loop_extension(GifWriter* gif, uint16_t count) {
    uint8_t block[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
    put16(block + 16, count);
    block[18] = 0;
    return picture_file_write(&gif->file, block, sizeof block);
}

bool gif_frame(GifWriter* gif, const Image* image, int32_t left, int32_t top, uint16_t delay) {
    PictureFile* file = &gif->file;
    if (!file->open || file->failed) return false;
    if (!image || image->width == 0 || image->height == 0 || !fits16(left) || !fits16(top)) {
        picture_file_fail(file, EINVAL);
        return false;
    }
    // Graphic control extension: disposal 3 (restore to previous), no user
    // input, 255 transparent.
    uint8_t head[8 + 10 + 1] = {0x21, 0xF9, 0x04, 0x0D};
    put16(head + 4, delay);
    head[6] = transparent_index;
    head[7] = 0;
    // Image descriptor: no local colour table, not interlaced.
    head[8] = 0x2C;
    put16(head + 9, uint32_t(left));
    put16(head + 11, uint32_t(top));
    put16(head + 13, image->width);
    put16(head + 15, image->height);
    head[17] = 0;
    head[18] = 8; // LZW minimum code size
    if (!picture_file_write(file, head, sizeof head)) return false;
    lzw_encode(file, image->pixels, uint64_t(image->width) * image->height);
    return !file->failed;
}

bool gif_end(GifWriter* gif) {
    const uint8_t trailer = 0x3B;
    picture_file_write(&gif->file, &trailer, 1);
    return picture_file_finish(&gif->file);
}

uint8_t* gif_encode(const Image* image, uint32_t* size) {
    *size = 0;
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    GifWriter gif;
    picture_file_begin_memory(&gif.file);
    const uint8_t trailer = 0x3B;
    if (!write_head(&gif, image->width, image->height) || !gif_frame(&gif, image, 0, 0, 0) ||
        !picture_file_write(&gif.file, &trailer, 1)) {
        picture_file_abandon(&gif.file);
        return nullptr;
    }
    return picture_file_take(&gif.file, size);
}

const char* gif_failure(const GifWriter* gif) { return gif->file.failure; }
