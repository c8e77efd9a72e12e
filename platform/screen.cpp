#include "platform/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/input_backend.h"
#include "platform/screen_size.h"
#include "platform/sdl_screen.h"

void (*screen_size_changed)(int32_t width, int32_t height) = nullptr;

namespace {

// The surface stands in for video memory, so it comes from the host, not
// from the program's heap: it is not program data and outlives no check.
Image* surface = nullptr;
bool windowed = false;

ScreenRect changes[screen_change_limit];
int32_t change_count = 0;
int64_t last_pixels_sent = 0;
int32_t last_rects_sent = 0;
ScreenRect last_sent[screen_change_limit];

bool window_preferred = false;
bool follows_window = false;
// The memory surface's "window": the size the script last gave it.
bool resized = false;
int32_t window_width = 0, window_height = 0;

bool wants_window() {
    return window_preferred || (input_backend && input_backend->name && !std::strcmp(input_backend->name, "SDL2"));
}

void free_surface() {
    std::free(surface);
    surface = nullptr;
}

int64_t area(const ScreenRect& r) { return (int64_t(r.x2) - r.x1 + 1) * (int64_t(r.y2) - r.y1 + 1); }

bool inside(const ScreenRect& a, const ScreenRect& b) {
    return a.x1 >= b.x1 && a.y1 >= b.y1 && a.x2 <= b.x2 && a.y2 <= b.y2;
}

ScreenRect united(const ScreenRect& a, const ScreenRect& b) {
    return ScreenRect{a.x1 < b.x1 ? a.x1 : b.x1, a.y1 < b.y1 ? a.y1 : b.y1, a.x2 > b.x2 ? a.x2 : b.x2,
                      a.y2 > b.y2 ? a.y2 : b.y2};
}

// Adds a rectangle already cut to the screen. Drawing mostly marks inside
// what it marked just before (text on a label's face), so the search runs
// from the newest rectangle back.
void add_change(ScreenRect r) {
    for (int32_t i = change_count - 1; i >= 0; --i)
        if (inside(r, changes[i])) return;
    int32_t kept = 0;
    for (int32_t i = 0; i < change_count; ++i)
        if (!inside(changes[i], r)) changes[kept++] = changes[i];
    change_count = kept;
    while (change_count == screen_change_limit) {
        // Full: the new one joins the kept one whose union with it grows least.
        int32_t best = 0;
        int64_t best_growth = INT64_MAX;
        for (int32_t i = 0; i < change_count; ++i) {
            const int64_t growth = area(united(changes[i], r)) - area(changes[i]) - area(r);
            if (growth < best_growth) {
                best_growth = growth;
                best = i;
            }
        }
        r = united(changes[best], r);
        changes[best] = changes[--change_count];
        // The union may now hold others too.
        kept = 0;
        for (int32_t i = 0; i < change_count; ++i)
            if (!inside(changes[i], r)) changes[kept++] = changes[i];
        change_count = kept;
    }
    changes[change_count++] = r;
}

Image* new_surface(int32_t width, int32_t height) {
    Image* made = static_cast<Image*>(std::calloc(1, 4 + size_t(width) * size_t(height)));
    if (!made) {
        char reason[80];
        std::snprintf(reason, sizeof reason, "No memory for a screen of %d x %d.", int(width), int(height));
        platform_fatal_start(reason);
    }
    made->width = uint16_t(width);
    made->height = uint16_t(height);
    return made;
}

[[noreturn]] void window_failed() {
    char reason[512];
    std::snprintf(reason, sizeof reason, "The SDL platform layer cannot open its window: %s", sdl_screen_error());
    screen_close();
    platform_fatal_start(reason);
}

} // namespace

Image* screen_open(const ScreenRequest* request) {
    screen_close();
    ScreenRequest asked = *request;
    windowed = wants_window();
    follows_window = asked.follows_window;
    resized = false;
    window_width = window_height = 0;
    if (windowed && !sdl_screen_open(&asked)) window_failed();
    // The window may have chosen the size of a screen that follows it; the
    // memory surface's window is the remembered size itself.
    if (!windowed && follows_window && asked.window_width > 0 && asked.window_height > 0) {
        asked.width = asked.window_width;
        asked.height = asked.window_height;
        clamp_screen_size(&asked.width, &asked.height);
    }
    surface = new_surface(asked.width, asked.height);
    if (windowed && !sdl_screen_take_size(asked.width, asked.height)) window_failed();
    change_count = 0;
    return surface;
}

void screen_prefer_window(bool preferred) { window_preferred = preferred; }

bool screen_is_window() { return surface && windowed; }

const Image* screen_surface() { return surface; }

void screen_set_palette(const uint8_t* palette_6bit) {
    if (surface && windowed) sdl_screen_set_palette(palette_6bit);
}

void screen_mark_changed(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    // Without an open surface (a screen lent by a test) present cuts them.
    if (surface && x2 > surface->width - 1) x2 = surface->width - 1;
    if (surface && y2 > surface->height - 1) y2 = surface->height - 1;
    if (x1 > x2 || y1 > y2) return;
    add_change(ScreenRect{x1, y1, x2, y2});
}

void screen_mark_all_changed() { screen_mark_changed(0, 0, INT32_MAX, INT32_MAX); }

int32_t screen_change_count() { return change_count; }

ScreenRect* screen_changes() { return changes; }

void screen_set_change_count(int32_t count) {
    if (count >= 0 && count <= change_count) change_count = count;
}

void screen_show() {
    last_pixels_sent = 0;
    last_rects_sent = change_count;
    for (int32_t i = 0; i < change_count; ++i) {
        last_pixels_sent += area(changes[i]);
        last_sent[i] = changes[i];
    }
    if (surface && windowed) sdl_screen_show(surface, changes, change_count);
    change_count = 0;
}

int64_t screen_pixels_sent() { return last_pixels_sent; }

int32_t screen_rects_sent() { return last_rects_sent; }

const ScreenRect* screen_last_sent() { return last_sent; }

void screen_close() {
    if (windowed) sdl_screen_close();
    windowed = false;
    change_count = 0;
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
    if (!follows_window) {
        // Shown at another scale or place: the window needs all of it again.
        screen_mark_all_changed();
        return;
    }
    clamp_screen_size(&w, &h);
    if (w == surface->width && h == surface->height) {
        screen_mark_all_changed();
        return;
    }
    free_surface();
    surface = new_surface(w, h);
    change_count = 0;
    if (windowed && !sdl_screen_take_size(w, h)) window_failed();
    if (screen_size_changed) screen_size_changed(w, h);
    screen_mark_all_changed();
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
