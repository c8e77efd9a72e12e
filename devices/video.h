// The physical screen: video mode, screen size and palette.
#pragma once
#include <cstdint>

// 13h, 101h, 103h or 105h while graphics are up, 3 in text mode. Bit 8 set
// means a VESA mode.
extern uint16_t video_mode_number;
extern int32_t screen_width;
extern int32_t screen_height;

// 256 entries of 6-bit (R, G, B): the built-in palette until load_palette
// replaces it with the game's.
extern uint8_t palette[768];
