// The picture file formats: one table from a name's extension (any letter
// case) to the format's decoder and its encoder. Opening by type, the file
// browser, the desktop host's drops and tarn-tool all read it:
//   bmp  read (8- and 24-bit) and written (8-bit, the palette as its colour table)
//   png  read and written (8-bit with the palette, index 255 transparent)
//   gif  written (one frame, as the screenshot key writes it, 255 transparent)
//   pcx  read and written (8-bit run-length, with the palette)
//   lmp  read
//   tga  read
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "graphics/picture_file.h"

// A decoder (graphics/image_decoders.h): a new Image, or null with the
// reason in decode_failure.
using PictureDecoder = Image* (*)(const char* name);

struct PictureFormat {
    const char* extension;      // lower case, without the dot
    PictureDecoder decode;      // null: not read
    PictureEncoder encode;      // null: not written (graphics/picture_file.h)
    uint8_t keeps_transparency; // a written picture gives index 255 back
};

extern const PictureFormat picture_formats[];
extern const int32_t picture_format_count;

// The format of the name's extension (after the last dot of its file part),
// or null.
const PictureFormat* picture_format_for(const char* name);

// Opening by extension: the decoder for the name, or null.
PictureDecoder picture_decoder_for(const char* name);
inline bool is_picture_name(const char* name) { return picture_decoder_for(name) != nullptr; }
// Decodes the file by its extension. On failure null, and *failure (when
// not null) is the reason ("Not a picture TARN reads" for an extension it
// has no decoder for).
Image* decode_picture_file(const char* path, const char** failure);

// Writes the picture in the format its name's extension names, through the
// picture file's safe write (graphics/picture_file.h). False with the reason
// in *failure (when not null), "Cannot write NAME: REASON", which lives until
// the next call; a name no encoder takes is refused as an invalid argument.
bool picture_write(const char* path, const Image* image, const char** failure);
