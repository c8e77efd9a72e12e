// The table of picture formats and the reading and writing by extension.
#include "graphics/picture_formats.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/byte_buffer.h"
#include "core/memory.h"
#include "files/plain_files.h"
#include "graphics/bmp_writer.h"
#include "graphics/decoder_support.h"
#include "graphics/gif_writer.h"
#include "graphics/image_decoders.h"
#include "graphics/pcx_writer.h"
#include "graphics/png_writer.h"

namespace {

// PNG as the table writes it: 255 transparent, the bytes in a heap block.
uint8_t* png_encode_transparent(const Image* image, uint32_t* size) {
    *size = 0;
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    ByteBuffer bytes{};
    if (!png_encode_image(image, true, &bytes)) {
        byte_buffer_free(&bytes);
        return nullptr;
    }
    *size = bytes.size;
    return bytes.data;
}

} // namespace

const PictureFormat picture_formats[] = {
    {PictureFormatId::bmp, "bmp", decode_bmp, bmp_encode, 0},
    {PictureFormatId::png, "png", decode_png, png_encode_transparent, 1},
    {PictureFormatId::gif, "gif", nullptr, gif_encode, 1},
    {PictureFormatId::pcx, "pcx", decode_pcx, pcx_encode, 0},
    {PictureFormatId::lmp, "lmp", decode_lmp, nullptr, 0},
    {PictureFormatId::tga, "tga", decode_tga, nullptr, 0},
};
const int32_t picture_format_count = int32_t(sizeof picture_formats / sizeof picture_formats[0]);

namespace {

char write_failure[picture_failure_max + 64];

} // namespace

const PictureFormat* picture_format_for(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strrchr(path_file_part(name), '.');
    if (!dot || !dot[1]) return nullptr;
    for (const PictureFormat& format : picture_formats)
        if (!strcasecmp(dot + 1, format.extension)) return &format;
    return nullptr;
}

PictureFormatId picture_format_of(const char* path) {
    const PictureFormat* format = picture_format_for(path);
    return format && format->encode ? format->id : PictureFormatId::unknown;
}

const char* picture_written_extensions() {
    static char text[64];
    if (text[0]) return text;
    const char* last = nullptr;
    for (const PictureFormat& format : picture_formats) {
        if (!format.encode) continue;
        if (last) {
            const size_t n = std::strlen(text);
            std::snprintf(text + n, sizeof text - n, "%s.%s", n ? ", " : "", last);
        }
        last = format.extension;
    }
    const size_t n = std::strlen(text);
    if (last) std::snprintf(text + n, sizeof text - n, "%s.%s", n ? " or " : "", last);
    return text;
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

bool picture_write_named(const char* path, const Image* image, char* failure, uint32_t capacity) {
    const PictureFormat* format = picture_format_for(path);
    if (!format || !format->encode) {
        std::snprintf(failure, capacity, "%s: cannot write pictures of this kind (the name must end in %s)", path,
                      picture_written_extensions());
        return false;
    }
    uint32_t size = 0;
    uint8_t* bytes = format->encode(image, &size);
    // PNG's encoder says itself why it refuses a whole picture.
    if (!bytes && format->id == PictureFormatId::png && image && image->width && image->height) {
        std::snprintf(failure, capacity, "%s: cannot encode the picture as PNG (%s)", path, png_failure());
        return false;
    }
    PictureFile file;
    bool ok = false;
    if (!bytes) picture_file_refuse(&file, path, EINVAL);
    else ok = picture_file_save(&file, path, bytes, size);
    mem_free(bytes);
    if (!ok) std::snprintf(failure, capacity, "%s", file.failure);
    return ok;
}

bool picture_write(const char* path, const Image* image, const char** failure) {
    const bool ok = picture_write_named(path, image, write_failure, sizeof write_failure);
    if (failure) *failure = ok ? nullptr : write_failure;
    return ok;
}
