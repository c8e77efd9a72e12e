#include "platform/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/screen_size.h"
#include "platform/console.h"
#include "platform/input_backend.h"
#include "platform/sdl_screen.h"

void (*screen_size_changed)(int32_t width, int32_t height) = nullptr;

namespace {

// The surface stands in for video memory, so it comes from the host, not
// from the program's heap: it is not program data and outlives no check.
Image* surface = nullptr;
bool windowed = false;
bool follows_window = false;
// The memory surface's "window": the size the script last gave it.
bool resized = false;
int32_t window_width = 0, window_height = 0;

bool wants_window() { return input_backend && input_backend->name && !std::strcmp(input_backend->name, "SDL2"); }

void free_surface() {
    std::free(surface);
    surface = nullptr;
}

Image* new_surface(int32_t width, int32_t height) {
    Image* made = static_cast<Image*>(std::calloc(1, 4 + size_t(width) * size_t(height)));
    if (!made) {
        std::fprintf(stdout, "No memory for a screen of %d x %d.\r\n", int(width), int(height));
        std::fflush(stdout);
        platform_exit(255);
    }
    made->width = uint16_t(width);
    made->height = uint16_t(height);
    return made;
}

} // namespace

Image* screen_open(const ScreenRequest* request) {
    screen_close();
    ScreenRequest asked = *request;
    windowed = wants_window();
    follows_window = asked.follows_window;
    resized = false;
    window_width = window_height = 0;
    if (windowed && !sdl_screen_open(&asked)) {
        std::fprintf(stdout, "The SDL platform layer cannot open its window: %s\r\n", sdl_screen_error());
        std::fflush(stdout);
        windowed = false;
        platform_exit(255);
    }
    // The window may have chosen the size of a screen that follows it; the
    // memory surface's window is the remembered size itself.
    if (!windowed && follows_window && asked.window_width > 0 && asked.window_height > 0) {
        asked.width = asked.window_width;
        asked.height = asked.window_height;
        clamp_screen_size(&asked.width, &asked.height);
    }
    surface = new_surface(asked.width, asked.height);
    if (windowed && !sdl_screen_take_size(asked.width, asked.height)) {
        std::fprintf(stdout, "The SDL platform layer cannot open its window: %s\r\n", sdl_screen_error());
        std::fflush(stdout);
        screen_close();
        platform_exit(255);
    }
    return surface;
}

bool screen_is_window() { return surface && windowed; }

const Image* screen_surface() { return surface; }

void screen_set_palette(const uint8_t* palette_6bit) {
    if (surface && windowed) sdl_screen_set_palette(palette_6bit);
}

void screen_show() {
    if (surface && windowed) sdl_screen_show(surface);
}

void screen_close() {
    if (windowed) sdl_screen_close();
    windowed = false;
    free_surface();
}

void screen_window_resized(int32_t width, int32_t height) {
    if (!surface || width < 1 || height < 1) return;
    int32_t w = width, h = height;
    if (windowed) {
        // The window knows its scale: it gives the screen size it now wants.
        if (!sdl_screen_window_resized(&w, &h)) return;
    } else {
        resized = true;
        window_width = width;
        window_height = height;
    }
    if (!follows_window) return;
    clamp_screen_size(&w, &h);
    if (w == surface->width && h == surface->height) return;
    free_surface();
    surface = new_surface(w, h);
    if (windowed && !sdl_screen_take_size(w, h)) {
        std::fprintf(stdout, "The SDL platform layer cannot show a screen of %d x %d: %s\r\n", int(w), int(h),
                     sdl_screen_error());
        std::fflush(stdout);
        platform_exit(255);
    }
    if (screen_size_changed) screen_size_changed(w, h);
}

bool screen_window_size(int32_t* width, int32_t* height) {
    if (windowed) return sdl_screen_window_size(width, height);
    if (!resized) return false;
    *width = window_width;
    *height = window_height;
    return true;
}

void screen_toggle_fullscreen() {
    if (windowed) sdl_screen_toggle_fullscreen();
}
