#include "devices/video.h"

#include <cstring>

#include "devices/default_palette.h"

uint16_t video_mode_number = 3;
int32_t screen_width = 640;
int32_t screen_height = 480;
uint8_t palette[768];

namespace {
struct PaletteStart {
    PaletteStart() { std::memcpy(palette, default_palette, sizeof palette); }
} palette_start;
} // namespace
