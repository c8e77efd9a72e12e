// Picture files read into an Image in the program's palette, so that the
// image viewer can show them and a model can take them as skins: PCX
// (8-bit, run-length), BMP (8-bit and 24-bit, uncompressed), LMP (Quake's
// raw pictures, and Quake's and the program's own table files shown as
// pictures), and PNG and TGA (the skins of newer Quake mods).
//
// Files are read through the file layer, so a picture inside a PAK archive
// reads like a plain file. Colours are matched to the palette as
// graphics/palette_mapping.h says (never to 255); LMP pixels are palette
// indices already and are copied unchanged, so 255 stays transparent there;
// PNG and TGA pixels with less than half alpha become 255.
//
// Every decoder checks the sizes a file gives against the bytes it has
// before it reads: a short, damaged or unsupported file is refused with a
// reason, never read out of bounds.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// Each returns a new Image that the caller owns, or null with the reason in
// decode_failure.
Image* decode_pcx(const char* name);
Image* decode_bmp(const char* name);
// The file's name (the part after the last separator, any letter case)
// decides how it is shown:
//   dejagmap.lmp, blendmap.lmp, tlrncmap.lmp  256 × 256, the bytes from the start
//   phong.lmp     256 × 256, the table after the 8-byte header, each light
//                 level b shown as colormap[b][7] (needs the colour tables)
//   colormap.lmp  256 × 64, the bytes from the start
//   conchars.lmp  128 × 128, the bytes from the start
//   palette.lmp   refused: colours, not a picture
//   any other     Quake's picture: width, height (32 bits each), the pixels
Image* decode_lmp(const char* name);
Image* decode_png(const char* name);
Image* decode_tga(const char* name);

// The same on a file's bytes already in memory (the LMP decoder also needs
// the file's name).
Image* decode_pcx_data(const uint8_t* data, uint32_t size);
Image* decode_bmp_data(const uint8_t* data, uint32_t size);
Image* decode_lmp_data(const char* name, const uint8_t* data, uint32_t size);
Image* decode_png_data(const uint8_t* data, uint32_t size);
Image* decode_tga_data(const uint8_t* data, uint32_t size);

// Why the last decode failed, one sentence for a notice ("Not a PCX
// picture", "The BMP file is compressed", ...); empty after a success.
// Valid until the next decode.
const char* decode_failure();

// Opening by extension, picture_decoder_for and decode_picture_file, is
// graphics/picture_formats.h's.

// The largest picture the decoders make: each side at most 65535 (the
// Image record's limit) and at most this many pixels in all.
constexpr uint32_t decoded_picture_max_pixels = 64u << 20;
// Larger files are not loaded at all.
constexpr uint32_t picture_file_max_bytes = 512u << 20;
