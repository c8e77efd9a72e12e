// The desktop: the root of the object tree, with the screen's standing
// furniture, made once after the video mode and the colour tables are up.
#pragma once

struct GuiObject;

constexpr unsigned char desktop_colour = 72;

// Builds the desktop and everything that stands on it, and draws it.
void gui_init();
// Draws the whole desktop and everything on it.
void desktop_redraw();
