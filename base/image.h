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

// Bytes in the image block (header included).
inline uint32_t image_bytes(const Image* image) { return 4u + uint32_t(image->width) * image->height; }
