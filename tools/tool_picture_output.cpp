// Pictures out of tarn-tool, through the program's table of picture formats
// (graphics/picture_formats.h); a failure is printed as one line of the
// sub-command's.
#include "tools/tool_picture_output.h"

#include "graphics/picture_file.h"
#include "tools/tool_commands.h"

bool tool_check_picture_name(const char* command, const char* path) {
    if (picture_format_of(path) != PictureFormatId::unknown) return true;
    tool_fail(command, path, "cannot write pictures of this kind (the name must end in %s)",
              picture_written_extensions());
    return false;
}

bool tool_write_picture(const char* command, const char* path, const Image* image) {
    if (!tool_check_picture_name(command, path)) return false;
    char failure[picture_failure_max + 64];
    if (picture_write_named(path, image, failure, sizeof failure)) return true;
    tool_fail(command, nullptr, "%s", failure);
    return false;
}
