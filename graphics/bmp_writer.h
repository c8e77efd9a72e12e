// 8-bit BMP files: a 1080-byte head (with the palette as the colour table)
// and the rows bottom-up, each padded to a multiple of 4 bytes.
#pragma once
#include <cstdint>

#include "graphics/image.h"

constexpr uint32_t bmp_head_size = 1080;

// Writes the picture under `path` (replacing a file there) with the current
// palette. Goes through a temporary file, so a failed write leaves an old
// file as it was; false when the file could not be written.
bool bmp_write(const char* path, const Image* image);
