// Rect: a rectangle of pixels, both corners inclusive, in target or screen
// coordinates.
#pragma once
#include <cstdint>

// Both corners inclusive: (x2 - x1 + 1) × (y2 - y1 + 1) pixels.
struct Rect {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};
