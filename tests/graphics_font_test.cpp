#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"

namespace {

// The layout of the interface depends on these widths, code 20h first.
constexpr uint8_t expected_widths[224] = {
    4,  4,  4,  9,  9,  11, 10, 2,  4,  4,  6,  10, 2,  4,  2,  5,  9,  3,  8,  8,  9,  8,  8,  8,  9,  8,  2,  2,
    10, 10, 10, 8,  12, 8,  9,  8,  9,  8,  8,  9,  8,  4,  6,  8,  6,  11, 9,  9,  9,  9,  9,  9,  7,  9,  8,  13,
    8,  7,  8,  4,  5,  4,  12, 6,  6,  8,  7,  6,  7,  6,  4,  7,  7,  3,  3,  7,  3,  10, 7,  7,  7,  7,  6,  7,
    5,  7,  7,  10, 6,  7,  7,  6,  6,  6,  10, 7,  7,  7,  2,  9,  4,  12, 6,  6,  6,  16, 9,  5,  14, 7,  7,  7,
    7,  2,  2,  4,  4,  7,  6,  12, 6,  10, 7,  5,  11, 7,  7,  7,  9,  4,  5,  8,  7,  7,  6,  6,  6,  10, 6,  8,
    10, 4,  10, 6,  4,  10, 5,  5,  6,  7,  6,  2,  6,  2,  5,  8,  10, 9,  12, 8,  8,  8,  8,  8,  8,  8,  13, 8,
    8,  8,  8,  8,  4,  4,  4,  4,  9,  9,  9,  9,  9,  9,  9,  10, 9,  9,  9,  9,  9,  7,  9,  8,  8,  8,  8,  8,
    8,  8,  11, 6,  6,  6,  6,  6,  3,  3,  3,  3,  7,  7,  7,  7,  7,  7,  7,  10, 7,  7,  7,  7,  7,  7,  7,  7,
};

constexpr int32_t W = 64;
constexpr int32_t H = 48;
constexpr uint8_t background = 100;

// A dejagmap whose entry tells which row was read (the column is the
// background), so every drawn pixel shows the glyph byte and colour code.
uint8_t fake_dejagmap[colour_pair_table_bytes];

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_context = draw_context;
        saved_dejagmap = dejagmap;
        for (uint32_t row = 0; row < 256; ++row)
            for (uint32_t b = 0; b < 256; ++b) fake_dejagmap[row * 256 + b] = row == 0 ? uint8_t(b) : uint8_t(row);
        dejagmap = fake_dejagmap;
        fonts_init();
        set_text_colour(0);
        target = image_alloc(W, H);
        std::memset(target->pixels, background, size_t(W * H));
        select_image_target(target);
    }
    void TearDown() override {
        fonts_free();
        mem_free(target);
        dejagmap = saved_dejagmap;
        draw_context = saved_context;
    }

    uint8_t pixel(int32_t x, int32_t y) const { return target->pixels[y * W + x]; }
    bool untouched() const {
        for (int32_t i = 0; i < W * H; ++i)
            if (target->pixels[i] != background) return false;
        return true;
    }
    // The glyph's coverage bytes, row by row.
    static const uint8_t* coverage(uint8_t code) { return current_font->glyph[code - 0x20] + 2; }
    // What the fake table makes of glyph byte v in colour code c over q.
    static uint8_t drawn(uint8_t v, uint8_t c, uint8_t q) { return (v ^ c) == 0 ? q : uint8_t(v ^ c); }
    // True when the glyph shows at (x, y), drawn with colour code c over the background.
    bool glyph_at(uint8_t code, int32_t x, int32_t y, uint8_t c) const {
        const int32_t w = glyph_width(code);
        for (int32_t row = 0; row < 14; ++row)
            for (int32_t column = 0; column < w; ++column)
                if (pixel(x + column, y + row) != drawn(coverage(code)[row * w + column], c, background)) return false;
        return true;
    }

    DrawContext saved_context;
    uint8_t* saved_dejagmap;
    Image* target = nullptr;
};

// ---------------------------------------------------------------------
// The stored font
// ---------------------------------------------------------------------

TEST_F(FontTest, StoredFontHasTheLayoutsWidthsAndLevels) {
    EXPECT_EQ(font_height, 14);
    EXPECT_EQ(builtin_font_data[0] | builtin_font_data[1] << 8, 14);
    uint32_t offset = 2;
    for (uint32_t i = 0; i < 224; ++i) {
        const uint32_t width = builtin_font_data[offset] | builtin_font_data[offset + 1] << 8;
        ASSERT_EQ(width, expected_widths[i]) << "code " << std::hex << 0x20 + i;
        EXPECT_EQ(current_font->glyph[i], current_font->stored + offset);
        EXPECT_EQ(glyph_width(uint8_t(0x20 + i)), int32_t(width));
        for (uint32_t b = 0; b < width * 14; ++b) {
            ASSERT_LE(builtin_font_data[offset + 2 + b], 15);
        }
        offset += 2 + width * 14;
    }
    EXPECT_EQ(offset, builtin_font_bytes);
}

TEST_F(FontTest, EveryCharacterHasInkAndCodesWithoutOneShowTheSameBox) {
    auto ink = [&](uint8_t code) {
        uint32_t sum = 0;
        for (int32_t i = 0; i < glyph_width(code) * 14; ++i) sum += coverage(code)[i];
        return sum;
    };
    for (uint32_t code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x20 || code == 0xA0) {
            EXPECT_EQ(ink(uint8_t(code)), 0u) << "blank";
        }
        else EXPECT_GT(ink(uint8_t(code)), 0u) << std::hex << code;
    }
    // The code page as the widths were laid out for: 80h, 8Eh and 9Eh were
    // still unassigned then, like 81h, 8Dh, 8Fh, 90h and 9Dh.
    const uint8_t boxes[] = {0x7F, 0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
    for (uint8_t code : boxes) {
        EXPECT_EQ(std::memcmp(coverage(code), coverage(0x81), 7 * 14), 0) << std::hex << int(code);
    }
    EXPECT_NE(std::memcmp(coverage(0x8A), coverage(0x81), 7 * 14), 0) << "S with caron is a character";
    // Nothing of a glyph reaches into its last column, so neighbours never touch.
    for (uint32_t code = 0x21; code <= 0xFF; ++code) {
        const int32_t w = glyph_width(uint8_t(code));
        for (int32_t y = 0; y < 14; ++y) {
            EXPECT_EQ(coverage(uint8_t(code))[y * w + w - 1], 0) << std::hex << code;
        }
    }
}

// ---------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------

TEST_F(FontTest, TextWidthAndHeight) {
    struct Case {
        const char* text;
        int32_t width, height;
    };
    const Case cases[] = {
        {"", 0, 14},
        {"Aa", 16, 14},
        {"Aa\ri", 16, 28},
        {"i\rAa", 16, 28},
        {"Aa\r\ni", 16, 28},  // only 0Dh ends a line for measuring
        {"AA\nA", 24, 14},    // a line feed alone counts nothing
        {"\x05", 0, 14},      // codes below 20h count nothing
        {"\x11\x05" "A", 8, 14},  // a colour escape costs nothing
        {"\r\r", 0, 42},
        {"W\xE9", 13 + 6, 14}, // codes above 7Fh
        {"\xFF\x89", 7 + 16, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_width(c.text), c.width) << c.text;
        EXPECT_EQ(text_height(c.text), c.height) << c.text;
    }
}

// ---------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------

TEST_F(FontTest, DrawTextReturnsTheNextLine) {
    struct Case {
        const char* text;
        int32_t lines;
    };
    const Case cases[] = {{"", 1}, {"Aa", 1}, {"A\rB", 2}, {"A\r\nB", 3}, {"A\nB", 2}, {"\x11\x03" "A", 1}};
    for (const Case& c : cases) {
        const TextPosition end = draw_text(c.text, 3, 5);
        EXPECT_EQ(end.x, 3) << c.text;
        EXPECT_EQ(end.y, 5 + 14 * c.lines) << c.text;
    }
}

TEST_F(FontTest, TextColourCodes) {
    const struct {
        uint32_t n;
        uint8_t code;
    } cases[] = {{0, 0x00}, {1, 0x10}, {7, 0x70}, {8, 0x8F}, {14, 0xEF}, {15, 0xFF}, {0x18, 0x8F}};
    for (const auto& c : cases) {
        set_text_colour(c.n);
        EXPECT_EQ(text_colour_code, c.code) << c.n;
    }
}

// Every glyph pixel, coverage 0 too, is replaced by dejagmap[v ^ code][q].
TEST_F(FontTest, GlyphPixelsGoThroughDejagmap) {
    set_text_colour(8);
    const TextPosition end = draw_text("H", 10, 4);
    EXPECT_EQ(end.y, 18);
    const int32_t w = glyph_width('H');
    EXPECT_TRUE(glyph_at('H', 10, 4, 0x8F));
    EXPECT_EQ(pixel(9, 4), background);
    EXPECT_EQ(pixel(10 + w, 4), background);
    EXPECT_EQ(pixel(10, 3), background);
    EXPECT_EQ(pixel(10, 18), background);
}

// With the real table, colour 8 at full coverage is palette 128 whatever
// lies beneath, and coverage 0 leaves the background.
TEST_F(FontTest, FullCoverageInColour8IsPalette128) {
    std::vector<uint8_t> real(colour_pair_table_bytes);
    build_dejagmap(real.data());
    dejagmap = real.data();
    set_text_colour(8);
    const int32_t w = glyph_width('H');
    for (uint8_t under : {uint8_t(0), uint8_t(100), uint8_t(254)}) {
        std::memset(target->pixels, under, size_t(W * H));
        draw_text("H", 0, 0);
        for (int32_t i = 0; i < w * 14; ++i) {
            const uint8_t v = coverage('H')[i];
            const uint8_t got = pixel(i % w, i / w);
            if (v == 15) {
                ASSERT_EQ(got, real[0x80 * 256 + under]);
            }
            if (v == 15) {
                ASSERT_EQ(got, 128);
            }
            if (v == 0) {
                ASSERT_EQ(got, under);
            }
        }
    }
}

TEST_F(FontTest, ControlCodesPlaceTheGlyphs) {
    // Code 05h draws the 4-pixel blank of 20h and moves on by 4.
    draw_text("\x05" "H", 0, 0);
    EXPECT_TRUE(glyph_at(' ', 0, 0, 0x00));
    EXPECT_TRUE(glyph_at('H', 4, 0, 0x00));
    std::memset(target->pixels, background, size_t(W * H));

    // 0Dh and 0Ah each start a line at the starting x; the colour escape
    // takes the next byte and the colour stays set after the call.
    draw_text("H\r\x11\x03H\nH", 2, 1);
    EXPECT_TRUE(glyph_at('H', 2, 1, 0x00));
    EXPECT_TRUE(glyph_at('H', 2, 15, 0x30));
    EXPECT_TRUE(glyph_at('H', 2, 29, 0x30));
    EXPECT_EQ(text_colour_code, 0x30);
    std::memset(target->pixels, background, size_t(W * H));

    // An escape as the last byte has no colour to take.
    const char tail[] = {'H', 0x11, 0, 'H', 0};
    const TextPosition end = draw_text(tail, 0, 0);
    EXPECT_EQ(end.y, 14);
    EXPECT_EQ(text_colour_code, 0x30);
    EXPECT_TRUE(glyph_at('H', 0, 0, 0x30));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 8; x < W; ++x) {
            ASSERT_EQ(pixel(x, y), background) << "nothing past the end is drawn";
        }
}

TEST_F(FontTest, ClippingKeepsTextInsideTheClip) {
    draw_context.clip_request = Rect{0, 0, -1, -1};
    set_clip();
    ASSERT_TRUE(draw_context.clip_is_empty);
    const TextPosition end = draw_text("Hello\rWorld", 5, 7);
    EXPECT_EQ(end.x, 5);
    EXPECT_EQ(end.y, 7) << "not advanced with an empty clip";
    EXPECT_TRUE(untouched());

    draw_context.clip_request = Rect{10, 10, 20, 15};
    set_clip();
    draw_text("MMMMMMMM\rMMMMMMMM", 4, 2);
    draw_text("MM", -30, -30);
    draw_text("MM", 60, 40);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 15;
            if (!inside) {
                ASSERT_EQ(pixel(x, y), background) << x << "," << y;
            }
        }
    // Inside, the glyphs sit where they would unclipped: pixel (10, 10) is
    // column 6 of the first M on row 8.
    EXPECT_EQ(pixel(10, 10), drawn(coverage('M')[8 * 11 + 6], 0x00, background));
    EXPECT_EQ(pixel(20, 15), drawn(coverage('M')[13 * 11 + 5], 0x00, background));
}

TEST_F(FontTest, SelectFontKeepsTheListInRange) {
    Font* built_in = current_font;
    select_font(1);
    EXPECT_EQ(current_font, built_in);
    select_font(0);
    EXPECT_EQ(font_height, 14);
    fonts_free();
    EXPECT_EQ(current_font, nullptr);
    EXPECT_EQ(text_width("Aa"), 0);
    EXPECT_EQ(draw_glyph('A', 3, 0), 3) << "no font, nothing drawn";
    EXPECT_TRUE(untouched());
    fonts_init();
}

} // namespace
