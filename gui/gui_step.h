// The interface's cycle: once per pass of the main loop the frame rate is
// measured, every object gets its update, the mouse is read and dispatched,
// and the back buffer is shown.
#pragma once
#include <cstdint>

struct GuiObject;
struct Label;

// The status panel's frame-rate label; null while there is none.
extern Label* fps_label;
// The average frame rate as signed 16.16 (weighing the old value 9 to 1).
extern int32_t frame_rate_average;

// The window that takes the input while it is open (a question), or null;
// set by the interface. Until it goes, a press outside it does nothing but
// bring it to the front, and the press's release is held back with it.
struct Window;
extern Window* (*input_owner)();

void update_walk(GuiObject* obj);
void gui_step();
// Destroys the desktop and everything on it, and frees the built-in
// pictures (once, at shutdown).
void gui_shutdown();
// Starts the frame-rate measurement afresh (a new session).
void gui_reset_frame_rate();
