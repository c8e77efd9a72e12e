// The table of picture formats and the reading and writing by extension.
#include "graphics/picture_formats.h"

#include <strings.h>

#include <cstring>

#include "files/plain_files.h"
#include "graphics/bmp_writer.h"
#include "graphics/decoder_support.h"
#include "graphics/gif_writer.h"
#include "graphics/image_decoders.h"
#include "graphics/pcx_writer.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"

const PictureFormat picture_formats[] = {
    {"bmp", decode_bmp, bmp_encode, 0},
    {"png", decode_png, png_encode, 1},
    {"gif", nullptr, gif_encode, 1},
    {"pcx", decode_pcx, pcx_encode, 0},
    {"lmp", decode_lmp, nullptr, 0},
    {"tga", decode_tga, nullptr, 0},
};
const int32_t picture_format_count = int32_t(sizeof picture_formats / sizeof picture_formats[0]);

namespace {

char write_failure[picture_failure_max];

} // namespace

const PictureFormat* picture_format_for(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strrchr(path_file_part(name), '.');
    if (!dot || !dot[1]) return nullptr;
    for (const PictureFormat& format : picture_formats)
        if (!strcasecmp(dot + 1, format.extension)) return &format;
    return nullptr;
}

PictureDecoder picture_decoder_for(const char* name) {
    const PictureFormat* format = picture_format_for(name);
    return format ? format->decode : nullptr;
}

Image* decode_picture_file(const char* path, const char** failure) {
    const PictureDecoder decode = picture_decoder_for(path);
    Image* image = nullptr;
    if (decode) {
        image = decode(path);
    } else {
        decode_begin();
        decode_fail("Not a picture TARN reads");
    }
    if (failure) *failure = image ? nullptr : decode_failure();
    return image;
}

bool picture_write(const char* path, const Image* image, const char** failure) {
    const PictureFormat* format = picture_format_for(path);
    PictureFile file;
    const bool ok = picture_file_save_encoded(&file, path, image, format ? format->encode : nullptr);
    std::memcpy(write_failure, file.failure, sizeof write_failure);
    if (failure) *failure = ok ? nullptr : write_failure;
    return ok;
}
