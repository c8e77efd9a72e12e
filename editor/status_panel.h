// The status panel: a small always-on-top panel in the bottom-right corner
// with the frame rate and the drop targets that explain themselves by their
// tooltips.
#pragma once

struct GuiObject;

// The outer panel, placed for the screen size; the caller links it with
// desktop_add. Remembers the frame-rate label in fps_label.
GuiObject* status_panel_new();
