// Rotation and perspective projection of the 3D panes.
//
// All panes of a model share one rotation, built from the model's roll,
// pitch and yaw (1/4096 turn units); each pane then views the rotated model
// along its own axis (view_kind), offset by its pan and eye distance, and
// divides by depth onto its rectangle. Integer arithmetic only: positions
// and matrix entries are 16.16, products are floored 64-bit products.
#pragma once
#include <cstdint>

#include "core/numeric.h"
#include "model/model.h"
#include "render/pane.h"

// Rows (M0, M1, M2), (M3, M4, M5), (M6, M7, M8), 16.16. Shared by every
// model: whoever rotates or unrotates builds it first.
extern int32_t view_matrix[9];

struct FixedVector {
    fixed16 x, y, z;
};

// sy is scaled by 54613 / 65536 in the 320 × 200 mode, whose pixels are
// 6/5 as tall as they are wide.
constexpr int32_t tall_pixel_factor = 54613;
// The perspective's focal length in pixels.
constexpr int32_t projection_scale = 1024;
// Zooming in stops with the eye 16 units from the rotation centre.
constexpr fixed16 nearest_view_distance = 16 * fixed_one;

// Button bits of a view drag, as the mouse reports them.
constexpr uint8_t drag_button_left = 1;
constexpr uint8_t drag_button_right = 2;

void build_view_matrix(int32_t roll, int32_t pitch, int32_t yaw);

// Rotates positions by view_matrix and turns the rotated normals into
// lighting-map coordinates (u, v in words 4 and 5); s, t and on_seam are
// copied. source and destination may be the same array.
void rotate_vertices(const ModelVertex* source, ModelVertex* destination, int32_t count);

// Back from rotated to model space (the transposed matrix).
FixedVector unrotate_point(FixedVector rotated);

// View coordinates (horizontal, vertical, depth) of a rotated position for
// a view kind, and the way back. Unknown kinds act as the main view.
FixedVector view_coordinates(uint8_t view_kind, FixedVector rotated);
FixedVector rotated_from_view(uint8_t view_kind, FixedVector view);

// Rotates the model's shown vertices into blend_vertices when its
// needs_transform is set (clearing it), then fills the pane's screen
// vertices, orders its triangles, sets it to be drawn and asks for a
// repaint. A vertex at or behind the eye (depth <= 0) gets no screen
// position (0, 0) and is never divided.
void project_pane(PaneView* pane);

// The rotated position under the screen point (mx, my) at depth D.
FixedVector unproject_point(const PaneView* pane, int32_t mx, int32_t my, fixed16 depth);
// Moves the hovered vertex to the model position under (mx, my) in the
// pane, at its present depth, and every other flagged vertex by the same
// amount.
void drag_vertices(Model* model, const PaneView* pane, int32_t mx, int32_t my);

// The pane's pan and eye distance from the model's bounding radius R: pan 0
// sideways, eye at 4 R, vertical pan 4 R / 32; asks for a new projection.
void reset_view(PaneView* pane);

// The mouse gestures on a pane's view, for a movement (dx, dy) in pixels.
// Each asks for a new projection.
void view_drag_turn(PaneView* pane, int32_t dx, int32_t dy);  // left button: yaw and pitch
void view_drag_pan(PaneView* pane, int32_t dx, int32_t dy);   // right button
void view_drag_zoom(PaneView* pane, int32_t dy);              // both buttons
// The wheel: every notch away from the user (negative) brings the eye a
// tenth of its distance nearer, every notch towards the user takes it a
// tenth farther, stopping at the nearest distance and at the range's end.
void view_wheel_zoom(PaneView* pane, int32_t notches);
// Chooses one of the three by the button bits; no button does nothing.
void view_drag(PaneView* pane, int32_t dx, int32_t dy, uint8_t buttons);

// Once per pass for a model after its animation step: when needs_transform
// is set, projects the panes in the order given (main pane first), hidden
// ones included; the first one rotates, the others reuse its rotation.
void project_model_panes(Model* model, PaneView* const* panes, int32_t count);
// The same without the repaints: the panes that ask for one (those with a
// repaint routine) are stored at `asking`, which has room for `count`, in
// the order given; returns how many. The caller carries them out.
int32_t project_model_panes_deferred(Model* model, PaneView* const* panes, int32_t count, PaneView** asking);
