// 8-bit PCX files (ZSoft, version 5): a 128-byte head, every row run-length
// encoded on its own, then 0Ch and the palette (6-bit values × 4), so that
// any paint program opens them and the PCX decoder reads them back.
#pragma once
#include <cstdint>

#include "graphics/image.h"

constexpr uint32_t pcx_head_size = 128;
constexpr uint32_t pcx_palette_size = 769; // 0Ch, then 256 × red, green, blue

// The picture's PCX file with the current palette, in a new heap block of
// *size bytes; null (and 0) for no picture or an empty one.
uint8_t* pcx_encode(const Image* image, uint32_t* size);

// Writes the picture under `path` with the current palette, through a
// temporary file beside it (see graphics/picture_file.h): a failed write
// leaves no partial file and an old one as it was. False, with the reason
// in pcx_failure, when the file could not be created or written.
bool pcx_write(const char* path, const Image* image);
// "Cannot write NAME: REASON" for the last pcx_write that failed.
const char* pcx_failure();
