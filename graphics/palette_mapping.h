// Pictures of other colours in the program's palette: every picture that
// is read from outside (picture files, the clipboard) has its colours
// matched to `palette` here, so that all of them look alike.
//
// A 24-bit colour (8 bits each) becomes nearest_colour (R >> 2, G >> 2,
// B >> 2): never the transparent index 255. Colour tables of 8-bit
// pictures become a remap table of 256 entries the same way.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// The palette index for one 24-bit colour.
uint8_t palette_index_of_rgb24(uint8_t red, uint8_t green, uint8_t blue);

// Remap tables: 256 bytes from the heap, entry i the palette index for the
// file's colour i. Both always read 256 entries.
//   colours: 256 entries of red, green, blue (768 bytes)
//   quads:   256 entries of blue, green, red and an unused byte (1024 bytes)
uint8_t* remap_from_rgb(const uint8_t* colours);
uint8_t* remap_from_quads(const uint8_t* quads);
// A remap table from the first `count` (at most 256) entries of a table of
// blue, green, red, unused; the entries beyond are matched as black. For
// pictures whose colour table is shorter than 256 entries.
uint8_t* remap_from_short_quads(const uint8_t* quads, uint32_t count);

// Matching a whole picture: the nearest-colour search is slow, so a mapper
// remembers the index it found for each 6-bit colour (a 256 KB block from
// the heap, made by begin and freed by end). Results are those of
// palette_index_of_rgb24 exactly; the palette must not change in between.
struct PaletteMapper {
    uint8_t* known; // 64 × 64 × 64 entries, 255 = not searched yet
};
void palette_mapper_begin(PaletteMapper* mapper);
uint8_t palette_mapper_index(PaletteMapper* mapper, uint8_t red, uint8_t green, uint8_t blue);
void palette_mapper_end(PaletteMapper* mapper);

// Fills `image` (width × height already set) from rows of 24-bit pixels of
// blue, green, red, as BMP files and the clipboard's bitmaps hold them:
// `row_length` bytes from the start of one row to the next, the first row
// in `rows` the picture's bottom row when `bottom_up`, else its top row.
// The caller has checked that height rows of that length lie in the data.
void map_bgr_rows(const uint8_t* rows, uint32_t row_length, bool bottom_up, Image* image);
// The same for rows of 8-bit colour numbers, through a remap table.
void map_indexed_rows(const uint8_t* rows, uint32_t row_length, bool bottom_up, const uint8_t* remap, Image* image);
