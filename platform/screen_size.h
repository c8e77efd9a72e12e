// Screen sizes as the settings file and the flags write them: "WxH" (for
// example "1920x1080"), within the sizes the program draws at.
#pragma once
#include <cstdint>

constexpr int32_t screen_width_min = 320, screen_height_min = 200;
constexpr int32_t screen_width_max = 7680, screen_height_max = 4320;

// "WxH" (digits, a lower- or upper-case x, digits, nothing after) with
// both within the limits above; false otherwise, leaving *width and
// *height as they were.
bool parse_screen_size(const char* text, int32_t* width, int32_t* height);
// The same two numbers without the limits (at least 1 each), for window sizes.
bool parse_size_text(const char* text, int32_t* width, int32_t* height);
// The size clamped into the limits.
void clamp_screen_size(int32_t* width, int32_t* height);
// "WxH" into `text` (at least 24 bytes).
void format_size_text(int32_t width, int32_t height, char* text);
