// Pictures out of tarn-tool, one writer per extension. PNG is encoded in
// memory first and then goes into the picture file, so that it gets the
// same temporary-file safety as the program's own writers.
#include "tools/tool_picture_output.h"

#include <strings.h>

#include <cstring>

#include "graphics/bmp_writer.h"
#include "graphics/gif_writer.h"
#include "graphics/pcx_writer.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"
#include "tools/tool_commands.h"

namespace {

bool write_png(const char* command, const char* path, const Image* image) {
    ByteBuffer bytes{};
    if (!png_encode_image(image, true, &bytes))
        return tool_fail(command, path, "cannot encode the picture as PNG (%s)", png_failure()), false;
    PictureFile file;
    const bool ok = picture_file_save(&file, path, bytes.data, bytes.size);
    byte_buffer_free(&bytes);
    return ok || (tool_fail(command, nullptr, "%s", file.failure), false);
}

bool write_gif(const char* command, const Image* image, const char* path) {
    GifWriter gif;
    const bool ok = gif_begin(&gif, path, image->width, image->height) && gif_frame(&gif, image, 0, 0, 0);
    if (gif_end(&gif) && ok) return true;
    return tool_fail(command, nullptr, "%s", gif_failure(&gif)), false;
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

bool tool_check_picture_name(const char* command, const char* path) {
    if (picture_format_of(path) != PictureFormat::unknown) return true;
    tool_fail(command, path, "cannot write pictures of this kind (the name must end in .bmp, .png, .gif or .pcx)");
    return false;
}

bool tool_write_picture(const char* command, const char* path, const Image* image) {
    switch (picture_format_of(path)) {
    case PictureFormat::bmp:
        if (bmp_write(path, image)) return true;
        return tool_fail(command, nullptr, "%s", bmp_failure()), false;
    case PictureFormat::pcx:
        if (pcx_write(path, image)) return true;
        return tool_fail(command, nullptr, "%s", pcx_failure()), false;
    case PictureFormat::png:
        return write_png(command, path, image);
    case PictureFormat::gif:
        return write_gif(command, image, path);
    case PictureFormat::unknown:
        break;
    }
    return tool_check_picture_name(command, path);
}
