// tarn-tool decode: a picture file decoded as the image viewer gets it,
// written in the format the output's extension names.
#include <strings.h>

#include <cstdio>

#include "core/memory.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "graphics/colour_tables.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"

namespace {

constexpr const char* decode_usage = "NAME OUT.(bmp|png|gif|pcx)";

/*
================
run_decode

The palette comes from the game's files, as at start-up, and the colour
tables are made only for the lighting table phong.lmp, the one picture
shown through them (making them may write their cache files here, as the
program's start does). Prints "WIDTH HEIGHT" of the picture.
================
*/
int run_decode(int argc, char** argv) {
    if (argc != 3) return tool_usage("decode", decode_usage);
    const char* name = argv[1];
    const char* out = argv[2];
    if (!tool_check_picture_name("decode", out)) return 1;
    tool_open_environment();
    load_palette();
    if (!strcasecmp(path_file_part(name), "phong.lmp")) colour_tables_make();
    const char* failure = nullptr;
    Image* image = decode_picture_file(name, &failure);
    int code = 0;
    if (!image) {
        code = tool_fail("decode", name, "%s", failure);
    } else if (!tool_write_picture("decode", out, image)) {
        code = 1;
    } else {
        std::printf("%u %u\n", image->width, image->height);
    }
    mem_free(image);
    colour_tables_free();
    tool_close_environment();
    return code;
}

// The registry keeps a pointer to the command, so it lives as long as the program.
const ToolCommand decode_command{"decode", decode_usage, run_decode};
ToolCommandRegistration decode_registration{decode_command};

} // namespace
