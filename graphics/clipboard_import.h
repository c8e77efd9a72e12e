// The picture on the desktop's clipboard, read with the session's
// clipboard reader (xclip on X11, wl-paste on Wayland) and turned into an
// Image in the program's palette. The program only reads the clipboard;
// it never puts anything on it.
//
// The reader is asked for image/bmp first (a device-independent bitmap,
// alone or as a whole BMP file) and then for image/png; each run is
// killed when the clipboard's owner keeps it waiting, and all of them
// together take at most clipboard_time_limit_ms.
#pragma once
#include <cstdint>

#include "graphics/image.h"

constexpr uint32_t clipboard_time_limit_ms = 2000;

// The clipboard's picture as a new Image the caller owns, or null when
// there is no reader, the clipboard holds no picture of either type (text,
// nothing), the reader fails or runs out of time, or the data are no
// picture the program reads. Nothing is shown in any case.
Image* paste_clipboard_image();

// A bitmap as image/bmp delivers it: a BITMAPINFOHEADER (or a longer
// header) with its colour table and rows, or the same after a BMP file
// header. 8 or 24 bits per pixel, uncompressed, rows bottom-up (a negative
// height: top-down), each row padded to 4 bytes (the last row's padding
// may be missing). Every size is checked against the data first; what does
// not fit is refused with the reason in *failure (when not null). 24-bit
// colours are matched as graphics/palette_mapping.h says; a colour table
// of fewer than 256 entries remaps what it holds.
Image* decode_clipboard_dib(const uint8_t* data, uint32_t size, const char** failure);
