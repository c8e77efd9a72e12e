// The screen shown in an SDL window (used through platform/screen.h).
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "platform/screen.h"

// Opens the window for a surface of width × height; false (with SDL's
// reason in sdl_screen_error) when no window can be made.
bool sdl_screen_open(int32_t width, int32_t height, bool tall_pixels);
const char* sdl_screen_error();
void sdl_screen_set_palette(const uint8_t* palette_6bit);
// Sends the changed rectangles of the surface (all of it after a palette
// change) and presents, paced to the display's refresh; with nothing to
// send and nothing uncovered it presents nothing.
void sdl_screen_show(const Image* surface, const ScreenRect* rects, int32_t count);
// Converts one rectangle of the surface through the palette and sends it
// to the window's texture.
void sdl_screen_upload_rect(const Image* surface, const ScreenRect& r);
// The window's picture as it is presented, one ARGB word per screen pixel
// (the window at the mode's size); false without a window.
bool sdl_screen_read_window(uint32_t* argb);
// The ARGB word a palette index is shown as.
uint32_t sdl_screen_colour(uint8_t index);
// True when the rectangles go straight into the window's own surface (no
// renderer on a graphics card), false when they go through a texture.
bool sdl_screen_direct();
// Windows opened from now on keep their renderer even where it draws on
// the processor (to look at both ways of showing).
void sdl_screen_keep_renderer(bool always);
// True when the renderer follows the display's vertical sync.
bool sdl_screen_vsync();
void sdl_screen_close();

// Window pixels for a screen pixel, the centre of its block (for warping
// the desktop pointer), and the screen pixel under a window pixel.
int32_t sdl_screen_window_coordinate(int32_t screen_coordinate, int32_t screen_size, int32_t window_size);
int32_t sdl_screen_mode_coordinate(int32_t window_coordinate, int32_t window_size, int32_t screen_size);
// The whole factor by which the mode is enlarged to fit a desktop of the
// given size (at least 1); the shown height is 1.2 × height for tall pixels.
int32_t sdl_screen_scale_factor(int32_t width, int32_t shown_height, int32_t desktop_width, int32_t desktop_height);
