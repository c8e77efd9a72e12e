// PCX pictures of version 5: one plane of 8 bits per pixel, run-length
// encoded, with a palette of 256 colours in the file's last 768 bytes.
#include "core/memory.h"
#include "graphics/decoder_support.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"

namespace {

constexpr uint32_t header_size = 128;
constexpr uint32_t palette_size = 768;
constexpr uint8_t run_marker = 0xC0;
constexpr uint32_t longest_run = 63;

// The fewest data bytes a line of `length` pixels can take: runs of 63 in
// two bytes each, the rest in one run or one plain byte.
uint64_t least_line_bytes(uint32_t length) {
    const uint32_t rest = length % longest_run;
    return 2 * uint64_t(length / longest_run) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

} // namespace

/*
================
decode_pcx_data

Header fields used: 0 to 3 maker 0Ah, version 5, encoding 1 (run-length),
8 bits per pixel; 4 xmin, 6 ymin, 8 xmax, 10 ymax (16-bit); 65 the plane
count (1); 66 the bytes per line, at least the width: a line may carry
filler pixels past the picture's right edge, which are decoded and
dropped. The run-length data run from offset 128 up to the byte before
the palette, which marks it.

A byte v of C0h or more starts a run of v - C0h (0 to 63) copies of the
next byte; any other byte is one pixel. Runs never cross a line's end.
================
*/
Image* decode_pcx_data(const uint8_t* data, uint32_t size) {
    decode_begin();
    if (size < 1 || data[0] != 0x0A) return decode_fail("Not a PCX picture");
    if (size < header_size) return decode_fail("The PCX file is cut short");
    if (data[1] != 5) return decode_fail("The PCX picture is of version %u; TARN reads version 5", data[1]);
    if (data[2] != 1) return decode_fail("The PCX picture is not run-length encoded");
    if (data[3] != 8) return decode_fail("The PCX picture has %u bits per pixel; TARN reads 8", data[3]);
    if (data[65] != 1) return decode_fail("The PCX picture has %u colour planes; TARN reads one", data[65]);
    const int64_t width = int64_t(read_u16le(data + 8)) - read_u16le(data + 4) + 1;
    const int64_t height = int64_t(read_u16le(data + 10)) - read_u16le(data + 6) + 1;
    if (!decode_size_allowed(width, height, "The PCX file gives no picture size")) return nullptr;
    const uint32_t line_bytes = read_u16le(data + 66);
    if (line_bytes < width)
        return decode_fail("The PCX file is damaged (lines of %u bytes for a picture %lld wide)", line_bytes,
                           static_cast<long long>(width));
    // The data end before the palette and the byte (0Ch) that marks it.
    if (size < header_size + 1 + palette_size) return decode_fail("The PCX file is cut short");
    const uint32_t data_end = size - palette_size - 1;
    // Checked before the picture is made, so a small file can never ask
    // for a huge picture it could not fill.
    if (least_line_bytes(line_bytes) * uint64_t(height) > data_end - header_size)
        return decode_fail("The PCX file is cut short");

    uint8_t* remap = remap_from_rgb(data + size - palette_size);
    Image* image = image_alloc(int32_t(width), int32_t(height));
    uint32_t at = header_size;
    const char* failure = nullptr;
    for (int64_t y = 0; y < height && !failure; ++y) {
        uint8_t* row = image->pixels + y * width;
        uint32_t x = 0;
        while (x < line_bytes) {
            if (at >= data_end) {
                failure = "The PCX file is cut short";
                break;
            }
            const uint8_t v = data[at++];
            uint32_t run = 1;
            uint8_t value = v;
            if (v >= run_marker) {
                run = v - run_marker;
                if (run > line_bytes - x) {
                    failure = "The PCX file is damaged (a run goes past the end of its line)";
                    break;
                }
                if (at >= data_end) {
                    failure = "The PCX file is cut short";
                    break;
                }
                value = data[at++];
            }
            const uint8_t colour = remap[value];
            for (const uint32_t end = x + run; x < end; ++x)
                if (x < width) row[x] = colour;
        }
    }
    mem_free(remap);
    if (failure) {
        mem_free(image);
        return decode_fail("%s", failure);
    }
    return image;
}

Image* decode_pcx(const char* name) { return decode_file(name, decode_pcx_data); }
