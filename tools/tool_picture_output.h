// The pictures tarn-tool writes, in the format the output's extension names
// (any letter case), as graphics/picture_formats.h lists them: .bmp, .png,
// .gif and .pcx. Every one goes through a temporary file beside the target.
#pragma once
#include "graphics/image.h"
#include "graphics/picture_formats.h"

// The line for a name whose extension no encoder takes; the caller checks
// before any work is done:
//   if (!tool_check_picture_name(command, out)) return 1;
bool tool_check_picture_name(const char* command, const char* path);

// Writes the picture (palette indices, in the current palette); false after
// printing the reason as a failure of `command`.
bool tool_write_picture(const char* command, const char* path, const Image* image);
