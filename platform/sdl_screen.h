// The screen shown in an SDL window (used through platform/screen.h): each
// screen pixel a block of whole drawable pixels, the picture centred on
// black in a larger window.
#pragma once
#include <cstdint>

#include "base/image.h"
#include "platform/screen.h"

// Opens the window for the request; false (with SDL's reason in
// sdl_screen_error) when no window can be made. For a screen that follows
// the window, request->width and height become the screen's size.
bool sdl_screen_open(ScreenRequest* request);
// Makes the texture and the copy of the screen for a surface of this size.
bool sdl_screen_take_size(int32_t width, int32_t height);
const char* sdl_screen_error();
void sdl_screen_set_palette(const uint8_t* palette_6bit);
// Sends the changed rectangles of the surface (all of it after a palette
// change or a new size) and presents, paced to the display's refresh; with
// nothing to send and nothing uncovered it presents nothing.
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
// The window took a new size: the scale and the place of the picture are
// chosen again; *width and *height get the screen size a screen that
// follows the window has now. False without a window.
bool sdl_screen_window_resized(int32_t* width, int32_t* height);
// The window's size in window pixels when the run resized it (the size it
// has out of full screen); false when it kept the size it opened at.
bool sdl_screen_window_size(int32_t* width, int32_t* height);
void sdl_screen_toggle_fullscreen();
// The screen pixel under a point of the window (window pixels, as SDL
// reports the pointer); false without a window.
bool sdl_screen_point(int32_t window_x, int32_t window_y, int32_t* x, int32_t* y);

// Rows y1 to y2, columns x1 to x2 of an 8-bit picture (rows of `width`
// bytes) through the palette's 32-bit words into `to` (the same rectangle,
// rows of `to_pitch` bytes, its first pixel at `to`): the conversion of
// what is shown into the window's pixel format.
void sdl_screen_convert(const uint8_t* pixels, int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        const uint32_t* colours, uint8_t* to, int32_t to_pitch);

// Window pixels for a screen pixel, the centre of its block (for warping
// the desktop pointer), and the screen pixel under a window pixel.
int32_t sdl_screen_window_coordinate(int32_t screen_coordinate, int32_t screen_size, int32_t window_size);
int32_t sdl_screen_mode_coordinate(int32_t window_coordinate, int32_t window_size, int32_t screen_size);
// The whole factor by which the mode is enlarged to fit a desktop of the
// given size (at least 1); the shown height is 1.2 × height for tall pixels.
int32_t sdl_screen_scale_factor(int32_t width, int32_t shown_height, int32_t desktop_width, int32_t desktop_height);

// Where a screen is shown in a drawable area: the whole scale and the
// rectangle of the picture, centred (a picture larger than the area
// overhangs it on both sides).
struct ScreenPlacement {
    int32_t scale;
    int32_t x, y, width, height;
};
// `scale` 0: the largest whole scale that fits, else that one as far as it
// fits (at least 1).
ScreenPlacement sdl_screen_place(int32_t width, int32_t shown_height, int32_t scale, int32_t area_width,
                                 int32_t area_height);
