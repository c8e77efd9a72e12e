// The farewell effect's own parts: the cell colours and the characters and
// attributes that show them, the colour map built on them, the small
// projection, and the terminal text of a picture of cells. The show itself
// runs in a pseudo-terminal in session_farewell_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "devices/video.h"
#include "editor/farewell_effect.h"
#include "graphics/colour_tables.h"
#include "graphics/image.h"
#include "core/memory.h"

namespace {

TEST(FarewellCells, ColoursCharactersAndAttributes) {
    uint8_t cells[768];
    farewell_cell_palette(cells);
    const struct {
        uint8_t colour;
        uint8_t r, g, b;
        uint8_t character, attribute;
        const char* why;
    } cases[] = {
        {0x17, 0x23, 0x23, 0x2F, 0xB2, 0x17, "background 1 under foreground 7, three to one"},
        {0x00, 0x00, 0x00, 0x00, 0xB2, 0x00, "black"},
        {0x0F, 0x2F, 0x2F, 0x2F, 0xB2, 0x0F, "bright white on black: three quarters of 3Fh"},
        {0x70, 0x0B, 0x0B, 0x0B, 0xB2, 0x70, "black on grey: a quarter of 2Fh"},
        {0x7F, 0x3B, 0x3B, 0x3B, 0xB2, 0x7F, "bit 3 alone is a bright foreground: allowed"},
        {0x80, 0x07, 0x07, 0x07, 0xB0, 0x08, "from 80h the light shade, halves exchanged"},
        {0x92, 0x00, 0x23, 0x0F, 0xB0, 0x29, "light shade: foreground 9 over background 2"},
        {0xF7, 0x33, 0x33, 0x33, 0xB0, 0x7F, "bit 7 alone: the light shade of a bright foreground"},
        {0x88, 0xFF, 0xFF, 0xFF, 0xB0, 0x88, "bits 3 and 7: a blinking background, out of reach"},
        {0x9A, 0xFF, 0xFF, 0xFF, 0xB0, 0xA9, "bits 3 and 7 again"},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xB0, 0xFF, "the last one too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cells[c.colour * 3], c.r);
        EXPECT_EQ(cells[c.colour * 3 + 1], c.g);
        EXPECT_EQ(cells[c.colour * 3 + 2], c.b);
        const CellGlyph glyph = farewell_cell_glyph(c.colour);
        EXPECT_EQ(glyph.character, c.character);
        EXPECT_EQ(glyph.attribute, c.attribute);
    }
    // Every colour with a bright background is FFh all through, and only those.
    for (int k = 0; k < 256; ++k) {
        const bool blinking = (k & 0x88) == 0x88;
        EXPECT_EQ(cells[k * 3] == 0xFF, blinking) << k;
        if (!blinking) {
            for (int c = 0; c < 3; ++c) EXPECT_LE(cells[k * 3 + c], 0x3F) << k;
        }
    }
}

// The game's palette (the built-in one is Quake's) in `palette`'s place
// for the time of a test, and the cell palette there while the map is made.
class FarewellColourMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(game, palette, sizeof game);
        farewell_cell_palette(palette);
        table.resize(colormap_bytes);
        farewell_build_colormap(game, table.data());
    }
    void TearDown() override { std::memcpy(palette, game, sizeof game); }
    uint8_t game[768];
    std::vector<uint8_t> table;
};

TEST_F(FarewellColourMap, RowsScaleTheGameColoursAndFullBrightsStay) {
    EXPECT_EQ(table[colormap_bytes - 1], 0x20);
    for (uint32_t q = 0; q < 256; ++q) {
        const uint8_t* g = game + q * 3;
        // Row 32 is the game colour itself, row 0 twice as bright.
        if (q < first_fullbright_colour) {
            EXPECT_EQ(table[32 * 256 + q], nearest_colour(g[0], g[1], g[2])) << q;
            EXPECT_EQ(table[0 * 256 + q], nearest_colour(2 * g[0], 2 * g[1], 2 * g[2])) << q;
            // Row 48: level 16, half as bright, rounded.
            EXPECT_EQ(table[48 * 256 + q],
                      nearest_colour((g[0] * 16 * 2048 + 0x8000) >> 16, (g[1] * 16 * 2048 + 0x8000) >> 16,
                                     (g[2] * 16 * 2048 + 0x8000) >> 16))
                << q;
        } else {
            for (uint32_t r = 0; r < colormap_levels; ++r)
                EXPECT_EQ(table[r * 256 + q], nearest_colour(g[0], g[1], g[2])) << q << " row " << r;
        }
    }
}

TEST_F(FarewellColourMap, NoEntryIsACellWithABrightBackground) {
    for (uint32_t i = 0; i < colormap_levels * 256; ++i) {
        EXPECT_NE(table[i] & 0x88, 0x88) << i;
        EXPECT_NE(table[i], 0x9A) << i;
    }
}

ModelVertex rotated(fixed16 x, fixed16 y, fixed16 z) {
    ModelVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.nx = 11; // lighting words
    v.ny = 22;
    v.s = 33;
    v.t = 44;
    v.on_seam = 1;
    return v;
}

TEST(FarewellProjection, CellsFromTheRotatedVertices) {
    const fixed16 unit = fixed_one;
    EXPECT_EQ(farewell_eye_distance(100 * unit), 250 * unit);
    const struct {
        fixed16 eye;
        ModelVertex in;
        int32_t column, row, depth;
        const char* why;
    } cases[] = {
        {250 * unit, rotated(0, 0, 0), 39, 25 + 16, 250 * unit, "the centre sits D0 / 16 low: 64 / 4 rows"},
        // -204.5 × 1024 / 1024 is -204 toward zero, then >> 2 is -51
        // (a floor division would give -205 and -52).
        {0, rotated(0, fixed16(204.5 * 65536), 1024 * unit), 39 - 51, 25, 1024 * unit,
         "division toward zero, then an arithmetic shift"},
        {0, rotated(fixed16(-204.5 * 65536), 0, 1024 * unit), 39, 25 - 51, 1024 * unit, "rows alike"},
        {250 * unit, rotated(0, 0, -250 * unit), 0, 0, 0, "at the eye: no position"},
        {250 * unit, rotated(0, 0, -300 * unit), 0, 0, -50 * unit, "behind it: the depth is kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModelVertex out;
        farewell_project(&c.in, 1, c.eye, &out);
        EXPECT_EQ(out.x, c.column);
        EXPECT_EQ(out.y, c.row);
        EXPECT_EQ(out.z, c.depth);
        EXPECT_EQ(out.nx, 11);
        EXPECT_EQ(out.ny, 22);
        EXPECT_EQ(out.s, 33);
        EXPECT_EQ(out.t, 44);
        EXPECT_EQ(out.on_seam, 1);
    }
}

TEST(FarewellText, CellsBecomeShadesInAnsiColours) {
    Image* cells = image_alloc(farewell_columns, farewell_rows);
    std::memset(cells->pixels, 0, size_t(farewell_columns) * farewell_rows);
    cells->pixels[0] = 0x17;
    cells->pixels[1] = 0x92;
    cells->pixels[2] = 0x92;
    cells->pixels[3] = 0x06; // brown: ANSI's yellow
    std::vector<char> text(farewell_text_capacity);
    const struct {
        int32_t columns, rows;
        std::string expected;
    } cases[] = {
        {4, 1, "\x1b[1;1H\x1b[37;44m\u2593\x1b[94;42m\u2591\u2591\x1b[33;40m\u2593\x1b[0m"},
        {1, 2, "\x1b[1;1H\x1b[37;44m\u2593\x1b[2;1H\x1b[30;40m\u2593\x1b[0m"},
        {0, 0, "\x1b[0m"},
    };
    for (const auto& c : cases) {
        const size_t n = farewell_screen_text(cells, c.columns, c.rows, text.data());
        EXPECT_EQ(std::string(text.data(), n), c.expected) << c.columns << " x " << c.rows;
    }
    // The whole screen at its worst (a colour change in every cell) fits.
    for (int i = 0; i < farewell_columns * farewell_rows; ++i) cells->pixels[i] = uint8_t(i % 2 ? 0x77 : 0xF7);
    const size_t n = farewell_screen_text(cells, 500, 500, text.data());
    EXPECT_LT(n, farewell_text_capacity);
    EXPECT_EQ(std::strlen(text.data()), n);
    // A larger terminal still gets 80 × 50 cells.
    size_t shades = 0;
    for (size_t i = 0; i + 2 < n; ++i) shades += text[i] == char(0xE2) && text[i + 1] == char(0x96);
    EXPECT_EQ(shades, size_t(farewell_columns * farewell_rows));
    mem_free(cells);
}

} // namespace
