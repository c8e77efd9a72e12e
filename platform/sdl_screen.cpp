#include "platform/sdl_screen.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/input_backend.h"
#include "platform/screen_size.h"
#include "platform/sdl_input.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int32_t mode_width = 0, mode_height = 0;
bool tall = false;
// The screen follows the window at `follow_scale` drawable pixels a screen
// pixel; a fixed screen is shown at `fixed_scale` (0: as large as fits).
bool follows = false;
int32_t follow_scale = 1, fixed_scale = 0;
// Where the picture lies in the drawable area, in drawable pixels.
ScreenPlacement placement = {1, 0, 0, 0, 0};
uint32_t colours[256];        // the palette as the texture's ARGB words
// The texture holds the surface as last shown; a show sends it only the
// changed rectangles, converted here first. The whole surface is sent
// again when the palette or the size changed, and the texture presented
// again when the window was uncovered or resized.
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
// The window's size out of full screen, in window pixels, and the one it
// opened at: a different one is remembered at exit.
int32_t opened_width = 0, opened_height = 0;
int32_t windowed_width = 0, windowed_height = 0;
int windowed_x = 0, windowed_y = 0;
bool in_fullscreen = false;
Uint32 left_fullscreen_at = 0;

// Presents closer together than this are slowed down: a display without
// vertical sync (a virtual frame buffer, a software renderer) would
// otherwise let an idle program spin a core.
uint64_t min_present_ticks = 0;
uint64_t last_present = 0;

// Copies SDL's text at once, because the calls made while closing may replace it; failure paths
// call this before sdl_screen_close.
void keep_error() { SDL_strlcpy(last_error, SDL_GetError(), sizeof last_error); }

int32_t shown_height_of(int32_t height) { return tall ? height * 6 / 5 : height; }

// The drawable area in its own pixels and the window in window pixels
// (which a HiDPI desktop counts in points of several pixels).
void drawable_size(int* w, int* h) {
    *w = *h = 0;
    if (renderer) SDL_GetRendererOutputSize(renderer, w, h);
    if (direct && window) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            *w = surface->w;
            *h = surface->h;
        }
    }
    if ((*w <= 0 || *h <= 0) && window) SDL_GetWindowSize(window, w, h);
}

// Whole drawable pixels per window pixel: 2 on most HiDPI desktops.
int32_t pixel_density() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    drawable_size(&dw, &dh);
    if (ww <= 0 || dw <= 0) return 1;
    const int32_t d = dw / ww;
    return d < 1 ? 1 : d;
}

void place_picture() {
    int dw = 0, dh = 0;
    drawable_size(&dw, &dh);
    placement = sdl_screen_place(mode_width, shown_height_of(mode_height), follows ? follow_scale : fixed_scale, dw, dh);
}

// A point of the window (window pixels) as a screen pixel.
void screen_point(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    drawable_size(&dw, &dh);
    const int32_t px = ww > 0 ? int32_t(int64_t(wx) * dw / ww) : wx;
    const int32_t py = wh > 0 ? int32_t(int64_t(wy) * dh / wh) : wy;
    *x = sdl_screen_mode_coordinate(px - placement.x, placement.width, mode_width);
    *y = sdl_screen_mode_coordinate(py - placement.y, placement.height, mode_height);
}

// The program works in the screen's pixels; SDL reports the window's. Mouse
// events are turned into screen pixels before anyone reads them.
int convert_mouse_event(void*, SDL_Event* e) {
    if (!window || mode_width <= 0 || placement.width <= 0) return 1;
    const Uint32 id = SDL_GetWindowID(window);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == id) {
        present_needed = true;
        return 1;
    }
    if (e->type == SDL_MOUSEMOTION && e->motion.windowID == id) {
        int32_t x, y;
        screen_point(e->motion.x, e->motion.y, &x, &y);
        e->motion.x = x;
        e->motion.y = y;
        e->motion.xrel = Sint32(int64_t(e->motion.xrel) * mode_width / placement.width);
        e->motion.yrel = Sint32(int64_t(e->motion.yrel) * mode_height / placement.height);
    } else if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) && e->button.windowID == id) {
        int32_t x, y;
        screen_point(e->button.x, e->button.y, &x, &y);
        e->button.x = x;
        e->button.y = y;
    }
    return 1;
}

void warp_pointer(int32_t x, int32_t y) {
    if (!window || placement.width <= 0) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    drawable_size(&dw, &dh);
    if (dw <= 0 || dh <= 0) return;
    const int32_t px = placement.x + sdl_screen_window_coordinate(x, mode_width, placement.width);
    const int32_t py = placement.y + sdl_screen_window_coordinate(y, mode_height, placement.height);
    SDL_WarpMouseInWindow(window, int(int64_t(px) * ww / dw), int(int64_t(py) * wh / dh));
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
        direct_width = surface->w;
        direct_height = surface->h;
        place_picture();
        for (int32_t x = 0; x < surface->w; ++x)
            direct_columns[x] = sdl_screen_mode_coordinate(x - placement.x, placement.width, mode_width);
        map_direct_colours();
        upload_all = true;
    }
    return surface;
}

// The window pixels a screen rectangle covers: [first, end) of each axis,
// the picture lying at `at` and `extent` window pixels long.
void direct_span(int32_t first, int32_t last, int32_t size, int32_t at, int32_t extent, int32_t* from, int32_t* to) {
    *from = at + int32_t((int64_t(first) * extent + size - 1) / size);
    *to = at + int32_t((int64_t(last + 1) * extent + size - 1) / size);
}

// Converts a rectangle of the surface into the window's surface, every
// window pixel taking the screen pixel it lies on; returns the window
// rectangle written (empty when nothing was).
SDL_Rect direct_upload(const Image* screen, SDL_Surface* surface, const ScreenRect& r) {
    int32_t wx1, wx2, wy1, wy2;
    direct_span(r.x1, r.x2, mode_width, placement.x, placement.width, &wx1, &wx2);
    direct_span(r.y1, r.y2, mode_height, placement.y, placement.height, &wy1, &wy2);
    if (wx1 < 0) wx1 = 0;
    if (wy1 < 0) wy1 = 0;
    if (wx2 > surface->w) wx2 = surface->w;
    if (wy2 > surface->h) wy2 = surface->h;
    if (wx1 >= wx2 || wy1 >= wy2) return SDL_Rect{0, 0, 0, 0};
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{0, 0, 0, 0};
    for (int32_t wy = wy1; wy < wy2; ++wy) {
        const int32_t y = sdl_screen_mode_coordinate(wy - placement.y, placement.height, mode_height);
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
        // The whole window: after a palette change, a resize or an
        // uncovering; black around the picture.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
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
        // Rounded down to whole milliseconds; a rest under 1 ms is not waited for.
        const Uint32 ms = Uint32(rest * 1000 / SDL_GetPerformanceFrequency());
        if (ms > 0) SDL_Delay(ms);
    }
    // Read again after the delay, so the next interval is measured from the end of this wait.
    last_present = SDL_GetPerformanceCounter();
}

// The desktop's usable area (without panels and docks), in window pixels.
SDL_Rect usable_area() {
    SDL_Rect desktop{0, 0, 0, 0};
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
            desktop.w = dm.w;
            desktop.h = dm.h;
        }
    }
    return desktop;
}

bool is_fullscreen() { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

// Sizes the window (hidden still) for the request: a fixed screen at its
// scale, a screen that follows the window at the remembered size or at the
// requested screen's; both within the usable area.
void size_window(ScreenRequest* request) {
    const int32_t density = pixel_density();
    const SDL_Rect area = usable_area();
    const int32_t shown = shown_height_of(request->height);
    int32_t w = 0, h = 0; // window pixels
    int32_t min_w = 0, min_h = 0;
    if (follows) {
        follow_scale = request->scale > 0 ? request->scale : density;
        w = request->width * follow_scale / density;
        h = request->height * follow_scale / density;
        min_w = (screen_width_min * follow_scale + density - 1) / density;
        min_h = (screen_height_min * follow_scale + density - 1) / density;
    } else {
        const int32_t fit = sdl_screen_scale_factor(request->width, shown, area.w * density, area.h * density);
        const int32_t factor = request->scale > 0 ? request->scale : fit;
        w = request->width * factor / density;
        h = shown * factor / density;
        min_w = (request->width + density - 1) / density;
        min_h = (shown + density - 1) / density;
    }
    if (request->window_width > 0 && request->window_height > 0) {
        w = request->window_width;
        h = request->window_height;
    }
    // Within the usable area when it is known, and never below the least.
    if (area.w > 0 && w > area.w) w = area.w;
    if (area.h > 0 && h > area.h) h = area.h;
    if (w < min_w) w = min_w;
    if (h < min_h) h = min_h;
    SDL_SetWindowMinimumSize(window, min_w, min_h);
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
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

ScreenPlacement sdl_screen_place(int32_t width, int32_t shown_height, int32_t scale, int32_t area_width,
                                 int32_t area_height) {
    const int32_t fit = sdl_screen_scale_factor(width, shown_height, area_width, area_height);
    const int32_t s = scale > 0 && scale < fit ? scale : fit;
    ScreenPlacement p;
    p.scale = s;
    p.width = width * s;
    p.height = shown_height * s;
    // Halves of an odd remainder go to the right and bottom.
    p.x = (area_width - p.width) / 2;
    p.y = (area_height - p.height) / 2;
    return p;
}

void sdl_screen_convert(const uint8_t* pixels, int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        const uint32_t* colours_in, uint8_t* to, int32_t to_pitch) {
    const int32_t count = x2 - x1 + 1;
    for (int32_t y = y1; y <= y2; ++y) {
        const uint8_t* from = pixels + size_t(y) * size_t(width) + size_t(x1);
        auto* row = reinterpret_cast<uint32_t*>(to + size_t(y - y1) * size_t(to_pitch));
        int32_t x = 0;
        // Four at a time: the loads and stores overlap.
        for (; x + 4 <= count; x += 4) {
            const uint32_t a = colours_in[from[x]], b = colours_in[from[x + 1]];
            const uint32_t c = colours_in[from[x + 2]], d = colours_in[from[x + 3]];
            row[x] = a;
            row[x + 1] = b;
            row[x + 2] = c;
            row[x + 3] = d;
        }
        for (; x < count; ++x) row[x] = colours_in[from[x]];
    }
}

const char* sdl_screen_error() { return last_error; }

bool sdl_screen_open(ScreenRequest* request) {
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
    tall = request->tall_pixels && !request->follows_window;
    follows = request->follows_window;
    fixed_scale = request->scale > 0 ? request->scale : 0;
    follow_scale = 1;

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window = SDL_CreateWindow("TARN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request->width,
                              shown_height_of(request->height),
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    if (!direct && !renderer) {
        keep_error();
        sdl_screen_close();
        return false;
    }
    size_window(request);
    in_fullscreen = request->fullscreen;
    left_fullscreen_at = 0;
    // Leaving full screen brings back the size and place the window was given.
    SDL_GetWindowPosition(window, &windowed_x, &windowed_y);
    SDL_GetWindowSize(window, &opened_width, &opened_height);
    windowed_width = opened_width;
    windowed_height = opened_height;
    if (request->fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    if (follows) {
        int dw = 0, dh = 0;
        drawable_size(&dw, &dh);
        int32_t w = dw / follow_scale, h = dh / follow_scale;
        clamp_screen_size(&w, &h);
        request->width = w;
        request->height = h;
    }
    for (uint32_t& c : colours) c = 0xFF000000u;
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

bool sdl_screen_take_size(int32_t width, int32_t height) {
    if (!direct && !renderer) return false;
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (!direct) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    std::free(converted);
    converted = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * sizeof(uint32_t)));
    // The window's surface gets its column map for the new screen anew.
    direct_width = direct_height = 0;
    if ((!direct && !texture) || !converted) {
        if (!texture) keep_error();
        else SDL_strlcpy(last_error, "no memory for the window's copy of the screen", sizeof last_error);
        return false;
    }
    mode_width = width;
    mode_height = height;
    place_picture();
    upload_all = true;
    present_needed = true;
    return true;
}

bool sdl_screen_window_resized(int32_t* width, int32_t* height) {
    if (!window) return false;
    // Sizes seen in full screen, or while the window goes back from it,
    // are not the window's own.
    if (!in_fullscreen && !is_fullscreen() && SDL_GetTicks() - left_fullscreen_at > 1000 &&
        !(SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED)) {
        SDL_GetWindowSize(window, &windowed_width, &windowed_height);
    }
    int dw = 0, dh = 0;
    drawable_size(&dw, &dh);
    if (follows) {
        *width = dw / follow_scale;
        *height = dh / follow_scale;
    } else {
        *width = mode_width;
        *height = mode_height;
    }
    place_picture();
    present_needed = true;
    return true;
}

bool sdl_screen_window_size(int32_t* width, int32_t* height) {
    if (windowed_width <= 0 || windowed_height <= 0) return false;
    if (windowed_width == opened_width && windowed_height == opened_height) return false;
    *width = windowed_width;
    *height = windowed_height;
    return true;
}

void sdl_screen_toggle_fullscreen() {
    if (!window) return;
    if (!in_fullscreen) {
        in_fullscreen = true;
        SDL_GetWindowPosition(window, &windowed_x, &windowed_y);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // The window's size and place come back.
        in_fullscreen = false;
        left_fullscreen_at = SDL_GetTicks();
        SDL_SetWindowFullscreen(window, 0);
        if (windowed_width > 0 && windowed_height > 0) SDL_SetWindowSize(window, windowed_width, windowed_height);
        SDL_SetWindowPosition(window, windowed_x, windowed_y);
    }
    present_needed = true;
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
    sdl_screen_convert(surface->pixels, mode_width, r.x1, r.y1, r.x2, r.y2, colours,
                       reinterpret_cast<uint8_t*>(converted), w * int32_t(sizeof(uint32_t)));
    const SDL_Rect area{r.x1, r.y1, w, h};
    SDL_UpdateTexture(texture, &area, converted, w * int(sizeof(uint32_t)));
}

void sdl_screen_show(const Image* surface, const ScreenRect* rects, int32_t count) {
    if (!window || !surface || !converted) return;
    if (surface->width != mode_width || surface->height != mode_height) return;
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
    // Black around a picture smaller than the window, whole pixels inside.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect to{placement.x, placement.y, placement.width, placement.height};
    SDL_RenderCopy(renderer, texture, nullptr, &to);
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
            const int32_t wy = placement.y + sdl_screen_window_coordinate(y, mode_height, placement.height);
            if (wy < 0 || wy >= surface->h) return false;
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                size_t(wy) * size_t(surface->pitch));
            for (int32_t x = 0; x < mode_width; ++x) {
                const int32_t wx = placement.x + sdl_screen_window_coordinate(x, mode_width, placement.width);
                if (wx < 0 || wx >= surface->w) return false;
                uint8_t r, g, b;
                SDL_GetRGB(row[wx], surface->format, &r, &g, &b);
                argb[size_t(y) * size_t(mode_width) + size_t(x)] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
            }
        }
        return true;
    }
    if (!window || !renderer || !texture) return false;
    // Drawn unscaled into the corner, so that one window pixel is one
    // screen pixel whatever the window's size and scale.
    const SDL_Rect area{0, 0, mode_width, mode_height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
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
    mode_width = mode_height = 0;
    std::free(direct_columns);
    direct_columns = nullptr;
    direct_width = direct_height = 0;
    direct = false;
    if (video_started_here) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_here = false;
    }
}

bool sdl_screen_point(int32_t window_x, int32_t window_y, int32_t* x, int32_t* y) {
    if (!window || placement.width <= 0) return false;
    screen_point(window_x, window_y, x, y);
    return true;
}
