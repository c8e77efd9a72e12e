// The visible screen: an 8-bit indexed surface of the video mode's size.
// With the SDL input backend it is shown in a window on the desktop; with
// the headless backend it is a plain memory surface.
//
// The screen keeps the rectangles whose pixels may have changed since it
// was last shown, in screen pixels: the drawing primitives mark what they
// write, `present` copies only those places into the surface, and a window
// takes only them. A show with nothing marked sends nothing at all.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// Opens the screen and returns its surface, rows of `width` bytes, all 0.
// `tall_pixels`: each row is shown 1.2 times as tall as it is wide (the
// 320 × 200 mode, seen at 4:3). An open screen is closed first. A window
// that cannot be opened ends the program with exit code 255.
Image* screen_open(int32_t width, int32_t height, bool tall_pixels);
// Makes the screens opened from now on windows whatever the input backend
// (for looking at what a window is sent while a script plays).
void screen_prefer_window(bool preferred);
// True when the screen is a window (SDL), false for the memory surface.
bool screen_is_window();
// The surface of the open screen, or null.
const Image* screen_surface();
// Takes 256 six-bit (R, G, B) entries for showing the surface.
void screen_set_palette(const uint8_t* palette_6bit);

// A rectangle of screen pixels, both corners inclusive.
struct ScreenRect {
    int32_t x1, y1, x2, y2;
};
// At most this many rectangles are kept; one more merges the two whose
// union grows least, so the kept ones always cover everything marked.
constexpr int32_t screen_change_limit = 48;

// Records that the rectangle may have changed, cut to the screen (nothing
// when it is empty). One that lies inside a kept
// rectangle adds nothing; kept ones inside it are dropped.
void screen_mark_changed(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void screen_mark_all_changed();
int32_t screen_change_count();
// The kept rectangles; `present` narrows them to the rows that changed.
ScreenRect* screen_changes();
void screen_set_change_count(int32_t count);

// Shows the marked rectangles and forgets them. A window converts each
// through the palette (6 bits widened to 8), sends it and presents, paced
// to the display's refresh; with nothing marked it sends nothing.
void screen_show();
// Pixels the last show sent (for the memory surface: would have sent).
int64_t screen_pixels_sent();
// Rectangles the last show sent, and the rectangles themselves.
int32_t screen_rects_sent();
const ScreenRect* screen_last_sent();
void screen_close();
