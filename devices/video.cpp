#include "devices/video.h"

#include <cstring>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/keyboard_mouse.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "platform/screen.h"

uint16_t video_mode_number = video_mode_text;
int32_t screen_width = 640;
int32_t screen_height = 480;
uint8_t palette[768];
uint8_t bank_shift = 0;
Image* screen_plasma = nullptr;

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
// open_video_mode: the mode from `vidmode` and its screen, the palette in
// the display and the mouse set up for the new size.
// ---------------------------------------------------------------------

Image* open_video_mode() {
    const VideoModeChoice mode = video_mode_for(vidmode);
    video_mode_number = mode.mode_number;
    screen_width = mode.width;
    screen_height = mode.height;
    bank_shift = (video_mode_number & video_mode_vesa_bit) ? bank_shift_for_granularity(linear_granularity_kb) : 0;

    Image* surface = screen_open(mode.width, mode.height, video_mode_number == video_mode_320x200);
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
