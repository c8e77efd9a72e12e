// Pictures out of tarn-tool, through the program's table of picture formats.
#include "tools/tool_picture_output.h"

#include <string>

#include "graphics/picture_formats.h"
#include "graphics/png_writer.h"
#include "tools/tool_commands.h"

namespace {

bool writable(const char* path) {
    const PictureFormat* format = picture_format_for(path);
    return format && format->encode;
}

// ".bmp, .png, .gif or .pcx": the written formats in the table's order.
std::string writable_extensions() {
    std::string list, last;
    for (int32_t i = 0; i < picture_format_count; ++i) {
        if (!picture_formats[i].encode) continue;
        if (!last.empty()) list += (list.empty() ? "" : ", ") + last;
        last = std::string(".") + picture_formats[i].extension;
    }
    return list.empty() ? last : list + " or " + last;
}

} // namespace

bool tool_check_picture_name(const char* command, const char* path) {
    if (writable(path)) return true;
    tool_fail(command, path, "cannot write pictures of this kind (the name must end in %s)",
              writable_extensions().c_str());
    return false;
}

bool tool_write_picture(const char* command, const char* path, const Image* image) {
    if (!tool_check_picture_name(command, path)) return false;
    const char* failure = nullptr;
    if (picture_write(path, image, &failure)) return true;
    // An encoder that failed (PNG's, through SDL2_image) says why itself.
    if (picture_format_for(path)->encode == png_encode && png_encode_failure()[0])
        return tool_fail(command, path, "cannot encode the picture as PNG (%s)", png_encode_failure()), false;
    return tool_fail(command, nullptr, "%s", failure), false;
}
