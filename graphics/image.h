// Image: the one picture record of the program. One memory block of
// 4 + width × height bytes: width and height (16 bits each), then the pixels
// as palette indices, row by row from the top. Index 255 is transparent.
#pragma once
#include <cstdint>

struct Image {
    uint16_t width;
    uint16_t height;
    uint8_t pixels[];
};

constexpr uint8_t transparent_index = 255;

// A new Image of width × height from the heap (pixels uninitialised);
// null when either side is not positive or exceeds 65535.
Image* image_alloc(int32_t width, int32_t height);
// Bytes in the image block (header included).
inline uint32_t image_bytes(const Image* image) { return 4u + uint32_t(image->width) * image->height; }
