// The visible screen: an 8-bit indexed surface of the video mode's size.
// With the SDL input backend it is shown in a window on the desktop; with
// the headless backend it is a plain memory surface.
#pragma once
#include <cstdint>

#include "base/image.h"

// Opens the screen and returns its surface, rows of `width` bytes, all 0.
// `tall_pixels`: each row is shown 1.2 times as tall as it is wide (the
// 320 × 200 mode, seen at 4:3). An open screen is closed first. A window
// that cannot be opened ends the program with exit code 255.
Image* screen_open(int32_t width, int32_t height, bool tall_pixels);
// True when the screen is a window (SDL), false for the memory surface.
bool screen_is_window();
// The surface of the open screen, or null.
const Image* screen_surface();
// Takes 256 six-bit (R, G, B) entries for showing the surface.
void screen_set_palette(const uint8_t* palette_6bit);
// Shows the surface. A window converts it through the palette (6 bits
// widened to 8) and presents it with the display's vertical sync.
void screen_show();
void screen_close();
