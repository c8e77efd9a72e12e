// Taskbar: a strip in the top bar with one button per window, in the order
// the windows were made. A button shows the window's icon and caption and
// activates the window (bringing a minimised one back). Buttons that run on
// past the strip's right end are cut off at its client edge.
#pragma once
#include <cstdint>

#include "gui/button.h"
#include "gui/gui_object.h"

struct Window;
struct TaskbarButton;

struct TaskbarEntry {
    Window* window;
    TaskbarButton* button;
    TaskbarEntry* next;
};

struct Taskbar {
    GuiObject base;
    TaskbarEntry* entries; // owned, in window order

    static const GuiKind gui_kind;
};

// A text-less Button followed by its window (null once the window is gone
// and the button only waits for the update walk to take it away).
struct TaskbarButton {
    Button button;
    Window* window;

    static const GuiKind gui_kind;
};

// The one taskbar the desktop makes; null while there is none (windows made
// then have no button).
extern Taskbar* taskbar;

// The rectangle is relative to the client area of the parent it will be
// linked to. The caller links it and sets `taskbar`.
Taskbar* taskbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Appends a button for the window after the last one and draws it. Does
// nothing when bar is null.
void taskbar_add(Taskbar* bar, Window* window);
// Takes the window's button away (at the next update walk) and moves the
// later buttons left into its place. Does nothing when bar is null or the
// window has no button.
void taskbar_remove(Taskbar* bar, Window* window);
// The window's button shows the window's caption as it is now (taking its
// width; the later buttons move along) and is drawn again.
void taskbar_update_caption(Taskbar* bar, Window* window);
// The face colour of the window's button, and the button repainted in it.
void taskbar_button_set_colour(Window* window, uint8_t colour);
