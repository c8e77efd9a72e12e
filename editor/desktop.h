// The desktop: the root of the object tree, with the screen's standing
// furniture (the top bar with the logo, the main menu and the taskbar, the
// status panel, the palette bar and the pointer), made once after the video
// mode and the colour tables are up. It opens what is dropped on it.
#pragma once
#include <cstdint>

struct GuiObject;
struct PaletteBar;

constexpr uint8_t desktop_colour = 72;

// The palette index used for painting skins; starts at 0.
extern uint8_t current_colour;
extern PaletteBar* palette_bar;

// Builds the desktop and everything that stands on it, opens the default
// model, and draws it all.
void gui_init();
// Draws the whole desktop and everything on it.
void desktop_redraw();
// After the screen took a new size: the desktop, the top bar, the status
// panel and the palette bar take their places for it, maximised windows
// fill it, other windows are pulled back onto it, and all is drawn anew.
void desktop_layout();
// The painting colour, marked on the palette bar.
void set_current_colour(uint8_t index);
