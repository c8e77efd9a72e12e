// Splitter: a vertical bar between a left and a right object that the user
// drags sideways to share the width between them. Over the bar the pointer
// becomes the left-right double arrow; neither side is made narrower than
// its min_width. When the area the three share is laid out again (a window
// resized), one side keeps its width and the other takes the difference; a
// hidden side gives the whole area to the other and the bar disappears.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct Splitter {
    GuiObject base;
    GuiObject* left;
    GuiObject* right;
    uint8_t armed;      // the pointer is on the bar and a drag may start
    uint8_t keep_right; // 1: on a new area the right object keeps its width; 0: the left one does

    static const GuiKind gui_kind;
};

// The bar's rectangle is relative to the client area it will be linked to;
// its width stays what it is made with.
Splitter* splitter_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GuiObject* left, GuiObject* right);
// Lays out left object, bar and right object over the area (absolute
// coordinates).
void splitter_set_area(Splitter* splitter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The splitter's own message handling, for users that chain to it.
void splitter_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t buttons);
