#include "devices/video.h"

#include <cstring>

#include "core/command_line.h"
#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/keyboard_mouse.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "platform/screen.h"
#include "platform/screen_size.h"

uint16_t video_mode_number = video_mode_text;
int32_t screen_width = 640;
int32_t screen_height = 480;
uint8_t palette[768];
uint8_t bank_shift = 0;
Image* screen_plasma = nullptr;
void (*screen_resized)() = nullptr;

namespace {

struct PaletteStart {
    PaletteStart() { std::memcpy(palette, default_palette, sizeof palette); }
} palette_start;

constexpr uint32_t palette_file_bytes = 768;
// A linear screen behaves like one window as large as the screen.
constexpr uint32_t linear_granularity_kb = 64;

// Reads a whole palette file; a missing or short file is not taken.
bool read_palette_file(const char* name, uint8_t* bytes) {
    FileHandle handle;
    if (!vf_open(name, &handle)) return false;
    const uint32_t got = vf_read(handle, bytes, palette_file_bytes);
    vf_close(handle);
    return got == palette_file_bytes;
}

} // namespace

ScreenChoice screen_choice() {
    const char* asked = command_line.screen ? command_line.screen : screen;
    int32_t w = 0, h = 0;
    if (asked && !std::strcmp(asked, "window")) {
        // The first guess of the size, until the window decides it.
        const VideoModeChoice mode = video_mode_for(vidmode);
        return {video_mode_any_size, mode.width, mode.height, true};
    }
    if (parse_screen_size(asked, &w, &h)) return {video_mode_any_size, w, h, false};
    const VideoModeChoice mode = video_mode_for(vidmode);
    return {mode.mode_number, mode.width, mode.height, false};
}

VideoModeChoice video_mode_for(int32_t vidmode_value) {
    switch (vidmode_value) {
    case 1: return {video_mode_320x200, 320, 200};
    case 2: return {video_mode_800x600, 800, 600};
    case 3: return {video_mode_1024x768, 1024, 768};
    default: return {video_mode_640x480, 640, 480};
    }
}

uint8_t bank_shift_for_granularity(uint32_t granularity_kb) {
    // A granularity that does not divide 64 KB is taken as the next power of
    // two below it; 0 is taken as 64.
    if (granularity_kb == 0) return 0;
    uint8_t shift = 0;
    for (uint32_t g = granularity_kb; g < 64; g *= 2) ++shift;
    return shift;
}

// ---------------------------------------------------------------------
// load_palette: the game's palette (gfx/palette.lmp, found in the game
// directory or its archives), else one beside the program. Components are
// 8-bit in the file and 6-bit for the display.
// ---------------------------------------------------------------------

bool load_palette() {
    uint8_t bytes[palette_file_bytes];
    if (!read_palette_file("gfx/palette.lmp", bytes) && !read_palette_file("palette.lmp", bytes)) return false;
    for (uint32_t i = 0; i < palette_file_bytes; ++i) palette[i] = uint8_t(bytes[i] >> 2);
    return true;
}

// ---------------------------------------------------------------------
// open_video_mode: the screen the settings choose, the palette in the
// display and the mouse set up for the new size.
// ---------------------------------------------------------------------

Image* open_video_mode() {
    const ScreenChoice choice = screen_choice();
    video_mode_number = choice.mode_number;
    bank_shift = (video_mode_number & video_mode_vesa_bit) ? bank_shift_for_granularity(linear_granularity_kb) : 0;

    // The setting is outside input: a scale past any display is held at the
    // largest one, so the window's sizes stay far from overflowing.
    const int32_t shown_scale = scale > screen_scale_max ? screen_scale_max : scale < 0 ? 0 : scale;
    ScreenRequest request = {choice.width, choice.height, video_mode_number == video_mode_320x200,
                             choice.follows_window, shown_scale, 0, 0, command_line.fullscreen};
    parse_size_text(windowsize, &request.window_width, &request.window_height);
    Image* surface = screen_open(&request);
    screen_width = surface->width;
    screen_height = surface->height;

    program_dac();
    mouse_setup_for_mode();
    return surface;
}

void program_dac() { screen_set_palette(palette); }

void set_bank() {
    if (!(video_mode_number & video_mode_vesa_bit)) return;
    // The whole screen is addressable at once: no window to move.
}

void close_video_mode() {
    screen_close();
    video_mode_number = video_mode_text;
}
