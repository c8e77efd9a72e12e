// Quake's standard palette in 6-bit components: the palette the program
// starts with, before the game's own file is read.
#pragma once
#include <cstdint>

extern const uint8_t default_palette[768];
