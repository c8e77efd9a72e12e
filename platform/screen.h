// The visible screen: an 8-bit indexed surface of the screen's size. With
// the SDL input backend it is shown in a window on the desktop, each screen
// pixel a block of whole drawable pixels; with the headless backend it is
// a plain memory surface.
//
// The screen keeps the rectangles whose pixels may have changed since it
// was last shown, in screen pixels: the drawing primitives mark what they
// write, `present` copies only those places into the surface, and a window
// takes only them. A show with nothing marked sends nothing at all.
#pragma once
#include <cstdint>

#include "base/image.h"

// What the screen is to be.
// The largest whole scale a screen is shown at: 16 drawable pixels a side
// for each screen pixel is already a 320 × 200 screen on an 8K display.
constexpr int32_t screen_scale_max = 16;

struct ScreenRequest {
    int32_t width, height; // the screen; with follows_window the size before a window decides it
    // Each row is shown 1.2 times as tall as it is wide (the 320 × 200
    // mode, seen at 4:3).
    bool tall_pixels;
    // The screen is the window's drawable size divided by the scale, and
    // follows it when the window is resized.
    bool follows_window;
    // Drawable pixels per screen pixel; 0: the largest whole scale at which
    // the screen fits the desktop's usable area (with the display's pixel
    // density), or the density alone when the screen follows the window.
    int32_t scale; // at most screen_scale_max
    // The window's size as last remembered (0 × 0: none).
    int32_t window_width, window_height;
    bool fullscreen;
};

// Opens the screen and returns its surface, rows of `width` bytes, all 0;
// its size may differ from the request when the screen follows the window.
// An open screen is closed first. A window that cannot be opened ends the
// program with exit code 255.
Image* screen_open(const ScreenRequest* request);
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

// The window now has this size: window pixels for the SDL window, screen
// pixels for the memory surface (the script's resize). The size is
// remembered; a screen that follows the window takes the new size (within
// 320 × 200 to 7680 × 4320), a fixed one only shows at a new scale.
void screen_window_resized(int32_t width, int32_t height);
// Called with the new size after the surface took it (its pixels all 0);
// devices/video.h sets it to make everything else of the screen's size anew.
extern void (*screen_size_changed)(int32_t width, int32_t height);
// The window's size when the run resized it, to remember in the settings;
// false when it kept the size it opened at.
bool screen_window_size(int32_t* width, int32_t* height);
// Full screen on and off (F11); the window's size and place come back.
void screen_toggle_fullscreen();
