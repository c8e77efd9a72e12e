// 8-bit PNG files: the palette (6-bit values × 4) as the colour table, with
// index 255 transparent, encoded by SDL2_image.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// The picture's PNG file with the current palette, in a new heap block of
// *size bytes; null (and 0) for no picture or an empty one, or when the
// encoder fails (png_encode_failure says why).
uint8_t* png_encode(const Image* image, uint32_t* size);
// SDL's reason for the last png_encode that failed.
const char* png_encode_failure();
