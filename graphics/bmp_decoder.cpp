// BMP pictures: 8 bits per pixel with a colour table, or 24 bits of blue,
// green and red; uncompressed, rows bottom-up (or top-down when the height
// is negative), each row padded to a multiple of 4 bytes.
#include "core/memory.h"
#include "graphics/decoder_support.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"

namespace {

constexpr uint32_t file_header_size = 14;
constexpr uint32_t core_header_size = 12; // OS/2's, with 16-bit sizes

// The information headers that begin with the 40-byte layout read here;
// the longer ones add colour masks and colour space fields after it.
bool known_header_size(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

} // namespace

/*
================
decode_bmp_data

Fields used (offsets in the file): 0 "BM"; 10 the pixel data's offset;
14 the information header's size; 18 width, 22 height (signed 32-bit);
28 bits per pixel; 30 compression; 46 colours used (8-bit: entries of
the colour table, 0 meaning 256). The colour table (blue, green, red,
unused) follows the information header. A row holds width × bits per
pixel bits, rounded up to whole 32-bit words, as every BMP writer makes it.
================
*/
Image* decode_bmp_data(const uint8_t* data, uint32_t size) {
    decode_begin();
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return decode_fail("Not a BMP picture");
    if (size < file_header_size + 4) return decode_fail("The BMP file is cut short");
    const uint32_t header_size = read_u32le(data + file_header_size);
    if (header_size == core_header_size) return decode_fail("The BMP file has an OS/2 header, which TARN does not read");
    if (!known_header_size(header_size))
        return decode_fail("The BMP file has an information header of %u bytes, which TARN does not read", header_size);
    if (size < file_header_size + header_size) return decode_fail("The BMP file is cut short");

    const int32_t width = read_s32le(data + 18);
    const int32_t height = read_s32le(data + 22);
    const uint32_t bits = read_u16le(data + 28);
    const uint32_t compression = read_u32le(data + 30);
    if (bits != 8 && bits != 24)
        return decode_fail("The BMP picture has %u bits per pixel; TARN reads 8 and 24", bits);
    if (compression != 0) return decode_fail("The BMP file is compressed");
    const bool bottom_up = height > 0;
    const int64_t rows = bottom_up ? int64_t(height) : -int64_t(height);
    if (!decode_size_allowed(width, rows, "The BMP file gives no picture size")) return nullptr;

    const uint64_t table_start = file_header_size + header_size;
    uint64_t table_entries = 0;
    if (bits == 8) {
        const uint32_t used = read_u32le(data + 46);
        table_entries = used == 0 ? 256 : used;
        if (table_entries > 256) return decode_fail("The BMP colour table is damaged (%u colours)", used);
    }
    const uint64_t table_end = table_start + 4 * table_entries;
    const uint64_t pixel_offset = read_u32le(data + 10);
    if (table_end > size) return decode_fail("The BMP file is cut short");
    if (pixel_offset < table_end) return decode_fail("The BMP file is damaged (its pixels overlap its header)");
    const uint64_t row_length = (uint64_t(width) * bits + 31) / 32 * 4;
    if (pixel_offset + row_length * uint64_t(rows) > size) return decode_fail("The BMP file is cut short");

    const uint8_t* pixels = data + pixel_offset;
    if (bits == 8 && table_entries < 256) {
        // Colour numbers past a short table name no colour at all.
        for (int64_t k = 0; k < rows; ++k)
            for (int32_t x = 0; x < width; ++x)
                if (pixels[k * row_length + x] >= table_entries)
                    return decode_fail("The BMP picture uses colours its colour table does not have");
    }
    Image* image = image_alloc(width, int32_t(rows));
    if (bits == 8) {
        uint8_t* remap = remap_from_short_quads(data + table_start, uint32_t(table_entries));
        map_indexed_rows(pixels, uint32_t(row_length), bottom_up, remap, image);
        mem_free(remap);
    } else {
        map_bgr_rows(pixels, uint32_t(row_length), bottom_up, image);
    }
    return image;
}

Image* decode_bmp(const char* name) { return decode_file(name, decode_bmp_data); }
