// 8-bit BMP files: a 1080-byte head (with the palette as the colour table)
// and the rows bottom-up, each padded to a multiple of 4 bytes.
#pragma once
#include <cstdint>

#include "graphics/image.h"

constexpr uint32_t bmp_head_size = 1080;

// The picture's BMP file with the current palette, in a new heap block of
// *size bytes; null (and 0) for no picture or an empty one.
uint8_t* bmp_encode(const Image* image, uint32_t* size);

// Writes the picture under `path` (replacing a file there) with the current
// palette. Goes through a temporary file, so a failed write (a full disk, a
// file-size limit) leaves no partial file and an old one as it was; false
// when the file could not be created or written, with the reason in
// bmp_failure.
bool bmp_write(const char* path, const Image* image);
// "Cannot write NAME: REASON" for the last bmp_write that failed.
const char* bmp_failure();
