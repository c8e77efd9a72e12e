// The frame buffer: one drawing context (which picture is drawn into, and
// the clip rectangle) and the 2D primitives that draw into its target.
//
// All interface drawing goes into the back buffer, a screen-sized Image made
// by start_video (devices/video.h); `present` copies what changed in it to
// the visible screen once per step. Drawing into another picture (a skin, a captured view) is
// done by making that picture the target for a while.
//
// Every primitive returns at once when `clip_is_empty` is set and never
// writes outside `clip`. Coordinates are target pixels, both rectangle
// corners inclusive; colours are palette indices; index 255 is transparent.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "graphics/image.h"

struct DrawContext {
    uint8_t* target_pixels; // first pixel of the current target
    int32_t target_width;   // also the target's row length
    int32_t target_height;
    uint8_t* screen;        // first byte of the visible screen (linear, screen_width per row)
    Image* back_buffer;     // screen-sized; made and freed by start_video / restore_text_mode
    Rect clip;              // in target coordinates; nothing outside it is written
    Rect clip_request;      // what set_clip turns into `clip` (the interface's clip stack writes it)
    uint8_t clip_is_empty;  // set: every primitive returns without drawing
    // The screen is linear on this platform, so no write ever goes through a
    // 64 KB bank window; the flag and the bank number are kept for the code
    // that asks, and mean nothing here.
    uint8_t target_is_banked;
    uint16_t current_bank;
};

// The single drawing context.
extern DrawContext draw_context;

// The plasma's 8-bit rounding accumulator: starts at 0, never reset, so the
// carries are spread over successive pictures.
extern uint8_t plasma_rounding;

// --- Target and clip ---------------------------------------------------

// Target = the screen at the screen size; the clip is not touched.
void select_screen();
// Target = the back buffer's pixels. The target size is not touched: it
// holds the screen size except while a picture is the target.
void select_back_buffer();
// Target = the picture, size = its size, clip = the whole picture.
void select_image_target(Image* image);
// clip = clip_request. Empty when x1 > x2 or y1 > y2, or when all four
// coordinates lie beyond the target's edges (compared unsigned, so negative
// ones count as beyond). A request reaching partly outside the target is
// cut to the target, so no primitive can write past its edges.
void set_clip();
// clip = the whole target, not empty. clip_request is not changed.
void reset_clip();

// --- Primitives --------------------------------------------------------

// Every pixel of the clip becomes 0.
void clear_target();
// Nothing is drawn unless x1 <= x2 and y1 <= y2.
void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// The ends may come in either order.
void draw_hline(int32_t xa, int32_t xb, int32_t y, uint8_t colour);
void draw_vline(int32_t x, int32_t ya, int32_t yb, uint8_t colour);
// Top, left, bottom, right edge, in that order.
void draw_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// As draw_frame; top and left in colormap[8][colour] (lighter), bottom and
// right in colormap[56][colour] (darker).
void draw_bevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// A clipped Bresenham line, end points included.
void draw_line(int32_t xa, int32_t ya, int32_t xb, int32_t yb, uint8_t colour);

// Top-left pixel at (x, y); pixels of value 255 are skipped.
void blit_image(const Image* image, int32_t x, int32_t y);
// Every picture pixel p over target pixel q makes q = dejagmap[p][q]: the
// picture's bytes are a colour group (high nibble) and a coverage level (low
// nibble), so 00h and FFh leave the background as it was.
void blit_image_dejag(const Image* image, int32_t x, int32_t y);
// Copies the target rectangle at (x, y) of the picture's size into the
// picture. Target pixels of value 255 and places outside the clip leave the
// picture's byte as it was.
void grab_image(Image* image, int32_t x, int32_t y);
// A new picture (the caller frees it): every pixel p other than 255 becomes
// blendmap[colour][p], a half-and-half mix; 255 stays 255.
Image* blend_image_copy(const Image* image, uint8_t colour);

// A new picture of plasma at the program clock's present time, or null when
// a side is not positive. Colour 255 gives the raw brightness values (0 to
// 63, in practice 11 to 51); any other colour k gives colormap[b][k].
Image* make_plasma(uint8_t colour, int32_t width, int32_t height);
// Like fill_rect, each pixel taking colormap[b][colour] with b the
// screen_plasma pixel at the same place.
void fill_plasma_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// Fills, in the picture (not the target), the 4-connected region of pixels
// similar to the one at (x, y) (tlrncmap[p][seed] <= 5) with `colour`. A
// position outside the picture fills nothing.
void flood_fill(Image* image, int32_t x, int32_t y, uint8_t colour);

// Records that a rectangle of the target, already cut to the clip, was
// written. Every primitive calls it, and so must code that writes the
// target's pixels itself: when the target is the back buffer or the
// screen, only what was recorded reaches the window.
void target_changed(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Copies what was drawn since the last present, within the clip of the
// target, to the same places on the screen and shows the screen: only the
// part whose pixels differ is shown, and a pass that drew nothing new
// shows nothing. Copies nothing when the screen itself is the target.
void present();
