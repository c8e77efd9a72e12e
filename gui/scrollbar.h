// Scrollbars: the bar an object gets by itself when its content outgrows
// its client area, and the Scrollbar widget behind it.
//
// An object that scrolls sets want_hscroll / want_vscroll and its content
// size, calls layout_scrollbars, and paints its content moved by scroll_x /
// scroll_y. The bars are 10 pixels thick, lie over the content along the
// bottom and right edges of the client area, and keep the owner's scroll
// offsets equal to their positions.
//
// A Scrollbar is a dark track with an arrow button at each end and a raised
// thumb between them whose length shows how much of the content is in view.
// The arrows step by small_step, a click on the track beside the thumb by
// page_step, and the thumb follows a drag with the pointer.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct Button;
struct Scrollbar;

// Called with the bar and its new position after every step.
using ScrollbarChange = void (*)(Scrollbar* bar, int32_t position);

struct Scrollbar {
    GuiObject base;
    uint8_t horizontal;  // 1 when made at least as wide as high
    GuiObject* thumb;    // the draggable part, a child of the bar
    int32_t travel;      // track length minus thumb length, in pixels
    int32_t position;    // current value, minimum to maximum
    int32_t minimum, maximum; // defaults 0 and 100
    int32_t small_step;  // an arrow button's step (default 5)
    int32_t page_step;   // a click on the track (default 25)
    Button* decrease_button; // left or top
    Button* increase_button; // right or bottom
    int32_t visible;     // amount of content in view; sets the thumb length (default 20)
    ScrollbarChange on_change; // may be empty

    static const GuiKind gui_kind;
};

// Thickness of the bars layout_scrollbars makes.
constexpr int32_t scrollbar_thickness = 10;
// Rows a notch of the mouse wheel scrolls.
constexpr int32_t wheel_rows_per_notch = 3;

// Shows, places or removes obj's scrollbars for its content size and client
// area (the owner calls it after its content changed; set_rect after a
// resize). A bar that goes away resets its scroll offset to 0.
void layout_scrollbars(GuiObject* obj);

// A bar from a rectangle relative to the client area of the object it will
// be linked to, with its buttons and thumb.
Scrollbar* scrollbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Places thumb and buttons for the current values; a position outside the
// range is brought back into it and reported through on_change.
void scrollbar_layout(Scrollbar* bar);
// Moves the position by delta, kept within the range; the thumb follows and
// on_change is called.
void scrollbar_step(Scrollbar* bar, int32_t delta);

// Scrolls the nearest of obj and its ancestors that shows a vertical
// scrollbar by wheel_rows_per_notch of its small steps a notch (positive
// notches scroll down). False when there is none.
bool scroll_by_wheel(GuiObject* obj, int32_t notches);

// --- Placement helpers for widgets that lay out children ------------------

// True when the object is part of the tree under the desktop, so that
// drawing it puts it where it is shown.
bool object_on_desktop(const GuiObject* obj);
// set_rect for an object on the desktop; an object not yet linked there is
// moved and resized the same way without being drawn.
void place_object(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Refreshes the object when it is on the desktop.
void refresh_if_shown(GuiObject* obj);
