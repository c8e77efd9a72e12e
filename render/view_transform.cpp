// Rotation, projection and the view gestures of the 3D panes.
#include "render/view_transform.h"

#include <climits>
#include <cstddef>
#include <vector>

#include "base/fixed_point.h"
#include "base/sine_table.h"
#include "devices/video.h"
#include "files/settings.h"
#include "render/rasterizer.h"
#include "render/worker_pool.h"

int32_t view_matrix[9];

namespace {

int32_t saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

int32_t clamp_byte(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// Each product floored on its own, then summed; the sum wraps like the
// 32-bit register it was made for instead of overflowing.
int32_t dot(int32_t a, int32_t b, int32_t c, const int32_t* row) {
    const uint32_t sum = uint32_t(fixed_mul(a, row[0])) + uint32_t(fixed_mul(b, row[1])) + uint32_t(fixed_mul(c, row[2]));
    return int32_t(sum);
}

fixed16 bounding_radius_of(const Model* model) { return fixed_from_single(model->header.bounding_radius); }

bool tall_pixels() { return video_mode_number == video_mode_320x200; }

void ask_for_projection(PaneView* pane) {
    if (pane->model) pane->model->needs_transform = 1;
}

} // namespace

// ---------------------------------------------------------------------------
// build_view_matrix: the products in the order they are written, inner
// first; a negation applies to the finished product. The rounding of each
// floored product shows in the matrix (cos 0 · sin -1024 is -65535, not
// -65534), so the order must not be rearranged.
void build_view_matrix(int32_t roll, int32_t pitch, int32_t yaw) {
    const int32_t sA = sine_of(roll), cA = cosine_of(roll);
    const int32_t sB = sine_of(pitch), cB = cosine_of(pitch);
    const int32_t sY = sine_of(yaw), cY = cosine_of(yaw);
    const int32_t sBsA = fixed_mul(sB, sA);
    const int32_t sAcB = fixed_mul(sA, cB);
    view_matrix[0] = fixed_mul(sBsA, sY) + fixed_mul(cY, cB);
    view_matrix[1] = fixed_mul(sY, cB) - fixed_mul(sBsA, cY);
    view_matrix[2] = fixed_mul(cA, sB);
    view_matrix[3] = -fixed_mul(sY, cA);
    view_matrix[4] = fixed_mul(cY, cA);
    view_matrix[5] = sA;
    view_matrix[6] = fixed_mul(sY, sAcB) - fixed_mul(sB, cY);
    view_matrix[7] = -(fixed_mul(cY, sAcB) + fixed_mul(sY, sB));
    view_matrix[8] = fixed_mul(cA, cB);
}

// ---------------------------------------------------------------------------
// rotate_vertices: the rotated normal's first two components place the
// vertex in the lighting map; the -32 / +32 put the light a quarter up and
// to the left of the main pane's eye.
void rotate_vertices(const ModelVertex* source, ModelVertex* destination, int32_t count) {
    const int32_t* m = view_matrix;
    for (int32_t i = 0; i < count; ++i) {
        const ModelVertex in = source[i];
        ModelVertex out;
        out.x = dot(in.x, in.y, in.z, m + 0);
        out.y = dot(in.x, in.y, in.z, m + 3);
        out.z = dot(in.x, in.y, in.z, m + 6);
        out.nx = clamp_byte((dot(in.nx, in.ny, in.nz, m + 0) >> 9) - 32 + 128);
        out.ny = clamp_byte((dot(in.nx, in.ny, in.nz, m + 3) >> 9) + 32 + 128);
        out.nz = in.nz;
        out.s = in.s;
        out.t = in.t;
        out.on_seam = in.on_seam;
        destination[i] = out;
    }
}

FixedVector unrotate_point(FixedVector r) {
    const int32_t* m = view_matrix;
    const int32_t x = int32_t(uint32_t(fixed_mul(r.x, m[0])) + uint32_t(fixed_mul(r.y, m[3])) + uint32_t(fixed_mul(r.z, m[6])));
    const int32_t y = int32_t(uint32_t(fixed_mul(r.x, m[1])) + uint32_t(fixed_mul(r.y, m[4])) + uint32_t(fixed_mul(r.z, m[7])));
    const int32_t z = int32_t(uint32_t(fixed_mul(r.x, m[2])) + uint32_t(fixed_mul(r.y, m[5])) + uint32_t(fixed_mul(r.z, m[8])));
    return {x, y, z};
}

// ---------------------------------------------------------------------------
// The four views. Negating INT32_MIN would overflow, so negations go
// through unsigned arithmetic (they only matter for damaged coordinates).
namespace {
int32_t negate(int32_t v) { return int32_t(0u - uint32_t(v)); }
} // namespace

FixedVector view_coordinates(uint8_t view_kind, FixedVector r) {
    switch (view_kind) {
    case view_kind_side: return {r.z, r.x, r.y};
    case view_kind_top: return {negate(r.y), negate(r.z), r.x};
    case view_kind_back: return {r.y, r.x, negate(r.z)};
    default: return {negate(r.y), r.x, r.z};
    }
}

FixedVector rotated_from_view(uint8_t view_kind, FixedVector v) {
    switch (view_kind) {
    case view_kind_side: return {v.y, v.z, v.x};
    case view_kind_top: return {v.z, negate(v.x), negate(v.y)};
    case view_kind_back: return {v.y, v.x, negate(v.z)};
    default: return {v.y, negate(v.x), v.z};
    }
}

// ---------------------------------------------------------------------------
// project_pane: the sums are formed in 64 bits so that a large pan or
// distance cannot wrap a vertex from behind the eye to in front of it.
namespace {

void rotate_if_asked(Model* model) {
    if (!model->needs_transform) return;
    model->needs_transform = 0;
    build_view_matrix(model->roll, model->pitch, model->yaw);
    rotate_vertices(model->shown_vertices, model->blend_vertices, model->header.num_verts);
}

// The screen vertices and drawing order of a pane from its model's rotated
// vertices: reads the model, writes only the pane's own arrays.
void project_rotated(PaneView* pane) {
    const Model* model = pane->model;
    const int64_t cx = (int64_t(pane->rect.x1) + pane->rect.x2) / 2;
    const int64_t cy = (int64_t(pane->rect.y1) + pane->rect.y2) / 2;
    const bool tall = tall_pixels();
    const ModelVertex* rotated = model->blend_vertices;
    ModelVertex* screen = pane->screen_vertices;
    for (int32_t i = 0; i < model->header.num_verts; ++i) {
        const ModelVertex& r = rotated[i];
        const FixedVector view = view_coordinates(pane->view_kind, {r.x, r.y, r.z});
        const int64_t h = int64_t(view.x) + pane->pan_x;
        const int64_t v = int64_t(view.y) + pane->pan_y;
        const int64_t d = int64_t(view.z) + pane->view_distance;
        ModelVertex out = r;
        if (d > 0) {
            const int64_t sx = h * projection_scale / d;
            int64_t sy = v * projection_scale / d;
            if (tall) sy = (sy * tall_pixel_factor) >> 16;
            out.x = saturate(sx + cx);
            out.y = saturate(sy + cy);
            out.z = saturate(d);
        } else {
            out.x = 0;
            out.y = 0;
            out.z = d < INT32_MIN ? INT32_MIN : int32_t(d);
        }
        screen[i] = out;
    }
    order_triangles(model, screen, pane->triangle_order);
}

bool projectable(const PaneView* pane) { return pane && pane->model && pane->screen_vertices; }

void project_job(void* context, int32_t index) {
    PaneView* pane = static_cast<PaneView* const*>(context)[index];
    if (projectable(pane)) project_rotated(pane);
}

// Below this many vertices a pane is projected sooner than a worker
// thread wakes.
constexpr int32_t vertices_worth_sharing = 512;

} // namespace

void project_pane(PaneView* pane) {
    if (!projectable(pane)) return;
    rotate_if_asked(pane->model);
    project_rotated(pane);
    pane->redraw_state = pane_draw;
    if (pane->repaint) pane->repaint(pane);
}

// ---------------------------------------------------------------------------
// unproject_point: the inverse of project_pane at a known depth.
FixedVector unproject_point(const PaneView* pane, int32_t mx, int32_t my, fixed16 depth) {
    const int64_t cx = (int64_t(pane->rect.x1) + pane->rect.x2) / 2;
    const int64_t cy = (int64_t(pane->rect.y1) + pane->rect.y2) / 2;
    const int64_t x = ((int64_t(mx) - cx) * depth) >> 10;
    int64_t y = ((int64_t(my) - cy) * depth) >> 10;
    if (tall_pixels()) y = y * 65536 / tall_pixel_factor;
    const FixedVector view = {saturate(x - pane->pan_x), saturate(y - pane->pan_y),
                              saturate(int64_t(depth) - pane->view_distance)};
    return rotated_from_view(pane->view_kind, view);
}

// drag_vertices: the mouse point is taken back to the hovered vertex's depth
// in the pane, then to model space; every flagged vertex follows it.
void drag_vertices(Model* model, const PaneView* pane, int32_t mx, int32_t my) {
    const int32_t h = model->hovered_vertex;
    if (h < 0 || h >= model->header.num_verts || !pane->screen_vertices || !model->shown_vertices) return;
    const fixed16 depth = pane->screen_vertices[h].z;
    if (depth <= 0) return;
    build_view_matrix(model->roll, model->pitch, model->yaw);
    const FixedVector target = unrotate_point(unproject_point(pane, mx, my, depth));
    ModelVertex* shown = model->shown_vertices;
    const int64_t dx = int64_t(target.x) - shown[h].x;
    const int64_t dy = int64_t(target.y) - shown[h].y;
    const int64_t dz = int64_t(target.z) - shown[h].z;
    auto moved = [](int32_t c, int64_t d) {
        const int64_t r = c + d;
        return int32_t(r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : r);
    };
    shown[h].x = target.x;
    shown[h].y = target.y;
    shown[h].z = target.z;
    for (int32_t v = 0; v < model->header.num_verts; ++v) {
        if (v == h || !(model->vertex_flags[v] & (vertex_flag_highlighted | vertex_flag_selected))) continue;
        shown[v].x = moved(shown[v].x, dx);
        shown[v].y = moved(shown[v].y, dy);
        shown[v].z = moved(shown[v].z, dz);
    }
    model->needs_transform = 1;
}

// ---------------------------------------------------------------------------
void reset_view(PaneView* pane) {
    pane->pan_x = 0;
    pane->view_distance = pane->model ? saturate(4 * int64_t(bounding_radius_of(pane->model))) : 0;
    pane->pan_y = pane->view_distance >> 5;
    ask_for_projection(pane);
}

// ---------------------------------------------------------------------------
// The gestures. Long drags could carry the pan and distance past the 32-bit
// range; they stop at its ends instead of wrapping round.
void view_drag_turn(PaneView* pane, int32_t dx, int32_t dy) {
    Model* model = pane->model;
    if (!model) return;
    // Angles wrap round: only their low 12 bits matter.
    model->yaw = int32_t(uint32_t(model->yaw) - 16u * uint32_t(dx));
    uint32_t change = 16u * uint32_t(dy);
    if (reversepitch & 1) change = 0u - change;
    if (pane->view_kind == view_kind_side || pane->view_kind == view_kind_top) change = 0;
    if (pane->view_kind == view_kind_main) change = 0u - change;
    model->pitch = int32_t(uint32_t(model->pitch) + change);
    ask_for_projection(pane);
}

void view_drag_pan(PaneView* pane, int32_t dx, int32_t dy) {
    const int64_t px = int64_t(dx) * fixed_one, py = int64_t(dy) * fixed_one;
    if (reversepanning & 1) {
        pane->pan_x = saturate(pane->pan_x + px);
        pane->pan_y = saturate(pane->pan_y + py);
    } else {
        pane->pan_x = saturate(pane->pan_x - px);
        pane->pan_y = saturate(pane->pan_y - py);
    }
    ask_for_projection(pane);
}

void view_drag_zoom(PaneView* pane, int32_t dy) {
    int64_t distance = int64_t(pane->view_distance) - 4 * int64_t(fixed_one) * dy;
    if (distance < nearest_view_distance) distance = nearest_view_distance;
    pane->view_distance = saturate(distance);
    ask_for_projection(pane);
}

void view_wheel_zoom(PaneView* pane, int32_t notches) {
    int64_t distance = pane->view_distance;
    // Some hundreds of notches reach either end from anywhere.
    const int32_t steps = notches < -1000 ? 1000 : notches > 1000 ? 1000 : notches < 0 ? -notches : notches;
    for (int32_t i = 0; i < steps; ++i) {
        distance += notches < 0 ? -(distance / 10) : distance / 10;
        if (distance < nearest_view_distance) distance = nearest_view_distance;
        if (distance > INT32_MAX) distance = INT32_MAX;
    }
    pane->view_distance = saturate(distance);
    ask_for_projection(pane);
}

void view_drag(PaneView* pane, int32_t dx, int32_t dy, uint8_t buttons) {
    const uint8_t both = drag_button_left | drag_button_right;
    if ((buttons & both) == both) view_drag_zoom(pane, dy);
    else if (buttons & drag_button_left) view_drag_turn(pane, dx, dy);
    else if (buttons & drag_button_right) view_drag_pan(pane, dx, dy);
}

// ---------------------------------------------------------------------------
// Every pane reads the rotated vertices and writes only its own arrays, so
// the panes of a large model are projected on the worker threads at the
// same time; the repaints they ask for are left to the caller, in order.
int32_t project_model_panes_deferred(Model* model, PaneView* const* panes, int32_t count, PaneView** asking) {
    if (!model || !model->needs_transform) return 0;
    int32_t shared = 0;
    for (int32_t i = 0; i < count; ++i)
        if (projectable(panes[i])) {
            rotate_if_asked(panes[i]->model);
            if (panes[i]->model->header.num_verts >= vertices_worth_sharing) ++shared;
        }
    if (shared >= 2) {
        run_jobs(project_job, const_cast<PaneView**>(panes), count);
    } else {
        for (int32_t i = 0; i < count; ++i)
            if (projectable(panes[i])) project_rotated(panes[i]);
    }
    int32_t asked = 0;
    for (int32_t i = 0; i < count; ++i) {
        PaneView* pane = panes[i];
        if (!projectable(pane)) continue;
        pane->redraw_state = pane_draw;
        if (pane->repaint) asking[asked++] = pane;
    }
    return asked;
}

void project_model_panes(Model* model, PaneView* const* panes, int32_t count) {
    std::vector<PaneView*> asking(std::size_t(count > 0 ? count : 0));
    const int32_t asked = project_model_panes_deferred(model, panes, count, asking.data());
    for (int32_t i = 0; i < asked; ++i) asking[std::size_t(i)]->repaint(asking[std::size_t(i)]);
}
