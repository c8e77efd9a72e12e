// Writing a picture in the format its name asks for (any letter case):
//   .bmp  8-bit, the palette as its colour table
//   .png  8-bit with the palette (6-bit values × 4), index 255 transparent
//   .gif  one frame, as the screenshot key writes it (255 transparent)
//   .pcx  8-bit run-length, with the palette
// Every one goes through a temporary file beside the target. tarn-tool's
// pictures and the skin editor's "Export skin..." share it.
#pragma once
#include <cstdint>

#include "graphics/image.h"

enum class PictureFormat { unknown, bmp, png, gif, pcx };

PictureFormat picture_format_of(const char* path);

// Writes the picture (palette indices, in the current palette). False, with
// a text for the user in `failure` (capacity bytes) and any old file left
// as it was, when the name asks for no format above or the write fails.
bool picture_write_named(const char* path, const Image* image, char* failure, uint32_t capacity);
