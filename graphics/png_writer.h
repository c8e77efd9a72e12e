// PNG pictures encoded in memory (through SDL2_image), for the picture
// files tarn-tool writes, the skins of exported models and thumbnails. The
// bytes go wherever the caller puts them: a picture file (through its
// temporary file), or the buffer of an exported model.
#pragma once
#include <cstdint>

#include "core/byte_buffer.h"
#include "graphics/image.h"

// Palette indices in the current palette (6-bit components times 4) as an
// 8-bit indexed PNG. With keep_transparency, index 255 is transparent;
// without it every colour is opaque, as the game draws a skin. False, with
// the reason in png_failure(), when the encoder refuses.
bool png_encode_image(const Image* image, bool keep_transparency, ByteBuffer* out);
// 8-bit RGBA pixels (4 bytes each, rows from the top) as a PNG with an
// alpha channel.
bool png_encode_rgba(const uint8_t* pixels, int32_t width, int32_t height, ByteBuffer* out);
// The encoder's reason for the last refusal.
const char* png_failure();

// The 8-bit value of a 6-bit palette component, as every PNG TARN writes
// has it.
inline uint8_t png_component(uint8_t six_bits) { return uint8_t(six_bits << 2); }
