#include "platform/screen_size.h"

#include <cstdio>

namespace {

// Up to five digits: no size of a screen or window needs more, and the
// value cannot overflow.
bool read_number(const char** text, int32_t* value) {
    const char* p = *text;
    int32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 5) return false;
        v = v * 10 + (*p++ - '0');
    }
    if (!digits) return false;
    *value = v;
    *text = p;
    return true;
}

} // namespace

bool parse_size_text(const char* text, int32_t* width, int32_t* height) {
    if (!text) return false;
    int32_t w = 0, h = 0;
    if (!read_number(&text, &w) || (*text != 'x' && *text != 'X')) return false;
    ++text;
    if (!read_number(&text, &h) || *text || w < 1 || h < 1) return false;
    *width = w;
    *height = h;
    return true;
}

bool parse_screen_size(const char* text, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (!parse_size_text(text, &w, &h)) return false;
    if (w < screen_width_min || w > screen_width_max || h < screen_height_min || h > screen_height_max) return false;
    *width = w;
    *height = h;
    return true;
}

void clamp_screen_size(int32_t* width, int32_t* height) {
    if (*width < screen_width_min) *width = screen_width_min;
    if (*width > screen_width_max) *width = screen_width_max;
    if (*height < screen_height_min) *height = screen_height_min;
    if (*height > screen_height_max) *height = screen_height_max;
}

void format_size_text(int32_t width, int32_t height, char* text) {
    std::snprintf(text, 24, "%dx%d", int(width), int(height));
}
