// The pictures tarn-tool writes, in the format the output's extension
// names (any letter case):
//   .bmp  8-bit, the palette as its colour table
//   .png  8-bit with the palette (6-bit values × 4), index 255 transparent
//   .gif  one frame, as the screenshot key writes it (255 transparent)
//   .pcx  8-bit run-length, with the palette
// Every one goes through a temporary file beside the target.
#pragma once
#include "graphics/image.h"

enum class PictureFormat { unknown, bmp, png, gif, pcx };

PictureFormat picture_format_of(const char* path);

// The line for a name whose extension is none of the above; the caller
// checks before any work is done:
//   if (!tool_check_picture_name(command, out)) return 1;
bool tool_check_picture_name(const char* command, const char* path);

// Writes the picture (palette indices, in the current palette); false after
// printing the reason as a failure of `command`.
bool tool_write_picture(const char* command, const char* path, const Image* image);
