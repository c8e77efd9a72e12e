// PaletteBar: the 256 palette colours as square cells, the current one
// outlined in a contrasting colour. Pressing or dragging over it with the
// left button picks a colour; over it the pointer is the colour dropper.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

using PaletteBarPick = void (*)(int32_t index);

struct PaletteBar {
    GuiObject base;
    int32_t cell;    // side of one colour cell in pixels
    int32_t current; // the outlined palette index, default 15
    PaletteBarPick on_pick; // called with a newly picked index; may be empty

    static const GuiKind gui_kind;
};

PaletteBar* palette_bar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, PaletteBarPick on_pick);
// Marks a colour picked elsewhere and repaints the bar.
void palette_bar_set(PaletteBar* bar, int32_t index);
// Cells per row.
int32_t palette_bar_per_row(const PaletteBar* bar);
