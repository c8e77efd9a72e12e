// Recording a 3D pane's animation as a looping GIF, "anim.gif": one pass of
// the model's current animation, a frame every tenth of a second.
#pragma once
#include <cstdint>

#include "graphics/draw.h"
#include "render/pane.h"

constexpr const char* recording_name = "anim.gif";
constexpr uint16_t recording_frame_delay = 10; // hundredths of a second

// Records the pane's current animation from its first frame, one GIF frame
// per animation frame, each drawn and shown on the screen as it is taken.
// `client` is the pane's client rectangle on the screen (the area recorded;
// the pane is drawn there meanwhile). While it runs the timer is off, frame
// smoothing is off and the pane is busy; all three are as before
// afterwards. `redraw_above`, when given, puts back what floats above the
// pane once the recording is done. False, with the reason in `failure`
// (may be null; the text lives until the next call), when the file could
// not be written or the pane has no model with frames.
bool record_animation(PaneView* pane, Rect client, void (*redraw_above)(PaneView* pane), const char** failure);
