/*
 * Turns pixels of foreign colours into palette indices, through a 256-entry remap table for 8-bit
 * pictures or a cache of finished searches for 24-bit ones. Both ways end in the same
 * nearest-colour search on 6-bit channels, so a colour gets one index however it arrives. Remap
 * tables pass to the caller, who frees them with mem_free; map_bgr_rows makes and frees its own
 * mapper.
 */
#include "graphics/palette_mapping.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/colour_tables.h"

namespace {

constexpr uint32_t mapper_entries = 64 * 64 * 64;

uint8_t* image_row(Image* image, uint32_t y) { return image->pixels + size_t(y) * image->width; }

// The row of the picture that file row k fills.
uint32_t picture_row(uint32_t k, uint32_t height, bool bottom_up) { return bottom_up ? height - 1 - k : k; }

} // namespace

uint8_t palette_index_of_rgb24(uint8_t red, uint8_t green, uint8_t blue) {
    return nearest_colour(red >> 2, green >> 2, blue >> 2);
}

uint8_t* remap_from_rgb(const uint8_t* colours) {
    auto* remap = static_cast<uint8_t*>(mem_alloc(256));
    for (uint32_t i = 0; i < 256; ++i)
        remap[i] = palette_index_of_rgb24(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
    return remap;
}

uint8_t* remap_from_quads(const uint8_t* quads) { return remap_from_short_quads(quads, 256); }

uint8_t* remap_from_short_quads(const uint8_t* quads, uint32_t count) {
    auto* remap = static_cast<uint8_t*>(mem_alloc(256));
    // The clamp bounds the reads from quads; the loop still fills all 256 entries, so a pixel
    // value past a short table finds a valid index.
    if (count > 256) count = 256;
    for (uint32_t i = 0; i < 256; ++i)
        remap[i] = i < count ? palette_index_of_rgb24(quads[i * 4 + 2], quads[i * 4 + 1], quads[i * 4])
                             : palette_index_of_rgb24(0, 0, 0);
    return remap;
}

void palette_mapper_begin(PaletteMapper* mapper) {
    mapper->known = static_cast<uint8_t*>(mem_alloc(mapper_entries));
    std::memset(mapper->known, transparent_index, mapper_entries);
}

uint8_t palette_mapper_index(PaletteMapper* mapper, uint8_t red, uint8_t green, uint8_t blue) {
    // Six bits per channel make an 18-bit key below mapper_entries: red 255, green 128, blue 0
    // gives 63 << 12 | 32 << 6 | 0 = 260096. Colours sharing a key also share their search result,
    // so caching loses nothing.
    const uint32_t key = uint32_t(red >> 2) << 12 | uint32_t(green >> 2) << 6 | uint32_t(blue >> 2);
    uint8_t& index = mapper->known[key];
    // 255 is never a search result, so it can stand for "not searched".
    if (index == transparent_index) index = palette_index_of_rgb24(red, green, blue);
    return index;
}

void palette_mapper_end(PaletteMapper* mapper) {
    mem_free(mapper->known);
    mapper->known = nullptr;
}

void map_bgr_rows(const uint8_t* rows, uint32_t row_length, bool bottom_up, Image* image) {
    PaletteMapper mapper;
    palette_mapper_begin(&mapper);
    const uint32_t width = image->width, height = image->height;
    for (uint32_t k = 0; k < height; ++k) {
        // Stepping by row_length, not width * 3, skips any padding at a row's end.
        const uint8_t* in = rows + size_t(k) * row_length;
        uint8_t* out = image_row(image, picture_row(k, height, bottom_up));
        for (uint32_t x = 0; x < width; ++x, in += 3) out[x] = palette_mapper_index(&mapper, in[2], in[1], in[0]);
    }
    palette_mapper_end(&mapper);
}

void map_indexed_rows(const uint8_t* rows, uint32_t row_length, bool bottom_up, const uint8_t* remap, Image* image) {
    const uint32_t width = image->width, height = image->height;
    for (uint32_t k = 0; k < height; ++k) {
        const uint8_t* in = rows + size_t(k) * row_length;
        uint8_t* out = image_row(image, picture_row(k, height, bottom_up));
        // No bounds check is needed as long as remap has 256 entries, one for each byte value.
        for (uint32_t x = 0; x < width; ++x) out[x] = remap[in[x]];
    }
}
