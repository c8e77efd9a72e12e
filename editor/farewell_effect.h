// The farewell effect: with the tmodeshambler setting, after the window
// has closed, Quake's Shambler walks and spins on the terminal until a key
// is pressed. The terminal stands for the 80 × 50 text screen the show was
// made for: each character cell is one pixel, drawn as a dark-shade (▓) or
// light-shade (░) character in two of the 16 text colours, so that 256
// cell colours mix a foreground and a background colour three to one.
// The model is rendered by the ordinary rasterizer through a colour map
// built on those cell colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/numeric.h"
#include "graphics/image.h"
#include "model/model.h"

constexpr int32_t farewell_columns = 80;
constexpr int32_t farewell_rows = 50;
constexpr int32_t farewell_centre_column = 39;
constexpr int32_t farewell_centre_row = 25;

// The 16 colours of the text screen, 6-bit R, G, B.
extern const uint8_t text_colours[16][3];

// The dark-shade character (three quarters foreground) and the light-shade
// one (a quarter), by their code page 437 numbers.
constexpr uint8_t cell_dark_shade = 0xB2;
constexpr uint8_t cell_light_shade = 0xB0;

// Cell colour k as a character and a text attribute (background in the
// high nibble, foreground in the low one): below 80h the dark shade with
// attribute k; from 80h the light shade with k's halves exchanged.
struct CellGlyph {
    uint8_t character;
    uint8_t attribute;
};
CellGlyph farewell_cell_glyph(uint8_t colour);

// The 256 cell colours as a palette: per channel (3 × T[k & 15] + T[k >> 4])
// >> 2; colours with bits 3 and 7 set (a bright background, which the text
// screen shows blinking) are FFh in every channel, where no nearest-colour
// search of 6-bit colours goes.
void farewell_cell_palette(uint8_t* palette_out);

// The colour map on the cell colours (colormap_bytes): row r = 0 to 63 at
// level 64 - r maps entries 0 to 223 to the nearest cell colour to the
// game colour times level / 32, rounded; the full-bright entries 224 to
// 255 to the nearest cell colour to the game colour itself; the last byte
// is 20h. `palette` (devices/video.h) must hold the cell palette, since the
// search looks there.
void farewell_build_colormap(const uint8_t* game_palette, uint8_t* table);

// The show's eye: D0 = 2R + 2R / 4 away for the bounding radius R (16.16).
fixed16 farewell_eye_distance(fixed16 bounding_radius);
// Projects rotated vertices onto the 80 × 50 cells: H = -y, V = x + D0 / 16,
// D = z + D0; column = ((H × 1024) / D) >> 2 plus 39, row likewise plus 25
// (divisions toward zero, shifts arithmetic). The depth stays in the third
// word; the lighting and skin words are copied. A vertex at or behind the
// eye gets (0, 0), and its triangles are never drawn.
void farewell_project(const ModelVertex* rotated, int32_t count, fixed16 eye_distance, ModelVertex* screen);

// The cells of an 80 × 50 picture as terminal text: each row placed with
// its own cursor position, ANSI colours (a colour change only where the
// attribute changes), U+2593 for the dark shade and U+2591 for the light
// one; only the first `columns` × `rows` cells (a smaller terminal shows
// the top-left part). Returns the length written (NUL-terminated), which
// fits farewell_text_capacity.
constexpr size_t farewell_text_capacity = 80 * 50 * 16 + 50 * 16 + 64;
size_t farewell_screen_text(const Image* cells, int32_t columns, int32_t rows, char* out);

// The whole show: returns when a key has come from the terminal, at once
// when standard output is no terminal or no Shambler model (shambler.mdl,
// also as progs/shambler.mdl in the game's archives) can be loaded.
void farewell_effect();
