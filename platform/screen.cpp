#include "platform/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/input_backend.h"
#include "platform/sdl_screen.h"

namespace {

// The surface stands in for video memory, so it comes from the host, not
// from the program's heap: it is not program data and outlives no check.
Image* surface = nullptr;
bool windowed = false;

bool wants_window() { return input_backend && input_backend->name && !std::strcmp(input_backend->name, "SDL2"); }

void free_surface() {
    std::free(surface);
    surface = nullptr;
}

} // namespace

Image* screen_open(int32_t width, int32_t height, bool tall_pixels) {
    screen_close();
    surface = static_cast<Image*>(std::calloc(1, 4 + size_t(width) * size_t(height)));
    if (!surface) {
        char reason[80];
        std::snprintf(reason, sizeof reason, "No memory for a screen of %d x %d.", int(width), int(height));
        platform_fatal_start(reason);
    }
    surface->width = uint16_t(width);
    surface->height = uint16_t(height);
    windowed = wants_window();
    if (windowed && !sdl_screen_open(width, height, tall_pixels)) {
        char reason[512];
        std::snprintf(reason, sizeof reason, "The SDL platform layer cannot open its window: %s", sdl_screen_error());
        free_surface();
        windowed = false;
        platform_fatal_start(reason);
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
