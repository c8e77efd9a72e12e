// GIF89a files: screenshots and animated recordings.
//
// A file is written as the sequence gif_begin, optionally
// gif_loop_extension, one or more gif_frame, then gif_end. Every file has
// the palette as its global colour table (6-bit values × 4), and palette
// index 255 is transparent in every frame. Frames are LZW-compressed with
// a minimum code size of 8.
//
// The file goes through a temporary file beside the target and replaces it
// at gif_end, so a write error never leaves a partial GIF or loses an old
// one. After any failure the following calls write nothing and return
// false; gif_end must still be called, since it removes the temporary file.
// gif_failure gives the reason for a notice.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "graphics/picture_file.h"

struct GifWriter {
    PictureFile file;
};

// Creates the file and writes the header, the logical screen descriptor
// (width × height, both 1 to 65535) and the global colour table.
bool gif_begin(GifWriter* gif, const char* path, int32_t width, int32_t height);
// The NETSCAPE2.0 application extension; count 0 loops for ever.
bool gif_loop_extension(GifWriter* gif, uint16_t count);
// One frame at (left, top) shown for `delay` hundredths of a second, with
// disposal "restore to previous" and 255 transparent.
bool gif_frame(GifWriter* gif, const Image* image, int32_t left, int32_t top, uint16_t delay);
// Writes the trailer and puts the file in place; false (and no file, the
// old one kept) when anything since gif_begin failed.
bool gif_end(GifWriter* gif);
// One picture as a GIF file of one frame (the screenshot's), in a new heap
// block of *size bytes; null (and 0) for no picture or an empty one.
uint8_t* gif_encode(const Image* image, uint32_t* size);

// "Cannot write NAME: REASON" after a failure, else "".
const char* gif_failure(const GifWriter* gif);
