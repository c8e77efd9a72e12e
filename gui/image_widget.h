// ImageWidget: a picture shown centred in its client area.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct ImageWidget {
    GuiObject base;
    const Image* image; // not owned; null = nothing is drawn

    static const GuiKind gui_kind;
};

ImageWidget* image_widget_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Image* image);
// Where a picture of w × h goes to be centred in the rectangle; halves by
// arithmetic shift, so a picture larger than the rectangle overhangs the
// top-left side by the odd pixel.
void centre_in_rect(const Rect& r, int32_t w, int32_t h, int32_t* x, int32_t* y);
