// Which skin texel lies under a screen point of a 3D pane: the paint
// strokes, the flood fill and the colour picking work on the skin through
// the model's surface.
#pragma once
#include <cstdint>

struct PaneView;

struct PickedTexel {
    int32_t s, t;      // skin texel, not limited to the skin
    int32_t triangle;  // the model triangle under the point
};

// The nearest triangle of the pane's last projection that contains (x, y)
// (screen pixels), with the texel interpolated across it; false when the
// point lies on no triangle. Triangles are tried from the nearest and the
// first hit wins.
bool pick_texel(const PaneView* pane, int32_t x, int32_t y, PickedTexel* picked);
