#include "graphics/picture_write_named.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "graphics/bmp_writer.h"
#include "graphics/gif_writer.h"
#include "graphics/pcx_writer.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"

namespace {

bool fail(char* failure, uint32_t capacity, const char* text) {
    std::snprintf(failure, capacity, "%s", text);
    return false;
}

bool write_png(const char* path, const Image* image, char* failure, uint32_t capacity) {
    ByteBuffer bytes{};
    if (!png_encode_image(image, true, &bytes)) {
        std::snprintf(failure, capacity, "%s: cannot encode the picture as PNG (%s)", path, png_failure());
        byte_buffer_free(&bytes);
        return false;
    }
    PictureFile file;
    const bool ok = picture_file_save(&file, path, bytes.data, bytes.size);
    byte_buffer_free(&bytes);
    return ok || fail(failure, capacity, file.failure);
}

bool write_gif(const char* path, const Image* image, char* failure, uint32_t capacity) {
    GifWriter gif;
    const bool ok = gif_begin(&gif, path, image->width, image->height) && gif_frame(&gif, image, 0, 0, 0);
    if (gif_end(&gif) && ok) return true;
    return fail(failure, capacity, gif_failure(&gif));
}

} // namespace

PictureFormat picture_format_of(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || (slash && slash > dot)) return PictureFormat::unknown;
    if (!strcasecmp(dot, ".bmp")) return PictureFormat::bmp;
    if (!strcasecmp(dot, ".png")) return PictureFormat::png;
    if (!strcasecmp(dot, ".gif")) return PictureFormat::gif;
    if (!strcasecmp(dot, ".pcx")) return PictureFormat::pcx;
    return PictureFormat::unknown;
}

bool picture_write_named(const char* path, const Image* image, char* failure, uint32_t capacity) {
    switch (picture_format_of(path)) {
    case PictureFormat::bmp:
        return bmp_write(path, image) || fail(failure, capacity, bmp_failure());
    case PictureFormat::pcx:
        return pcx_write(path, image) || fail(failure, capacity, pcx_failure());
    case PictureFormat::png:
        return write_png(path, image, failure, capacity);
    case PictureFormat::gif:
        return write_gif(path, image, failure, capacity);
    case PictureFormat::unknown:
        break;
    }
    std::snprintf(failure, capacity, "%s: cannot write pictures of this kind (the name must end in .bmp, .png, .gif or .pcx)",
                  path);
    return false;
}
