// The painter's-order drawing of a model's triangles exactly as the renderer
// first did it: every triangle from the farthest to the nearest, filled by
// one of the five scanline fillers, then outlined and marked, each write
// landing over what was there. The identity tests hold the renderer's own
// drawing to this one pixel for pixel, whatever it does to go faster; keep
// it as it is.
#pragma once
#include <climits>
#include <cstdint>

#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/model.h"
#include "render/lighting.h"
#include "render/pane.h"

namespace reference_drawing {

inline int32_t saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

inline bool valid_vertex(const Model* model, int32_t v) { return v >= 0 && v < model->header.num_verts; }

inline bool valid_triangle(const Model* model, int32_t t) {
    if (t < 0 || t >= model->header.num_tris) return false;
    const Triangle& tri = model->triangles[t];
    return valid_vertex(model, tri.vertices[0]) && valid_vertex(model, tri.vertices[1]) &&
           valid_vertex(model, tri.vertices[2]);
}

inline void sort_order(TriangleOrderEntry* e, int32_t lo, int32_t hi) {
    while (lo < hi) {
        const int32_t pivot = e[(lo + hi) / 2].depth_key;
        int32_t i = lo, j = hi;
        do {
            while (e[i].depth_key > pivot) ++i;
            while (e[j].depth_key < pivot) --j;
            if (i <= j) {
                const TriangleOrderEntry t = e[i];
                e[i] = e[j];
                e[j] = t;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) sort_order(e, lo, j);
            lo = i;
        } else {
            if (i < hi) sort_order(e, i, hi);
            hi = j;
        }
    }
}

inline void order_triangles(const Model* model, const ModelVertex* screen_vertices, TriangleOrderEntry* order) {
    const int32_t count = model->header.num_tris;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t t = order[k].triangle;
        if (!valid_triangle(model, t)) {
            order[k].depth_key = INT32_MIN;
            continue;
        }
        const int32_t* v = model->triangles[t].vertices;
        order[k].depth_key = saturate(int64_t(screen_vertices[v[0]].z) + screen_vertices[v[1]].z + screen_vertices[v[2]].z);
    }
    if (count > 1) sort_order(order, 0, count - 1);
}

inline bool triangle_faces_eye(const ModelVertex& c1, const ModelVertex& c2, const ModelVertex& c3) {
    using wide = __int128;
    const wide a = wide(int64_t(c2.x) - c1.x) * (int64_t(c3.y) - c1.y) - wide(int64_t(c2.y) - c1.y) * (int64_t(c3.x) - c1.x);
    return a >= 0;
}

// ---------------------------------------------------------------------------
// The fillers share one edge walker. Working values are 16.16 with one half
// added, so that taking the integer part rounds. Attribute 0 is s, 1 is t;
// specular adds u and v, disco the light L. Along a span s and t step in
// 16.16, while u, v and L step in 8.8 inside 16 bits, as the lighting map
// and the disco rows need only their integer parts.
enum class Light { plain, specular, disco };

template <Light light>
constexpr int attribute_count = light == Light::plain ? 2 : light == Light::specular ? 4 : 3;

struct Corner {
    int32_t y;
    int64_t x;
    int64_t a[4];
};

struct EdgeWalk {
    int64_t x, dx;
    int64_t a[4], da[4];
};

inline int64_t with_half(int64_t value) { return value * 65536 + 32768; }

// Truncating division. The working values are 64-bit so that no coordinate
// can overflow, but nearly always fit in 32 bits, where the division is
// several times cheaper; the quotient is the same either way.
inline int64_t divide(int64_t a, int64_t b) {
    if (a == int32_t(a) && b == int32_t(b) && b != -1) return int32_t(a) / int32_t(b);
    return a / b;
}

template <int n>
void set_gradients(EdgeWalk* edge, const Corner& from, const Corner& to, int64_t rows) {
    edge->dx = rows > 0 ? divide(to.x - from.x, rows) : 0;
    for (int k = 0; k < n; ++k) edge->da[k] = rows > 0 ? divide(to.a[k] - from.a[k], rows) : 0;
}

template <int n>
void start_at(EdgeWalk* edge, const Corner& c) {
    edge->x = c.x;
    for (int k = 0; k < n; ++k) edge->a[k] = c.a[k];
}

template <int n>
void take_gradients(EdgeWalk* edge, const EdgeWalk& from) {
    edge->dx = from.dx;
    for (int k = 0; k < n; ++k) edge->da[k] = from.da[k];
}

template <int n>
void advance(EdgeWalk* edge, int64_t rows) {
    edge->x += edge->dx * rows;
    for (int k = 0; k < n; ++k) edge->a[k] += edge->da[k] * rows;
}

// What every pixel needs besides the walk.
struct FillTables {
    const uint8_t* skin;
    int64_t skin_width, skin_height;
    const uint8_t* colour_map;
    const uint8_t* blend_map;
    const uint8_t* light_map;
};

inline uint8_t texel_at(const FillTables& f, int64_t s, int64_t t) {
    int64_t column = s >> 16, row = t >> 16;
    if (column < 0) column = 0;
    if (column >= f.skin_width) column = f.skin_width - 1;
    if (row < 0) row = 0;
    if (row >= f.skin_height) row = f.skin_height - 1;
    return f.skin[row * f.skin_width + column];
}

// The pixel loop. `Clamp` is off when the span's skin coordinates are known
// to stay inside the skin (they move linearly, so both ends inside means
// every pixel inside), which saves the four limits per pixel.
template <Light light, bool translucent, bool clamp>
void span_pixels(const FillTables& f, uint8_t* p, int32_t step, int64_t count, int64_t s, int64_t t, int64_t ds,
                 int64_t dt, uint16_t u, uint16_t v, uint16_t du, uint16_t dv) {
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t texel = clamp ? texel_at(f, s, t) : f.skin[(t >> 16) * f.skin_width + (s >> 16)];
        if constexpr (light == Light::plain) {
            *p = translucent ? f.blend_map[uint32_t(*p) * 256 + texel] : texel;
        } else if constexpr (light == Light::specular) {
            const uint8_t level = f.light_map[uint32_t(v >> 8) * 256 + (u >> 8)];
            const uint8_t colour = f.colour_map[uint32_t(level) * 256 + texel];
            *p = translucent ? f.blend_map[uint32_t(colour) * 256 + *p] : colour;
            v = uint16_t(v + dv);
        } else {
            const uint32_t row = (u >> 10) & 63;
            *p = f.colour_map[row * 256 + texel];
        }
        u = uint16_t(u + du);
        s += ds;
        t += dt;
        p += step;
    }
}

template <Light light, bool translucent>
void draw_span(const FillTables& f, uint8_t* p, int32_t step, int64_t count, int64_t s, int64_t t, int64_t ds,
               int64_t dt, uint16_t u, uint16_t v, uint16_t du, uint16_t dv) {
    const int64_t s_last = s + ds * (count - 1), t_last = t + dt * (count - 1);
    const int64_t s_limit = f.skin_width << 16, t_limit = f.skin_height << 16;
    const bool inside = s >= 0 && s_last >= 0 && s < s_limit && s_last < s_limit && t >= 0 && t_last >= 0 &&
                        t < t_limit && t_last < t_limit;
    if (inside) span_pixels<light, translucent, false>(f, p, step, count, s, t, ds, dt, u, v, du, dv);
    else span_pixels<light, translucent, true>(f, p, step, count, s, t, ds, dt, u, v, du, dv);
}

template <Light light, bool translucent>
void fill_triangle(const Model* model, const ModelVertex* sv, int32_t triangle) {
    constexpr int n = attribute_count<light>;
    const DrawContext& dc = draw_context;
    if (dc.clip_is_empty || !dc.target_pixels || !sv || !valid_triangle(model, triangle)) return;
    const Image* skin = model->shown_skin;
    if (!skin || skin->width == 0 || skin->height == 0) return;
    FillTables f{skin->pixels, skin->width, skin->height, colormap, blendmap, lighting_map};
    if (light != Light::plain && !f.colour_map) return;
    if (light == Light::specular && !f.light_map) return;
    if (translucent && !f.blend_map) return;

    const Triangle& tri = model->triangles[triangle];
    const ModelVertex* c[3] = {&sv[tri.vertices[0]], &sv[tri.vertices[1]], &sv[tri.vertices[2]]};

    // Back faces. Translucent triangles show their back faces when asked to.
    if (!translucent || !notransculling)
        if (!reference_drawing::triangle_faces_eye(*c[0], *c[1], *c[2])) return;
    // A corner at or behind the eye has no screen position.
    if (c[0]->z <= 0 || c[1]->z <= 0 || c[2]->z <= 0) return;

    // Made first so that they sort with their corners: a back-facing
    // triangle's seam corners take s from the right half of the skin.
    Corner k[3];
    const int64_t seam_shift = skin->width / 2;
    for (int i = 0; i < 3; ++i) {
        const ModelVertex& v = *c[i];
        k[i].y = v.y;
        k[i].x = with_half(v.x);
        int64_t s = v.s;
        if (v.on_seam && tri.faces_front == 0) s += seam_shift;
        k[i].a[0] = with_half(s);
        k[i].a[1] = with_half(v.t);
        if constexpr (light == Light::specular) {
            k[i].a[2] = with_half(v.nx);
            k[i].a[3] = with_half(v.ny);
        } else if constexpr (light == Light::disco) {
            k[i].a[2] = with_half(disco_table[uint32_t(v.ny & 255) * 256 + uint32_t(v.nx & 255)]);
        }
    }

    // Top, middle, bottom; equal y keeps the corner order.
    const Corner* top = &k[0];
    const Corner* mid = &k[1];
    const Corner* bot = &k[2];
    auto swap = [](const Corner*& a, const Corner*& b) {
        const Corner* t = a;
        a = b;
        b = t;
    };
    if (top->y > mid->y) swap(top, mid);
    if (top->y > bot->y) swap(top, bot);
    if (mid->y > bot->y) swap(mid, bot);

    // Wholly outside the clip.
    const Rect& clip = dc.clip;
    const int32_t min_x = c[0]->x < c[1]->x ? (c[0]->x < c[2]->x ? c[0]->x : c[2]->x) : (c[1]->x < c[2]->x ? c[1]->x : c[2]->x);
    const int32_t max_x = c[0]->x > c[1]->x ? (c[0]->x > c[2]->x ? c[0]->x : c[2]->x) : (c[1]->x > c[2]->x ? c[1]->x : c[2]->x);
    if (bot->y < clip.y1 || top->y > clip.y2 || min_x > clip.x2 || max_x < clip.x1) return;

    // Per-row gradients of the long edge (top to bottom), the lower edge
    // (middle to bottom) and the upper edge (top to middle).
    const int64_t rows_long = int64_t(bot->y) - top->y;
    const int64_t rows_lower = int64_t(bot->y) - mid->y;
    int64_t rows_upper = int64_t(mid->y) - top->y;
    EdgeWalk long_edge, short_edge, lower;
    start_at<n>(&long_edge, *top);
    set_gradients<n>(&long_edge, *top, *bot, rows_long);
    set_gradients<n>(&lower, *mid, *bot, rows_lower);
    if (rows_upper == 0) {
        start_at<n>(&short_edge, *mid);
        take_gradients<n>(&short_edge, lower);
    } else {
        start_at<n>(&short_edge, *top);
        set_gradients<n>(&short_edge, *top, *mid, rows_upper);
    }

    // Both end rows are drawn; rows above the clip are stepped over.
    // A short edge clipped past the middle corner goes on from where the
    // upper edge's steps reach, not from the corner itself, exactly as the
    // unclipped walk does: clipping never changes a pixel.
    int64_t rows = rows_long + 1;
    int64_t y = top->y;
    if (y < clip.y1) {
        const int64_t skip = clip.y1 - y;
        const int64_t upper_rows = rows_upper;
        rows -= skip;
        rows_upper -= skip;
        if (rows_upper <= 0) {
            if (upper_rows > 0) advance<n>(&short_edge, upper_rows);
            take_gradients<n>(&short_edge, lower);
            advance<n>(&short_edge, -rows_upper);
        } else {
            advance<n>(&short_edge, skip);
        }
        advance<n>(&long_edge, skip);
        y = clip.y1;
    }

    // The spans.
    const int64_t stride = dc.target_width;
    for (; rows > 0 && y <= clip.y2; --rows, ++y) {
        const int64_t xl = long_edge.x >> 16;
        const int64_t xs = short_edge.x >> 16;
        const int64_t width = xs >= xl ? xs - xl : xl - xs;
        const int32_t step = xs >= xl ? 1 : -1;
        int64_t count = width + 1;
        int64_t grad[4] = {0, 0, 0, 0};
        if (width > 0)
            for (int a = 0; a < n; ++a) grad[a] = divide(short_edge.a[a] - long_edge.a[a], width);

        if (xs > clip.x2) count -= xs - clip.x2;
        if (xs < clip.x1) count -= clip.x1 - xs;
        int64_t start = xl, skip = 0;
        if (xl > clip.x2) {
            start = clip.x2;
            skip = xl - clip.x2;
        } else if (xl < clip.x1) {
            start = clip.x1;
            skip = clip.x1 - xl;
        }
        count -= skip;
        if (count > 0) {
            const int64_t s = long_edge.a[0] + grad[0] * skip;
            const int64_t t = long_edge.a[1] + grad[1] * skip;
            uint16_t u = 0, v = 0, du = 0, dv = 0;
            if constexpr (n > 2) {
                du = uint16_t(grad[2] >> 8);
                u = uint16_t((long_edge.a[2] >> 8) + int64_t(du) * skip);
            }
            if constexpr (n > 3) {
                dv = uint16_t(grad[3] >> 8);
                v = uint16_t((long_edge.a[3] >> 8) + int64_t(dv) * skip);
            }
            uint8_t* p = dc.target_pixels + y * stride + start;
            draw_span<light, translucent>(f, p, step, count, s, t, grad[0], grad[1], u, v, du, dv);
        }

        advance<n>(&long_edge, 1);
        advance<n>(&short_edge, 1);
        if (--rows_upper == 0) take_gradients<n>(&short_edge, lower);
    }
}

inline void fill_plain(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_triangle<Light::plain, false>(model, sv, triangle);
}
inline void fill_plain_translucent(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_triangle<Light::plain, true>(model, sv, triangle);
}
inline void fill_specular(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_triangle<Light::specular, false>(model, sv, triangle);
}
inline void fill_specular_translucent(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_triangle<Light::specular, true>(model, sv, triangle);
}
inline void fill_disco(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_triangle<Light::disco, false>(model, sv, triangle);
}

using TriangleFiller = void (*)(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);

inline TriangleFiller filler_for(uint8_t lighting_mode, uint8_t translucent) {
    if (lighting_mode == lighting_specular) return translucent ? fill_specular_translucent : fill_specular;
    if (lighting_mode == lighting_disco) return fill_disco;
    return translucent ? fill_plain_translucent : fill_plain;
}

inline uint8_t byte_of(const uint8_t* table, int32_t v) { return table ? table[v] : 0; }

inline int32_t edge_end_code(const Model* model, int32_t v) {
    if (!byte_of(model->vertex_in_scope, v)) return 4;
    const int32_t object = model->vertex_object ? model->vertex_object[v] : 0;
    return (byte_of(model->vertex_flags, v) & 3) + (object != model->current_object ? 8 : 0);
}

inline uint8_t edge_colour(const Model* model, int32_t p, int32_t q) {
    const int32_t ep = edge_end_code(model, p);
    const int32_t m = byte_of(model->vertex_in_scope, q) ? ep & edge_end_code(model, q) : ep | 4;
    uint8_t colour = 10;
    if (m == 1) colour = 252;
    if (m & 2) colour = 243;
    if (m & 4) colour = 4;
    if (m & 8) colour = (m & 2) ? 128 : 132;
    return colour;
}

inline uint8_t marker_colour(uint8_t flags) {
    flags &= 3;
    uint32_t colour = (flags & 2) ? 242 : 251;
    if (flags & 1) colour += 1;
    return uint8_t(colour + flags);
}

inline int32_t marker_size(int32_t depth) { return depth > 0 ? 33554432 / depth : 0; }

inline void draw_triangles(const Model* model, const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                    uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode) {
    const ModelVertex* sv = model->draw_vertices;
    if (!sv || !order) return;
    const TriangleFiller filler = filler_for(lighting_mode, translucent);
    for (int32_t k = 0; k < model->header.num_tris; ++k) {
        const int32_t triangle = order[k].triangle;
        if (!valid_triangle(model, triangle)) continue;
        const int32_t* v = model->triangles[triangle].vertices;
        if (show_solid) filler(model, sv, triangle);
        if (show_wireframe && sv[v[0]].z > 0 && sv[v[1]].z > 0 && sv[v[2]].z > 0) {
            draw_line(sv[v[2]].x, sv[v[2]].y, sv[v[0]].x, sv[v[0]].y, reference_drawing::edge_colour(model, v[2], v[0]));
            draw_line(sv[v[0]].x, sv[v[0]].y, sv[v[1]].x, sv[v[1]].y, reference_drawing::edge_colour(model, v[0], v[1]));
            draw_line(sv[v[1]].x, sv[v[1]].y, sv[v[2]].x, sv[v[2]].y, reference_drawing::edge_colour(model, v[1], v[2]));
        }
        if (show_vertex_markers) {
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t i = v[corner];
                if (!byte_of(model->vertex_in_scope, i) || !model->vertex_object) continue;
                if (model->vertex_object[i] != model->current_object || sv[i].z <= 0) continue;
                const int64_t size = marker_size(sv[i].z);
                const int64_t x1 = int64_t(sv[i].x) - size / 2, y1 = int64_t(sv[i].y) - size / 2;
                fill_rect(saturate(x1), saturate(y1), saturate(x1 + size), saturate(y1 + size),
                          marker_colour(byte_of(model->vertex_flags, i)));
            }
        }
    }
}

// draw_pane's drawing step: the pane cleared to colour 0 inside the clip
// narrowed to it, then every triangle of its order. The clip is as it was
// afterwards.
inline void draw_pane_contents(PaneView* pane) {
    DrawContext& dc = draw_context;
    const Rect saved = dc.clip;
    const uint8_t saved_empty = dc.clip_is_empty;
    const Rect r = pane->rect;
    Rect c = dc.clip;
    if (r.x1 > c.x1) c.x1 = r.x1;
    if (r.y1 > c.y1) c.y1 = r.y1;
    if (r.x2 < c.x2) c.x2 = r.x2;
    if (r.y2 < c.y2) c.y2 = r.y2;
    if (c.x1 > c.x2 || c.y1 > c.y2) dc.clip_is_empty = 1;
    else dc.clip = c;
    fill_rect(r.x1, r.y1, r.x2, r.y2, pane_background_colour);
    if (Model* model = pane->model; model && pane->screen_vertices && pane->triangle_order) {
        model->draw_vertices = pane->screen_vertices;
        reference_drawing::draw_triangles(model, pane->triangle_order, pane->show_solid, pane->show_wireframe, pane->show_vertex_markers,
                       pane->translucent, pane->lighting_mode);
    }
    dc.clip = saved;
    dc.clip_is_empty = saved_empty;
}

} // namespace reference_drawing
