#include "graphics/font.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"

uint32_t font_count = 0;
Font* fonts[font_max_count] = {};
Font* current_font = nullptr;
int32_t font_height = 0;
uint8_t text_colour_code = 0;

namespace {

uint32_t read_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Codes below 20h use the glyph of 20h.
uint32_t glyph_index(uint8_t code) { return code < font_first_code ? 0 : code - font_first_code; }

/*
================
font_from_stored

Copies a stored font into a new Font block and fills its glyph table by
walking the glyphs: each starts 2 + width × height bytes after the one
before. A glyph that would run past the stored bytes ends the walk; the
codes after it keep the first glyph, so drawing never leaves the block.
================
*/
Font* font_from_stored(const uint8_t* stored, uint32_t bytes) {
    Font* font = static_cast<Font*>(mem_alloc(uint32_t(sizeof(Font)) + bytes));
    std::memcpy(font->stored, stored, bytes);
    const uint32_t height = read_u16(font->stored);
    uint32_t offset = 2;
    for (uint32_t i = 0; i < font_glyph_count; ++i) {
        const bool whole = offset + 2 <= bytes && offset + 2 + read_u16(font->stored + offset) * height <= bytes;
        if (!whole) {
            for (; i < font_glyph_count; ++i) font->glyph[i] = font->glyph[0];
            break;
        }
        font->glyph[i] = font->stored + offset;
        offset += 2 + read_u16(font->stored + offset) * height;
    }
    return font;
}

int32_t font_height_of(const Font* font) { return int32_t(read_u16(font->stored)); }

} // namespace

void fonts_init() {
    fonts_free();
    fonts[0] = font_from_stored(builtin_font_data, builtin_font_bytes);
    font_count = 1;
    select_font(0);
}

void select_font(uint32_t n) {
    if (n >= font_count) return;
    current_font = fonts[n];
    font_height = font_height_of(current_font);
}

void fonts_free() {
    for (uint32_t i = 0; i < font_count; ++i) {
        mem_free(fonts[i]);
        fonts[i] = nullptr;
    }
    font_count = 0;
    current_font = nullptr;
    font_height = 0;
}

void set_text_colour(uint32_t n) {
    n &= 15;
    text_colour_code = uint8_t(n < 8 ? n * 16 : (n * 16) ^ 0x0F);
}

int32_t glyph_width(uint8_t code) {
    if (!current_font) return 0;
    return int32_t(read_u16(current_font->glyph[glyph_index(code)]));
}

/*
================
draw_glyph

Clipped like a picture blit, and every pixel is drawn, coverage 0 too: a
glyph byte v over pixel q gives dejagmap[v ^ text_colour_code][q]. For the
upper eight colours the code flips v's coverage and dejagmap flips it back,
so v always means v / 15 of the text colour.
================
*/
int32_t draw_glyph(uint8_t code, int32_t x, int32_t y) {
    if (!current_font) return x;
    const uint8_t* glyph = current_font->glyph[glyph_index(code)];
    const int32_t width = int32_t(read_u16(glyph));
    const int32_t height = font_height;
    const uint8_t* coverage = glyph + 2;
    const Rect& c = draw_context.clip;
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (draw_context.clip_is_empty || !draw_context.target_pixels || !dejagmap || y > c.y2 || x > c.x2 ||
        right <= c.x1 || bottom <= c.y1)
        return x + width;

    const int32_t first_column = x < c.x1 ? c.x1 - x : 0;
    const int32_t first_row = y < c.y1 ? c.y1 - y : 0;
    const int32_t last_column = int32_t((right - 1 > c.x2 ? c.x2 : right - 1) - x);
    const int32_t last_row = int32_t((bottom - 1 > c.y2 ? c.y2 : bottom - 1) - y);
    const uint8_t colour = text_colour_code;
    target_changed(x + first_column, y + first_row, x + last_column, y + last_row);
    for (int32_t row = first_row; row <= last_row; ++row) {
        const uint8_t* source = coverage + row * width;
        uint8_t* target = draw_context.target_pixels + size_t(y + row) * size_t(draw_context.target_width) + x;
        for (int32_t column = first_column; column <= last_column; ++column) {
            uint8_t& pixel = target[column];
            pixel = dejagmap[uint32_t(source[column] ^ colour) * 256 + pixel];
        }
    }
    return x + width;
}

TextPosition draw_text(const char* text, int32_t x, int32_t y) {
    if (draw_context.clip_is_empty) return {x, y};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int32_t pen = x;
    int32_t line = y;
    while (*p) {
        const uint8_t code = *p++;
        if (code == text_colour_escape) {
            if (!*p) break; // an escape at the very end has no colour to take
            set_text_colour(*p++);
        } else if (code == text_carriage_return || code == text_line_feed) {
            pen = x;
            line += font_height;
        } else {
            pen = draw_glyph(code, pen, line);
        }
    }
    return {x, line + font_height};
}

/*
================
text_width

Sum per line, maximum over lines. Only 0Dh ends a line here, and every code
below 20h counts nothing, so a colour escape costs nothing when its number
is below 20h.
================
*/
int32_t text_width(const char* text) {
    int32_t widest = 0;
    int32_t sum = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
        if (*p == text_carriage_return) {
            widest = sum > widest ? sum : widest;
            sum = 0;
        } else if (*p >= font_first_code) {
            sum += glyph_width(*p);
        }
    }
    return sum > widest ? sum : widest;
}

int32_t text_height(const char* text) {
    int32_t lines = 1;
    for (const char* p = text; *p; ++p)
        if (*p == char(text_carriage_return)) ++lines;
    return font_height * lines;
}
