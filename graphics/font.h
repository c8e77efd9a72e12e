// The interface font: one built-in proportional font whose glyphs hold 16
// coverage levels, laid over whatever lies beneath through dejagmap, so text
// stays smooth on any background, the plasma included.
#pragma once
#include <cstdint>

constexpr uint32_t font_first_code = 0x20;
constexpr uint32_t font_glyph_count = 224; // codes 20h to FFh
constexpr uint32_t font_max_count = 1;

// Control codes inside a text.
constexpr uint8_t text_end = 0x00;
constexpr uint8_t text_colour_escape = 0x11; // the next byte is a colour number
constexpr uint8_t text_carriage_return = 0x0D;
constexpr uint8_t text_line_feed = 0x0A;

// Text colour numbers, the dejagmap groups.
constexpr uint8_t text_colour_white = 0;
constexpr uint8_t text_colour_light_grey = 14;
constexpr uint8_t text_colour_black = 15;

// The stored font in the program's data (graphics/font_glyphs.cpp): height
// (16 bits, little-endian), then for each code 20h to FFh its width (16
// bits) and width × height coverage bytes 0 to 15, row by row from the top.
extern const uint8_t builtin_font_data[];
extern const uint32_t builtin_font_bytes;

// One memory block: the glyph addresses (entry i for code 20h + i, each
// pointing at that glyph's width), then a copy of the stored font.
struct Font {
    const uint8_t* glyph[font_glyph_count];
    uint8_t stored[]; // height, then the glyphs
};

// Text state.
extern uint32_t font_count;
extern Font* fonts[font_max_count];
extern Font* current_font;
extern int32_t font_height;      // the current font's height (14 for the built-in one)
extern uint8_t text_colour_code; // n × 16 for colour n < 8, (n × 16) XOR 0Fh for n >= 8

// Builds the built-in font and makes it current.
void fonts_init();
// Makes font n of the list current; an n outside the list changes nothing.
void select_font(uint32_t n);
// Frees every font of the list.
void fonts_free();

// Only the low four bits of n count.
void set_text_colour(uint32_t n);

// The width in pixels of a glyph (codes below 20h have the width of 20h).
int32_t glyph_width(uint8_t code);

struct TextPosition {
    int32_t x;
    int32_t y;
};

// Draws a zero-terminated text with its top-left at (x, y) into the drawing
// target, clipped. 11h n sets text colour n (it stays set); 0Dh and 0Ah each
// start a new line at x; every other code is a glyph (those below 20h draw
// the glyph of 20h). Returns x and y + font_height × the number of lines;
// with an empty clip nothing is drawn and (x, y) comes back.
TextPosition draw_text(const char* text, int32_t x, int32_t y);
// Draws one glyph with its top-left at (x, y); returns x + its width.
int32_t draw_glyph(uint8_t code, int32_t x, int32_t y);
// The widest line, lines being separated by 0Dh; codes below 20h (and so a
// colour escape's number below 20h) count nothing.
int32_t text_width(const char* text);
// font_height × (1 + the number of 0Dh bytes).
int32_t text_height(const char* text);
