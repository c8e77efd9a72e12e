// The visible screen: an 8-bit indexed surface of the screen's size. With
// the SDL input backend it is shown in a window on the desktop, each screen
// pixel a block of whole drawable pixels; with the headless backend it is
// a plain memory surface.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// What the screen is to be.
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
    int32_t scale;
    // The window's size as last remembered (0 × 0: none).
    int32_t window_width, window_height;
    bool fullscreen;
};

// Opens the screen and returns its surface, rows of `width` bytes, all 0;
// its size may differ from the request when the screen follows the window.
// An open screen is closed first. A window that cannot be opened ends the
// program with exit code 255.
Image* screen_open(const ScreenRequest* request);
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
