// The picture file formats: one table from a name's extension (any letter
// case) to the format's decoder and its encoder. Opening by type, the file
// browser, the desktop host's drops, the screenshots, the skin export and
// tarn-tool all read it:
//   bmp  read (8- and 24-bit) and written (8-bit, the palette as its colour table)
//   png  read and written (8-bit with the palette, index 255 transparent)
//   gif  written (one frame, as the screenshot key writes it, 255 transparent)
//   pcx  read and written (8-bit run-length, with the palette)
//   lmp  read
//   tga  read
// Every picture written goes through a temporary file beside the target.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "graphics/picture_file.h"

// A decoder (graphics/image_decoders.h): a new Image, or null with the
// reason in decode_failure.
using PictureDecoder = Image* (*)(const char* name);

enum class PictureFormatId : uint8_t { unknown, bmp, png, gif, pcx, lmp, tga };

struct PictureFormat {
    PictureFormatId id;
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
// The id of the format a picture of that name is written in; unknown when
// no encoder takes the name.
PictureFormatId picture_format_of(const char* path);
// ".bmp, .png, .gif or .pcx": the extensions written, in the table's order.
const char* picture_written_extensions();

// Opening by extension: the decoder for the name, or null.
PictureDecoder picture_decoder_for(const char* name);
inline bool is_picture_name(const char* name) { return picture_decoder_for(name) != nullptr; }
// Decodes the file by its extension. On failure null, and *failure (when
// not null) is the reason ("Not a picture TARN reads" for an extension it
// has no decoder for).
Image* decode_picture_file(const char* path, const char** failure);

// Writes the picture (palette indices, in the current palette) in the
// format its name asks for. False, with a text for the user in `failure`
// (capacity bytes) and any old file left as it was, when no encoder takes
// the name, the encoder refuses the picture or the write fails.
bool picture_write_named(const char* path, const Image* image, char* failure, uint32_t capacity);
// The same with the reason in *failure (when not null), a text that lives
// until the next call.
bool picture_write(const char* path, const Image* image, const char** failure);
