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
int32_t mode_width = 0, mode_height = 0;
uint32_t colours[256];        // the palette as the texture's ARGB words
// The texture holds the surface as last shown; a show sends it only the
// changed rectangles, converted here first. The whole surface is sent
// again when the palette changed, and the texture presented again when
// the window was uncovered or resized.
uint32_t* converted = nullptr;
bool upload_all = true;
bool present_needed = true;

// Where no renderer draws on a graphics card (SDL's software renderer, or a
// GL that rasterises on the processor), composing the whole window for
// every present costs more than everything else the program does: the
// changed rectangles are then written straight into the window's own
// surface, enlarged as the window is, and only they are sent to it. There
// is no vertical sync on that path; the pacing floor stands in for it.
bool direct = false;
bool renderer_always = false;
uint32_t direct_colours[256]; // the palette in the window surface's format
int32_t direct_width = 0, direct_height = 0;
int32_t* direct_columns = nullptr; // window column -> screen column
SDL_Rect direct_rects[screen_change_limit];
bool video_started_here = false;
bool exit_routine_set = false;
char last_error[256] = "";

// Presents closer together than this are slowed down: a display without
// vertical sync (a virtual frame buffer, a software renderer) would
// otherwise let an idle program spin a core.
uint64_t min_present_ticks = 0;
uint64_t last_present = 0;

void keep_error() { SDL_strlcpy(last_error, SDL_GetError(), sizeof last_error); }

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
        present_needed = true;
        return 1;
    }
    const int32_t ww = window_size_or(mode_width, false);
    const int32_t wh = window_size_or(mode_height, true);
    if (e->type == SDL_MOUSEMOTION && e->motion.windowID == id) {
        e->motion.x = sdl_screen_mode_coordinate(e->motion.x, ww, mode_width);
        e->motion.y = sdl_screen_mode_coordinate(e->motion.y, wh, mode_height);
        e->motion.xrel = Sint32(int64_t(e->motion.xrel) * mode_width / ww);
        e->motion.yrel = Sint32(int64_t(e->motion.yrel) * mode_height / wh);
    } else if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) && e->button.windowID == id) {
        e->button.x = sdl_screen_mode_coordinate(e->button.x, ww, mode_width);
        e->button.y = sdl_screen_mode_coordinate(e->button.y, wh, mode_height);
    }
    return 1;
}

void warp_pointer(int32_t x, int32_t y) {
    if (!window) return;
    const int32_t ww = window_size_or(mode_width, false);
    const int32_t wh = window_size_or(mode_height, true);
    SDL_WarpMouseInWindow(window, sdl_screen_window_coordinate(x, mode_width, ww),
                          sdl_screen_window_coordinate(y, mode_height, wh));
}

void close_at_exit() { sdl_screen_close(); }

SDL_Renderer* make_renderer() {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

void pace();

// A GL renderer whose driver draws on the processor (Mesa's llvmpipe,
// softpipe and swrast) presents no cheaper than SDL's software renderer.
bool renders_on_processor(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0) return true;
    if (!(info.flags & SDL_RENDERER_ACCELERATED) || !std::strcmp(info.name, "software")) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    return std::strstr(text, "llvmpipe") || std::strstr(text, "softpipe") || std::strstr(text, "Software Rasterizer") ||
           std::strstr(text, "swrast");
}

void map_direct_colours() {
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!direct || !surface) return;
    for (int i = 0; i < 256; ++i)
        direct_colours[i] = SDL_MapRGB(surface->format, uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8),
                                       uint8_t(colours[i]));
}

// The window's surface, with the column map for its size made afresh when
// the window was resized; null when it cannot be had.
SDL_Surface* direct_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->w <= 0 || surface->h <= 0) return nullptr;
    if (surface->w != direct_width || surface->h != direct_height || !direct_columns) {
        std::free(direct_columns);
        direct_columns = static_cast<int32_t*>(std::malloc(size_t(surface->w) * sizeof(int32_t)));
        if (!direct_columns) return nullptr;
        for (int32_t x = 0; x < surface->w; ++x) direct_columns[x] = int32_t(int64_t(x) * mode_width / surface->w);
        direct_width = surface->w;
        direct_height = surface->h;
        map_direct_colours();
        upload_all = true;
    }
    return surface;
}

// The window pixels a screen rectangle covers: [first, end) of each axis.
void direct_span(int32_t first, int32_t last, int32_t size, int32_t window_size, int32_t* from, int32_t* to) {
    *from = int32_t((int64_t(first) * window_size + size - 1) / size);
    *to = int32_t((int64_t(last + 1) * window_size + size - 1) / size);
}

// Converts a rectangle of the surface into the window's surface, every
// window pixel taking the screen pixel it lies on; returns the window
// rectangle written (empty when nothing was).
SDL_Rect direct_upload(const Image* screen, SDL_Surface* surface, const ScreenRect& r) {
    int32_t wx1, wx2, wy1, wy2;
    direct_span(r.x1, r.x2, mode_width, surface->w, &wx1, &wx2);
    direct_span(r.y1, r.y2, mode_height, surface->h, &wy1, &wy2);
    if (wx2 > surface->w) wx2 = surface->w;
    if (wy2 > surface->h) wy2 = surface->h;
    if (wx1 >= wx2 || wy1 >= wy2) return SDL_Rect{0, 0, 0, 0};
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{0, 0, 0, 0};
    for (int32_t wy = wy1; wy < wy2; ++wy) {
        const int32_t y = int32_t(int64_t(wy) * mode_height / surface->h);
        const uint8_t* from = screen->pixels + size_t(y) * size_t(mode_width);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(wy) * size_t(surface->pitch));
        for (int32_t wx = wx1; wx < wx2; ++wx) to[wx] = direct_colours[from[direct_columns[wx]]];
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_Rect{wx1, wy1, wx2 - wx1, wy2 - wy1};
}

void direct_show(const Image* screen, const ScreenRect* rects, int32_t count) {
    SDL_Surface* surface = direct_surface();
    if (!surface) return;
    if (upload_all || present_needed) {
        // The whole window: after a palette change, a resize or an uncovering.
        direct_upload(screen, surface, ScreenRect{0, 0, mode_width - 1, mode_height - 1});
        upload_all = present_needed = false;
        SDL_UpdateWindowSurface(window);
        pace();
        return;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < screen_change_limit; ++i) {
        const SDL_Rect written = direct_upload(screen, surface, rects[i]);
        if (written.w > 0 && written.h > 0) direct_rects[n++] = written;
    }
    if (n == 0) return;
    SDL_UpdateWindowSurfaceRects(window, direct_rects, n);
    pace();
}

void set_pacing() {
    int refresh = 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) refresh = mode.refresh_rate;
    if (refresh <= 0 || refresh > 1000) refresh = 60;
    // Three quarters of a refresh: real vertical sync always waits longer,
    // so the floor only acts where there is none. Straight into the
    // window's surface there is none at all, and the floor is the refresh.
    min_present_ticks = SDL_GetPerformanceFrequency() * (direct ? 4 : 3) / (4 * uint64_t(refresh));
    last_present = 0;
}

void pace() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (last_present && now - last_present < min_present_ticks) {
        const uint64_t rest = min_present_ticks - (now - last_present);
        const Uint32 ms = Uint32(rest * 1000 / SDL_GetPerformanceFrequency());
        if (ms > 0) SDL_Delay(ms);
    }
    last_present = SDL_GetPerformanceCounter();
}

} // namespace

int32_t sdl_screen_window_coordinate(int32_t screen_coordinate, int32_t screen_size, int32_t window_size) {
    return int32_t((int64_t(2 * screen_coordinate + 1) * window_size) / (2 * int64_t(screen_size)));
}

int32_t sdl_screen_mode_coordinate(int32_t window_coordinate, int32_t window_size, int32_t screen_size) {
    if (window_coordinate < 0) return 0;
    const int64_t v = int64_t(window_coordinate) * screen_size / window_size;
    return v >= screen_size ? screen_size - 1 : int32_t(v);
}

int32_t sdl_screen_scale_factor(int32_t width, int32_t shown_height, int32_t desktop_width, int32_t desktop_height) {
    if (width <= 0 || shown_height <= 0) return 1;
    const int32_t fx = desktop_width / width;
    const int32_t fy = desktop_height / shown_height;
    const int32_t f = fx < fy ? fx : fy;
    return f < 1 ? 1 : f;
}

const char* sdl_screen_error() { return last_error; }

bool sdl_screen_open(int32_t width, int32_t height, bool tall_pixels) {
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
    const int32_t shown_height = tall_pixels ? height * 6 / 5 : height;

    SDL_Rect desktop{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
            desktop.w = dm.w;
            desktop.h = dm.h;
        }
    }
    const int32_t factor = sdl_screen_scale_factor(width, shown_height, desktop.w, desktop.h);

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window = SDL_CreateWindow("TARN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * factor,
                              shown_height * factor, SDL_WINDOW_SHOWN);
    if (!window) {
        keep_error();
        sdl_screen_close();
        return false;
    }
    renderer = make_renderer();
    direct = !renderer_always && (!renderer || renders_on_processor(renderer));
    if (direct) {
        // The window's own surface takes the place of the renderer, sent to
        // the window system as it is (not through a renderer of SDL's own).
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window) || SDL_GetWindowSurface(window)->format->BytesPerPixel != 4) {
            direct = false;
            renderer = make_renderer();
        }
    }
    if (renderer) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!direct && (!renderer || !texture)) {
        keep_error();
        sdl_screen_close();
        return false;
    }
    for (uint32_t& c : colours) c = 0xFF000000u;
    converted = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * sizeof(uint32_t)));
    if (!converted) {
        SDL_strlcpy(last_error, "no memory for the window's copy of the screen", sizeof last_error);
        sdl_screen_close();
        return false;
    }
    upload_all = true;
    present_needed = true;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_AddEventWatch(convert_mouse_event, nullptr);
    input_hooks.warp_pointer = warp_pointer;
    sdl_input_attach_window(window);
    set_pacing();
    if (renderer) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    return true;
}

void sdl_screen_set_palette(const uint8_t* palette_6bit) {
    for (int i = 0; i < 256; ++i) {
        // 6 bits widened to 8 by repeating the top bits: 0 stays 0, 63 is 255.
        uint32_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = palette_6bit[i * 3 + k] & 63u;
            rgb[k] = (v << 2) | (v >> 4);
        }
        colours[i] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    map_direct_colours();
    upload_all = true;
}

void sdl_screen_upload_rect(const Image* surface, const ScreenRect& r) {
    if (!texture || !converted || !surface) return;
    const int32_t w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    if (w <= 0 || h <= 0 || r.x1 < 0 || r.y1 < 0 || r.x2 >= mode_width || r.y2 >= mode_height) return;
    uint32_t* to = converted;
    for (int32_t y = r.y1; y <= r.y2; ++y) {
        const uint8_t* from = surface->pixels + size_t(y) * size_t(mode_width) + size_t(r.x1);
        for (int32_t x = 0; x < w; ++x) *to++ = colours[from[x]];
    }
    const SDL_Rect area{r.x1, r.y1, w, h};
    SDL_UpdateTexture(texture, &area, converted, w * int(sizeof(uint32_t)));
}

void sdl_screen_show(const Image* surface, const ScreenRect* rects, int32_t count) {
    if (!window || !surface || !converted) return;
    if (direct) {
        direct_show(surface, rects, count);
        return;
    }
    if (!texture) return;
    if (upload_all) {
        sdl_screen_upload_rect(surface, ScreenRect{0, 0, mode_width - 1, mode_height - 1});
        upload_all = false;
        present_needed = true;
    } else {
        for (int32_t i = 0; i < count; ++i) sdl_screen_upload_rect(surface, rects[i]);
        if (count > 0) present_needed = true;
    }
    // Nothing new and nothing uncovered: the window keeps what it shows.
    if (!present_needed) return;
    present_needed = false;
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    pace();
}

bool sdl_screen_read_window(uint32_t* argb) {
    if (direct) {
        SDL_Surface* surface = window ? direct_surface() : nullptr;
        if (!surface) return false;
        // Each screen pixel read at the middle of its window block, turned
        // back into the palette's ARGB words.
        for (int32_t y = 0; y < mode_height; ++y) {
            const int32_t wy = sdl_screen_window_coordinate(y, mode_height, surface->h);
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                size_t(wy) * size_t(surface->pitch));
            for (int32_t x = 0; x < mode_width; ++x) {
                uint8_t r, g, b;
                SDL_GetRGB(row[sdl_screen_window_coordinate(x, mode_width, surface->w)], surface->format, &r, &g, &b);
                argb[size_t(y) * size_t(mode_width) + size_t(x)] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
            }
        }
        return true;
    }
    if (!window || !renderer || !texture) return false;
    // Drawn unscaled into the corner, so that one window pixel is one
    // screen pixel whatever the window's size.
    const SDL_Rect area{0, 0, mode_width, mode_height};
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &area);
    present_needed = true;
    return SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, argb, mode_width * int(sizeof(uint32_t))) == 0;
}

uint32_t sdl_screen_colour(uint8_t index) { return colours[index]; }

bool sdl_screen_direct() { return window && direct; }

void sdl_screen_keep_renderer(bool always) { renderer_always = always; }

bool sdl_screen_vsync() {
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
}

void sdl_screen_close() {
    if (window) {
        sdl_input_detach_window();
        SDL_DelEventWatch(convert_mouse_event, nullptr);
        if (input_hooks.warp_pointer == warp_pointer) input_hooks.warp_pointer = nullptr;
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    std::free(converted);
    converted = nullptr;
    std::free(direct_columns);
    direct_columns = nullptr;
    direct_width = direct_height = 0;
    direct = false;
    if (video_started_here) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_here = false;
    }
}
