// What the picture decoders share: the failure text, loading a file whole,
// the size limits and little-endian fields. Only the decoders include it.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// Sets the text decode_failure gives (printf-style) and returns null, so a
// decoder can `return decode_fail(...)`.
Image* decode_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Clears the failure text; every decoder calls it when it starts.
void decode_begin();

// The whole file through the file layer, in a new heap block the caller
// frees; false with the failure text set when it cannot be found or read,
// is empty or is larger than picture_file_max_bytes.
bool decode_load_file(const char* name, uint8_t** data, uint32_t* size);
// Loads the file and runs the decoder on its bytes.
Image* decode_file(const char* name, Image* (*decode)(const uint8_t* data, uint32_t size));

// True when a picture of that size may be made; otherwise false with the
// failure text set ("The picture is too large", or `no_size` when a side is
// not positive).
bool decode_size_allowed(int64_t width, int64_t height, const char* no_size);

inline uint32_t read_u16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t read_u32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t read_s32le(const uint8_t* p) { return int32_t(read_u32le(p)); }
inline uint32_t read_u32be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
