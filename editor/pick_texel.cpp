// Picking a texel: the triangle under the pointer and the skin position
// within it, interpolated along the triangle's edges the way a scanline
// crosses them.
#include "editor/pick_texel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "render/pane.h"

namespace {

// A corner as picking sees it: screen position and skin position, the
// back-side seam rule already applied to s.
struct Corner {
    int64_t x, y, s, t;
};

// A 16.16 fraction times an integer, rounded to the nearest integer.
int64_t rounded(int64_t fraction, int64_t value) { return (fraction * value + 0x8000) >> 16; }

int32_t limited(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// The corners of one triangle, or false when one of them has no screen
// position (at or behind the eye) or the triangle names no vertex.
bool corners_of(const PaneView* pane, int32_t triangle, int32_t skin_width, Corner* c) {
    const Model* model = pane->model;
    const Triangle& tri = model->triangles[triangle];
    for (int k = 0; k < 3; ++k) {
        const int32_t v = tri.vertices[k];
        if (v < 0 || v >= model->header.num_verts) return false;
        const ModelVertex& sv = pane->screen_vertices[v];
        if (sv.z <= 0) return false;
        const int64_t s = corner_skin_s(tri, sv.s, sv.on_seam, skin_width);
        c[k] = Corner{sv.x, sv.y, s, sv.t};
    }
    return true;
}

} // namespace

/*
================
pick_texel

The triangles are tried from the end of the drawing order, the nearest
first. Within one, the point's row is cut with the two edges that run
from the apex (the top corner above the middle one's row, else the bottom
corner) to the other two corners; each cut is a 16.16 fraction of its
edge's height, whose divisor is one row longer than the edge so that it is
never 0. The texel is then taken across the row between the two cuts.
================
*/
bool pick_texel(const PaneView* pane, int32_t x, int32_t y, PickedTexel* picked) {
    const Model* model = pane ? pane->model : nullptr;
    if (!model || !model->triangles || !pane->screen_vertices || !pane->triangle_order) return false;
    const int32_t tris = model->header.num_tris;
    const int32_t skin_width = model->shown_skin ? model->shown_skin->width : model->header.skin_width;
    for (int32_t i = tris - 1; i >= 0; --i) {
        const int32_t triangle = pane->triangle_order[i].triangle;
        if (triangle < 0 || triangle >= tris) continue;
        Corner c[3];
        if (!corners_of(pane, triangle, skin_width, c)) continue;
        const int64_t min_x = std::min({c[0].x, c[1].x, c[2].x});
        const int64_t max_x = std::max({c[0].x, c[1].x, c[2].x});
        if (x < min_x || x > max_x) continue;

        // P top, Q middle, R bottom; corners on one row keep their order.
        Corner p = c[0], q = c[1], r = c[2];
        if (p.y > q.y) std::swap(p, q);
        if (p.y > r.y) std::swap(p, r);
        if (q.y > r.y) std::swap(q, r);
        if (y < p.y || y > r.y) continue;

        const bool from_top = y < q.y;
        const Corner& apex = from_top ? p : r;
        const Corner& other = from_top ? r : p;
        const int64_t to_q = from_top ? q.y - p.y + 1 : q.y - r.y - 1;
        const int64_t to_other = from_top ? r.y - p.y + 1 : p.y - r.y - 1;
        const int64_t f_q = ((y - apex.y) * 65536) / to_q;
        const int64_t f_o = ((y - apex.y) * 65536) / to_other;

        const int64_t x_q = apex.x + rounded(f_q, q.x - apex.x);
        const int64_t x_o = apex.x + rounded(f_o, other.x - apex.x);
        if (x < std::min(x_q, x_o) || x > std::max(x_q, x_o)) continue;
        const int64_t span = x_q >= x_o ? x_q - x_o + 1 : x_q - x_o - 1;
        const int64_t h = ((x - x_o) * 65536) / span;

        const int64_t s_q = apex.s + rounded(f_q, q.s - apex.s);
        const int64_t s_o = apex.s + rounded(f_o, other.s - apex.s);
        const int64_t t_q = apex.t + rounded(f_q, q.t - apex.t);
        const int64_t t_o = apex.t + rounded(f_o, other.t - apex.t);
        picked->s = limited(s_o + rounded(h, s_q - s_o));
        picked->t = limited(t_o + rounded(h, t_q - t_o));
        picked->triangle = triangle;
        return true;
    }
    return false;
}
