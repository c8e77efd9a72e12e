// The interface's cycle: once per pass of the main loop the frame rate is
// measured, every object gets its update, the mouse is read and dispatched,
// and the back buffer is shown.
#pragma once
#include <cstdint>

struct GuiObject;
struct Label;

// The status panel's frame-rate label; null while there is none.
extern Label* fps_label;
// The frame rate shown, as signed 16.16: the passes of the last half second
// or more, per second. The label shows its whole part and is redrawn only
// when that text changes, so at most twice a second.
extern int32_t frame_rate_average;
// The shortest time over which the passes are counted.
constexpr uint32_t frame_rate_window_ms = 500;

// --- Passes asked for -----------------------------------------------------
// A pass with no input and nothing to do need not run: after each pass the
// main loop may wait for the next input or for the earliest pass that was
// asked for during it. What moves by itself (plasma, playback, the tool
// strip's and the tree's hiding, tooltips, drag previews) asks for the
// passes it needs, each time it runs. A pass that showed something new is
// followed by another: what changed may go on changing.

// The time between passes of a running animation, in clock_ms units (the
// display's refresh slows them further where it is paced).
constexpr uint32_t gui_frame_ms = 14;
// A pass at or after clock_ms() == ms.
void gui_want_pass_at(uint32_t ms);
// The next animation frame: a pass gui_frame_ms from now.
void gui_want_frame();
// After a pass: how many clock_ms units until a pass was asked for (0 when
// one is due now), or -1 when none was.
int32_t gui_wait_ms();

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
