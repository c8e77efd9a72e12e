// The physical screen: video mode, screen size and palette, the back buffer
// and the screen-sized plasma picture.
#pragma once
#include <cstdint>

#include "base/image.h"

// 13h, 101h, 103h or 105h while graphics are up, 3 in text mode. Bit 8 set
// means a VESA mode.
extern uint16_t video_mode_number;
extern int32_t screen_width;
extern int32_t screen_height;

constexpr uint16_t video_mode_text = 0x03;
constexpr uint16_t video_mode_320x200 = 0x13;
constexpr uint16_t video_mode_640x480 = 0x101;
constexpr uint16_t video_mode_800x600 = 0x103;
constexpr uint16_t video_mode_1024x768 = 0x105;
constexpr uint16_t video_mode_vesa_bit = 0x100;
// A screen of the size the `screen` setting, or the window, gives: no card
// mode, square pixels.
constexpr uint16_t video_mode_any_size = 0x1FF;

// 256 entries of 6-bit (R, G, B): the built-in palette until load_palette
// replaces it with the game's.
extern uint8_t palette[768];

// How far a 64 KB bank number is shifted to give a window position in the
// mode's granularity units. The screen here is linear, so it stays 0.
extern uint8_t bank_shift;

// Raw plasma brightness (0 to 63) at the screen size, made by start_video
// and freed by restore_text_mode (graphics/frame_buffer.h); the plasma
// backgrounds shade through it.
extern Image* screen_plasma;

// The mode for a `vidmode` setting (0, and anything but 1, 2, 3: 640 × 480).
struct VideoModeChoice {
    uint16_t mode_number;
    int32_t width;
    int32_t height;
};
VideoModeChoice video_mode_for(int32_t vidmode_value);

// What the settings ask of the screen: `screen` (a size, or "window"),
// else `vidmode`'s mode; `scale`, `windowsize`, and full screen from the
// command line. An unreadable `screen` value leaves the choice to vidmode.
struct ScreenChoice {
    uint16_t mode_number;
    int32_t width;
    int32_t height;
    bool follows_window;
};
ScreenChoice screen_choice();

// Called after the screen took a new size (the window was resized and the
// screen follows it), once the back buffer, the plasma and the pointer's
// range have the new size; the interface lays itself out again.
extern void (*screen_resized)();

// The number of doublings that turn a window granularity (in KB) into 64 KB.
uint8_t bank_shift_for_granularity(uint32_t granularity_kb);

// Replaces `palette` from "gfx/palette.lmp" (the game's files) or else
// "palette.lmp", each 8-bit component divided by 4. False, with the palette
// unchanged, when neither opens or holds a whole palette.
bool load_palette();
// Sets the screen the settings choose (screen_choice) and opens it, loads
// the palette into the display and sets the mouse up for the new size; the
// screen's picture. The drawing side (back buffer, target, plasma) is start_video's
// (graphics/frame_buffer.h).
Image* open_video_mode();
// Loads all 256 palette entries into the display.
void program_dac();
// Maps bank draw_context.current_bank; does nothing unless a VESA mode is up
// (and, the screen being linear, nothing else either).
void set_bank();
// Closes the screen: text mode again.
void close_video_mode();
