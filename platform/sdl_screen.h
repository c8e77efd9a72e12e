// The screen shown in an SDL window (used through platform/screen.h).
#pragma once
#include <cstdint>

#include "base/image.h"

// Opens the window for a surface of width × height; false (with SDL's
// reason in sdl_screen_error) when no window can be made.
bool sdl_screen_open(int32_t width, int32_t height, bool tall_pixels);
const char* sdl_screen_error();
void sdl_screen_set_palette(const uint8_t* palette_6bit);
// Converts the surface through the palette and presents it, paced to the
// display's refresh.
void sdl_screen_show(const Image* surface);
void sdl_screen_close();

// Window pixels for a screen pixel, the centre of its block (for warping
// the desktop pointer), and the screen pixel under a window pixel.
int32_t sdl_screen_window_coordinate(int32_t screen_coordinate, int32_t screen_size, int32_t window_size);
int32_t sdl_screen_mode_coordinate(int32_t window_coordinate, int32_t window_size, int32_t screen_size);
// The whole factor by which the mode is enlarged to fit a desktop of the
// given size (at least 1); the shown height is 1.2 × height for tall pixels.
int32_t sdl_screen_scale_factor(int32_t width, int32_t shown_height, int32_t desktop_width, int32_t desktop_height);
