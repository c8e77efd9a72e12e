/*
 * Shows an 8-bit paletted surface in an SDL window enlarged by a whole factor. Opening builds
 * window, renderer, texture and a copy of the last surface shown; showing compares against that
 * copy, converts through the palette into the texture, presents and then waits if presents come
 * too fast. Mouse events are rescaled to surface pixels on their way into the queue, and pointer
 * warps go the opposite way. The state is one set of file-level variables, so there is one window
 * at a time, and a palette must be set after each opening because opening resets it to black.
 */
#include "platform/sdl_screen.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/input_backend.h"
#include "platform/sdl_input.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
// Size of the surface, the texture and the shown copy, in surface pixels; the window's own size is
// asked of SDL when needed.
int32_t mode_width = 0, mode_height = 0;
uint32_t colours[256];        // the palette as the texture's ARGB words
// What the window shows now. An unchanged surface is not converted and
// presented again (a software renderer would spend a core on it); the
// window is redrawn when it was uncovered or the palette changed.
uint8_t* shown = nullptr;
bool redraw_needed = true;
// Set when opening had to start SDL video, so that closing shuts it down only in that case.
bool video_started_here = false;
bool exit_routine_set = false;
char last_error[256] = "";

// Presents closer together than this are slowed down: a display without
// vertical sync (a virtual frame buffer, a software renderer) would
// otherwise let an idle program spin a core.
uint64_t min_present_ticks = 0;
uint64_t last_present = 0;

// Copies SDL's text at once, because the calls made while closing may replace it; failure paths
// call this before sdl_screen_close.
void keep_error() { SDL_strlcpy(last_error, SDL_GetError(), sizeof last_error); }

// The fallback keeps the result above zero for a positive mode size, so callers can divide by it;
// with the fallback the scale is 1:1.
int32_t window_size_or(int32_t fallback, bool vertical) {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    const int32_t v = vertical ? h : w;
    return v > 0 ? v : fallback;
}

// The program works in the mode's pixels; SDL reports the window's. Mouse
// events are turned into mode pixels before anyone reads them.
int convert_mouse_event(void*, SDL_Event* e) {
    if (!window || mode_width <= 0) return 1;
    const Uint32 id = SDL_GetWindowID(window);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == id) {
        // Any event of this window, not just an uncovering, forces the next show to draw.
        redraw_needed = true;
        return 1;
    }
    const int32_t ww = window_size_or(mode_width, false);
    const int32_t wh = window_size_or(mode_height, true);
    if (e->type == SDL_MOUSEMOTION && e->motion.windowID == id) {
        e->motion.x = sdl_screen_mode_coordinate(e->motion.x, ww, mode_width);
        e->motion.y = sdl_screen_mode_coordinate(e->motion.y, wh, mode_height);
        // Relative motion is scaled but not clamped, so it keeps its sign: -9 in a 960-wide window
        // becomes -3 in a 320-wide mode.
        e->motion.xrel = Sint32(int64_t(e->motion.xrel) * mode_width / ww);
        e->motion.yrel = Sint32(int64_t(e->motion.yrel) * mode_height / wh);
    } else if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) && e->button.windowID == id) {
        e->button.x = sdl_screen_mode_coordinate(e->button.x, ww, mode_width);
        e->button.y = sdl_screen_mode_coordinate(e->button.y, wh, mode_height);
    }
    return 1;
}

// Aims at the centre of the pixel's block, so that the motion event caused by the warp converts
// back to the same x and y.
void warp_pointer(int32_t x, int32_t y) {
    if (!window) return;
    const int32_t ww = window_size_or(mode_width, false);
    const int32_t wh = window_size_or(mode_height, true);
    SDL_WarpMouseInWindow(window, sdl_screen_window_coordinate(x, mode_width, ww),
                          sdl_screen_window_coordinate(y, mode_height, wh));
}

void close_at_exit() { sdl_screen_close(); }

// Tries an accelerated renderer with vertical sync, then any with vertical sync, then software;
// null when all three fail.
SDL_Renderer* make_renderer() {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

void set_pacing() {
    int refresh = 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) refresh = mode.refresh_rate;
    if (refresh <= 0 || refresh > 1000) refresh = 60;
    // Three quarters of a refresh: real vertical sync always waits longer,
    // so the floor only acts where there is none.
    min_present_ticks = SDL_GetPerformanceFrequency() * 3 / (4 * uint64_t(refresh));
    // Zero means nothing was presented yet, so the first pace does not wait.
    last_present = 0;
}

void pace() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (last_present && now - last_present < min_present_ticks) {
        const uint64_t rest = min_present_ticks - (now - last_present);
        // Rounded down to whole milliseconds; a rest under 1 ms is not waited for.
        const Uint32 ms = Uint32(rest * 1000 / SDL_GetPerformanceFrequency());
        if (ms > 0) SDL_Delay(ms);
    }
    // Read again after the delay, so the next interval is measured from the end of this wait.
    last_present = SDL_GetPerformanceCounter();
}

} // namespace

// Doubling keeps the half pixel in whole numbers: pixel 10 of 320 in a 960-wide window gives 21 *
// 960 / 640 = 31, the middle of 30 to 32.
int32_t sdl_screen_window_coordinate(int32_t screen_coordinate, int32_t screen_size, int32_t window_size) {
    return int32_t((int64_t(2 * screen_coordinate + 1) * window_size) / (2 * int64_t(screen_size)));
}

// Clamps to the mode, since a window coordinate may lie outside: with 960 to 320, 31 gives 10, -4
// gives 0 and 965 gives 319. The window size must not be zero.
int32_t sdl_screen_mode_coordinate(int32_t window_coordinate, int32_t window_size, int32_t screen_size) {
    if (window_coordinate < 0) return 0;
    const int64_t v = int64_t(window_coordinate) * screen_size / window_size;
    return v >= screen_size ? screen_size - 1 : int32_t(v);
}

// The tighter direction decides: 320 × 240 on 1920 × 1080 allows 6 across and 4 down, so 4.
int32_t sdl_screen_scale_factor(int32_t width, int32_t shown_height, int32_t desktop_width, int32_t desktop_height) {
    if (width <= 0 || shown_height <= 0) return 1;
    const int32_t fx = desktop_width / width;
    const int32_t fy = desktop_height / shown_height;
    const int32_t f = fx < fy ? fx : fy;
    return f < 1 ? 1 : f;
}

const char* sdl_screen_error() { return last_error; }

bool sdl_screen_open(int32_t width, int32_t height, bool tall_pixels) {
    // Opening again replaces the earlier window, and the steps below start from null handles.
    sdl_screen_close();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            keep_error();
            return false;
        }
        video_started_here = true;
    }
    if (!exit_routine_set) {
        // A fatal end half-way through the run still closes the window.
        platform_at_exit(close_at_exit);
        exit_routine_set = true;
    }
    mode_width = width;
    mode_height = height;
    // A height of 200 is shown as 240; the texture keeps 200 rows and the stretch happens when it
    // is drawn.
    const int32_t shown_height = tall_pixels ? height * 6 / 5 : height;

    SDL_Rect desktop{0, 0, 0, 0};
    // Usable bounds leave out task bars and the like; if neither query gives a size, the zeros
    // lead to a factor of 1.
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
            desktop.w = dm.w;
            desktop.h = dm.h;
        }
    }
    const int32_t factor = sdl_screen_scale_factor(width, shown_height, desktop.w, desktop.h);

    // Must precede the texture's creation, when SDL reads the hint; otherwise the enlarged pixels
    // could be blurred.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window = SDL_CreateWindow("TARN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * factor,
                              shown_height * factor, SDL_WINDOW_SHOWN);
    if (!window) {
        keep_error();
        sdl_screen_close();
        return false;
    }
    renderer = make_renderer();
    if (renderer) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!renderer || !texture) {
        keep_error();
        sdl_screen_close();
        return false;
    }
    for (uint32_t& c : colours) c = 0xFF000000u;
    shown = static_cast<uint8_t*>(std::calloc(1, size_t(width) * size_t(height)));
    if (!shown) {
        SDL_strlcpy(last_error, "no memory for the window's copy of the screen", sizeof last_error);
        sdl_screen_close();
        return false;
    }
    // The shown copy starts as zeros, so without this a first surface of all zeros would count as
    // unchanged.
    redraw_needed = true;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_AddEventWatch(convert_mouse_event, nullptr);
    input_hooks.warp_pointer = warp_pointer;
    sdl_input_attach_window(window);
    set_pacing();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

// Takes 256 red, green, blue triples, 768 bytes. The window changes at the next show.
void sdl_screen_set_palette(const uint8_t* palette_6bit) {
    for (int i = 0; i < 256; ++i) {
        // 6 bits widened to 8 by repeating the top bits: 0 stays 0, 63 is 255.
        uint32_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = palette_6bit[i * 3 + k] & 63u;
            // For example 32 becomes 128 | 2 = 130.
            rgb[k] = (v << 2) | (v >> 4);
        }
        colours[i] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    redraw_needed = true;
}

// Does nothing while the window is closed. The pixels are read as mode_width × mode_height bytes
// with no gaps between rows.
void sdl_screen_show(const Image* surface) {
    if (!window || !texture || !surface || !shown) return;
    const size_t bytes = size_t(mode_width) * size_t(mode_height);
    if (!redraw_needed && std::memcmp(shown, surface->pixels, bytes) == 0) {
        // An unchanged surface still waits, or an idle loop would run flat out.
        pace();
        return;
    }
    std::memcpy(shown, surface->pixels, bytes);
    // Cleared before presenting, so a window event that arrives during the present still causes
    // another redraw.
    redraw_needed = false;
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &locked, &pitch) == 0) {
        const uint8_t* from = surface->pixels;
        for (int32_t y = 0; y < mode_height; ++y) {
            // The pitch is in bytes and may exceed four times the width, so each row's start is
            // computed from it.
            auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + size_t(y) * size_t(pitch));
            for (int32_t x = 0; x < mode_width; ++x) to[x] = colours[*from++];
        }
        SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    pace();
}

// Also cleans up after an opening that failed part-way, so each handle is tested by itself; a
// second call finds nulls and does nothing.
void sdl_screen_close() {
    if (window) {
        sdl_input_detach_window();
        SDL_DelEventWatch(convert_mouse_event, nullptr);
        // Cleared only if it is still this file's function, so a hook installed by other code
        // stays.
        if (input_hooks.warp_pointer == warp_pointer) input_hooks.warp_pointer = nullptr;
        SDL_ShowCursor(SDL_ENABLE);
    }
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    std::free(shown);
    shown = nullptr;
    if (video_started_here) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_here = false;
    }
}
