// Triangle order, the scanline fillers and the overlays.
#include "render/rasterizer.h"

#include <climits>
#include <cstddef>
#include <vector>

#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/line_walk.h"
#include "render/lighting.h"
#include "render/lighting_modes.h"
#include "render/pane.h"
#include "render/worker_pool.h"

namespace {

int32_t saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool valid_vertex(const Model* model, int32_t v) { return v >= 0 && v < model->header.num_verts; }

bool valid_triangle(const Model* model, int32_t t) {
    if (t < 0 || t >= model->header.num_tris) return false;
    const Triangle& tri = model->triangles[t];
    return valid_vertex(model, tri.vertices[0]) && valid_vertex(model, tri.vertices[1]) &&
           valid_vertex(model, tri.vertices[2]);
}

// ---------------------------------------------------------------------------
// The quicksort of the triangle order, largest key first. The two halves it
// leaves are disjoint, so which is sorted first does not change the result;
// sorting the smaller one by recursion and the larger one in the loop keeps
// the stack shallow for any key pattern.
void sort_order(TriangleOrderEntry* e, int32_t lo, int32_t hi) {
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

} // namespace

void order_triangles(const Model* model, const ModelVertex* screen_vertices, TriangleOrderEntry* order) {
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

// Corners that project to the ends of the 32-bit range (a vertex just in
// front of the eye) differ by up to 2^32 each way, so the products need more
// than 64 bits.
bool triangle_faces_eye(const ModelVertex& c1, const ModelVertex& c2, const ModelVertex& c3) {
    using wide = __int128;
    const wide a = wide(int64_t(c2.x) - c1.x) * (int64_t(c3.y) - c1.y) - wide(int64_t(c2.y) - c1.y) * (int64_t(c3.x) - c1.x);
    return a >= 0;
}

// ---------------------------------------------------------------------------
// Where a drawing goes: the target's pixels, its row length and the clip,
// taken from the drawing context once per call.
namespace {

// A drawing may be shared out in bands of rows: `clip` is the part this
// drawing writes, `lines` the clip the edges are cut against, so that an
// edge is the same line in every band (cutting a line moves its pixels).
struct Canvas {
    uint8_t* pixels;
    int64_t stride;
    Rect clip;
    Rect lines;
};

bool current_canvas(Canvas* canvas) {
    const DrawContext& dc = draw_context;
    if (dc.clip_is_empty || !dc.target_pixels) return false;
    target_changed(dc.clip.x1, dc.clip.y1, dc.clip.x2, dc.clip.y2);
    *canvas = {dc.target_pixels, dc.target_width, dc.clip, dc.clip};
    return true;
}

// ---------------------------------------------------------------------------
// Opaque drawing walks the order front to back: each pixel's final value is
// that of its last writer in the order, so the nearest writer can be drawn
// first and everything behind it skipped. Coverage remembers which pixels
// of the clip are written already, one bit each, 64 to a word.

// Pixels first to last (inclusive) of row y, for a filler to draw.
struct Stretch {
    int32_t y, first, last;
};

// The words are kept column by column (all rows of the clip's first 64
// columns, then the next 64, ...), so that the rows of a triangle, walked
// one after another, mostly share cache lines.
class Coverage {
public:
    explicit Coverage(const Rect& clip)
        : x0_(clip.x1), y0_(clip.y1), rows_(int64_t(clip.y2) - clip.y1 + 1),
          bits_(size_t(rows_ * ((int64_t(clip.x2) - clip.x1 + 64) / 64)), 0) {}

    // The first word of row y; the row's next word is `rows()` further on.
    uint64_t* row(int64_t y) { return bits_.data() + (y - y0_); }
    int64_t rows() const { return rows_; }

    // Marks the pixels a to b (inclusive, inside the clip) of a row as
    // written, and stores each stretch of them that was not written before
    // at `out`, left to right: at most (b - a) / 2 + 1 of them. Returns the
    // end of what it stored.
    Stretch* take(uint64_t* row, int64_t a, int64_t b, int32_t y, Stretch* out) const {
        const int64_t ra = a - x0_, rb = b - x0_;
        const int64_t first_word = ra >> 6, last_word = rb >> 6;
        if (first_word == last_word) {
            uint64_t& word = row[first_word * rows_];
            const uint64_t mask = (~uint64_t(0) << (ra & 63)) & (~uint64_t(0) >> (63 - (rb & 63)));
            uint64_t free = mask & ~word;
            if (!free) return out;
            word |= mask;
            if (free == mask) {
                *out++ = {y, int32_t(a), int32_t(b)};
                return out;
            }
            const int64_t base = (first_word << 6) + x0_;
            while (free) {
                // Adding the lowest set bit carries through the lowest
                // stretch of ones into the bit after it.
                const int lo = __builtin_ctzll(free);
                const uint64_t after = free + (free & (0 - free));
                const int hi = after ? __builtin_ctzll(after) : 64;
                *out++ = {y, int32_t(base + lo), int32_t(base + hi - 1)};
                free &= after;
            }
            return out;
        }
        // A stretch reaching the end of one word goes on into the next.
        bool open = false;
        for (int64_t w = first_word; w <= last_word; ++w) {
            uint64_t& word = row[w * rows_];
            uint64_t mask = ~uint64_t(0);
            if (w == first_word) mask &= ~uint64_t(0) << (ra & 63);
            if (w == last_word) mask &= ~uint64_t(0) >> (63 - (rb & 63));
            uint64_t free = mask & ~word;
            word |= mask;
            const int64_t base = (w << 6) + x0_;
            if (open && !(free & 1)) open = false;
            while (free) {
                const int lo = __builtin_ctzll(free);
                const uint64_t after = free + (free & (0 - free));
                const int hi = after ? __builtin_ctzll(after) : 64;
                if (open && lo == 0) out[-1].last = int32_t(base + hi - 1);
                else *out++ = {y, int32_t(base + lo), int32_t(base + hi - 1)};
                open = hi == 64;
                free &= after;
            }
        }
        return out;
    }

    // The same for any number of pixels, handing each stretch to run(first,
    // last).
    template <class Run>
    void claim(int64_t y, int64_t a, int64_t b, Run&& run) {
        uint64_t* r = row(y);
        Stretch found[64];
        for (int64_t from = a; from <= b; from += 64) {
            const int64_t to = from + 63 < b ? from + 63 : b;
            Stretch* end = take(r, from, to, int32_t(y), found);
            for (Stretch* s = found; s != end; ++s) run(s->first, s->last);
        }
    }

    // Marks one pixel; true when it was not written before.
    bool claim_pixel(int64_t x, int64_t y) {
        const int64_t rx = x - x0_;
        uint64_t& word = bits_[size_t((rx >> 6) * rows_ + (y - y0_))];
        const uint64_t bit = uint64_t(1) << (rx & 63);
        if (word & bit) return false;
        word |= bit;
        return true;
    }

private:
    int64_t x0_, y0_, rows_;
    std::vector<uint64_t> bits_;
};

// Room for the stretches of one pass over a triangle's rows: the walk stops
// and has what it found drawn whenever a further row might not fit.
struct StretchBuffer {
    std::vector<Stretch> storage;
    int64_t row_worst; // the most stretches one row of the clip can give

    StretchBuffer(const Rect& clip, bool masked)
        : row_worst(masked ? (int64_t(clip.x2) - clip.x1) / 2 + 1 : 1) {
        storage.resize(size_t(row_worst * 2 + 254));
    }
};

// ---------------------------------------------------------------------------
// The fillers share one edge walker. Working values are 16.16 with one half
// added, so that taking the integer part rounds. Attribute 0 is s, 1 is t;
// specular adds u and v, disco the light L. Along a span s and t step in
// 16.16, while u, v and L step in 8.8 inside 16 bits, as the lighting map
// and the disco rows need only their integer parts.
//
// A pixel's attributes are those of the span's start on the long edge plus
// its distance from there times the per-pixel gradient, in exact integer
// arithmetic (u, v and L modulo 2^16): however a span is cut into stretches
// and whichever way a stretch is stepped, every pixel gets the value the
// plain walk from the long edge gives it. Stretches are drawn left to right.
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

int64_t with_half(int64_t value) { return value * 65536 + 32768; }

// Truncating division. The working values are 64-bit so that no coordinate
// can overflow, but nearly always fit in 32 bits, where the division is
// several times cheaper; the quotient is the same either way.
inline int64_t divide(int64_t a, int64_t b) {
    if (a == int32_t(a) && b == int32_t(b) && b != -1) return int32_t(a) / int32_t(b);
    return a / b;
}

// The same for a span: the divisor is a signed width other than 0.
inline int64_t divide_span(int64_t a, int64_t width) {
    if (a > INT32_MIN && a <= INT32_MAX && width >= INT32_MIN && width <= INT32_MAX) return int32_t(a) / int32_t(width);
    return a / width;
}

// What every pixel needs besides the walk.
struct FillTables {
    const uint8_t* skin;
    int64_t skin_width, skin_height;
    const uint8_t* colour_map;
    const uint8_t* blend_map;
    const uint8_t* light_map;
    // Skin coordinates inside the skin fit in 31 bits.
    bool narrow;
};

bool fill_tables(const Model* model, Light light, bool translucent, FillTables* f) {
    const Image* skin = model->shown_skin;
    if (!skin || skin->width == 0 || skin->height == 0) return false;
    *f = {skin->pixels, skin->width, skin->height, colormap, blendmap, lighting_map,
          skin->width < 32768 && skin->height < 32768};
    if (light != Light::plain && !f->colour_map) return false;
    if (light == Light::specular && !f->light_map) return false;
    if (translucent && !f->blend_map) return false;
    return true;
}

inline uint8_t texel_at(const FillTables& f, int64_t s, int64_t t) {
    int64_t column = s >> 16, row = t >> 16;
    if (column < 0) column = 0;
    if (column >= f.skin_width) column = f.skin_width - 1;
    if (row < 0) row = 0;
    if (row >= f.skin_height) row = f.skin_height - 1;
    return f.skin[row * f.skin_width + column];
}

// The pixel loops, left to right. The narrow one runs when the stretch's
// skin coordinates stay inside the skin: s and t then fit in 31 bits and
// need no limits, and travel together in one 64-bit word (t in the high
// half, s in the low one: as t 2^32 + s moves linearly, its halves stay
// exact while s stays in range). u and v travel in the two halves of
// another word; only the low 16 bits of each are ever read, and a stretch
// shorter than 65536 pixels never carries u into v.
template <Light light, bool translucent>
inline void pixels_narrow(const FillTables& f, uint8_t* p, int64_t count, int64_t s, int64_t t, int64_t ds,
                          int64_t dt, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    const uint8_t* const skin = f.skin;
    const uint32_t skin_width = uint32_t(f.skin_width);
    const uint8_t* const colours = f.colour_map;
    const uint8_t* const blend = f.blend_map;
    const uint8_t* const levels = f.light_map;
    uint64_t st = (uint64_t(t) << 32) + uint64_t(s);
    const uint64_t dst = (uint64_t(dt) << 32) + uint64_t(ds);
    uint64_t uv = (uint64_t(v & 0xFFFF) << 32) | (u & 0xFFFF);
    const uint64_t duv = (uint64_t(dv & 0xFFFF) << 32) | (du & 0xFFFF);
    uint8_t* const end = p + count;
    for (; p != end; ++p) {
        const uint8_t texel = skin[uint32_t(st >> 48) * skin_width + (uint32_t(st) >> 16)];
        if constexpr (light == Light::plain) {
            *p = translucent ? blend[uint32_t(*p) * 256 + texel] : texel;
        } else if constexpr (light == Light::specular) {
            const uint8_t level = levels[(uint32_t(uv >> 32) & 0xFF00) | (uint32_t(uv >> 8) & 0xFF)];
            const uint8_t colour = colours[uint32_t(level) * 256 + texel];
            *p = translucent ? blend[uint32_t(colour) * 256 + *p] : colour;
        } else {
            *p = colours[((uint32_t(uv) >> 10) & 63) * 256 + texel];
        }
        st += dst;
        uv += duv;
    }
}

template <Light light, bool translucent>
void pixels_clamped(const FillTables& f, uint8_t* p, int64_t count, int64_t s, int64_t t, int64_t ds, int64_t dt,
                    uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    for (int64_t i = 0; i < count; ++i, ++p) {
        const uint8_t texel = texel_at(f, s, t);
        if constexpr (light == Light::plain) {
            *p = translucent ? f.blend_map[uint32_t(*p) * 256 + texel] : texel;
        } else if constexpr (light == Light::specular) {
            const uint8_t level = f.light_map[(v & 0xFF00) | ((u >> 8) & 0xFF)];
            const uint8_t colour = f.colour_map[uint32_t(level) * 256 + texel];
            *p = translucent ? f.blend_map[uint32_t(colour) * 256 + *p] : colour;
            v += dv;
        } else {
            *p = f.colour_map[((u >> 10) & 63) * 256 + texel];
        }
        u += du;
        s += ds;
        t += dt;
    }
}

// A stretch whose skin coordinates may leave the skin: narrow when both
// ends are inside after all (they move linearly, so then every pixel is;
// with two pixels or more a step between two inside values is below 2^31,
// with one it is never taken).
template <Light light, bool translucent>
void draw_stretch_checked(const FillTables& f, uint8_t* p, int64_t count, int64_t s, int64_t t, int64_t ds,
                          int64_t dt, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    const int64_t s_last = s + ds * (count - 1), t_last = t + dt * (count - 1);
    const int64_t s_limit = f.skin_width << 16, t_limit = f.skin_height << 16;
    const bool inside = s >= 0 && s_last >= 0 && s < s_limit && s_last < s_limit && t >= 0 && t_last >= 0 &&
                        t < t_limit && t_last < t_limit;
    if (f.narrow && inside && count < 65536)
        pixels_narrow<light, translucent>(f, p, count, s, t, ds, dt, u, v, du, dv);
    else pixels_clamped<light, translucent>(f, p, count, s, t, ds, dt, u, v, du, dv);
}

// What a filler does with a stretch: draw it, or hand it to an observer.
// `inside` says that every skin coordinate of the triangle is known to lie
// inside the skin.
template <Light light, bool translucent>
struct PixelWriter {
    const FillTables& tables;
    const Canvas& canvas;
    void stretch(bool inside, int64_t y, int64_t x, int64_t count, int64_t s, int64_t t, int64_t ds, int64_t dt,
                 uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        uint8_t* p = canvas.pixels + y * canvas.stride + x;
        // Blending reads the target: the row below, most likely the next
        // to be drawn, is asked for early.
        if constexpr (translucent) __builtin_prefetch(p + canvas.stride, 1, 3);
        if (inside) pixels_narrow<light, translucent>(tables, p, count, s, t, ds, dt, u, v, du, dv);
        else draw_stretch_checked<light, translucent>(tables, p, count, s, t, ds, dt, u, v, du, dv);
    }
};

struct StretchRecorder {
    SpanObserver observer;
    void* context;
    void stretch(bool, int64_t y, int64_t x, int64_t count, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t u,
                 uint32_t v, uint32_t du, uint32_t dv) {
        observer(context, SpanRun{int32_t(x), int32_t(y), int32_t(count), s, t, ds, dt, u, v, du, dv});
    }
};

// Where the walk over a triangle's rows stands: the next row (counted from
// the triangle's top row) and its y, the last row, both edges' x (16.16)
// and steps; the short edge takes the lower edge's step after row
// lower_from - 1.
struct RowWalk {
    int64_t row, y, last_row;
    int64_t x_long, step_long;
    int64_t x_short, step_short, step_lower, lower_from;
};

// The first pass over a triangle's rows: the span of each row inside the
// clip, from the long edge's x to the short edge's, both included, and with
// a coverage the stretches of it no nearer writer has taken. Only x is
// walked, so that rows with nothing left to draw cost little. Stops early,
// with the walk at the next row, when the buffer might not hold one more
// row; returns the end of what it stored.
template <bool masked>
Stretch* find_stretches(RowWalk* walk, const Rect& clip, const Coverage* coverage, StretchBuffer* buffer) {
    RowWalk w = *walk;
    const int64_t x1 = clip.x1, x2 = clip.x2;
    Stretch* out = buffer->storage.data();
    const Stretch* const limit = out + buffer->storage.size() - buffer->row_worst;
    uint64_t* cover_row = nullptr;
    if constexpr (masked) cover_row = const_cast<Coverage*>(coverage)->row(w.y);
    for (; w.row <= w.last_row && out <= limit; ++w.row, ++w.y) {
        const int64_t xl = w.x_long >> 16;
        const int64_t xs = w.x_short >> 16;
        const int64_t lo = xs < xl ? xs : xl, hi = xs < xl ? xl : xs;
        const int64_t left = lo > x1 ? lo : x1, right = hi < x2 ? hi : x2;
        if (left <= right) {
            if constexpr (masked) out = coverage->take(cover_row, left, right, int32_t(w.y), out);
            else *out++ = {int32_t(w.y), int32_t(left), int32_t(right)};
        }
        if constexpr (masked) ++cover_row;
        w.x_long += w.step_long;
        w.x_short += w.step_short;
        if (w.row + 1 == w.lower_from) w.step_short = w.step_lower;
    }
    *walk = w;
    return out;
}

// One triangle. With a coverage (front-to-back drawing) only the pixels not
// written yet are drawn, and a span none of whose pixels is left costs no
// division.
template <Light light, bool translucent, bool masked, class Output>
void fill_triangle(const Model* model, const ModelVertex* sv, int32_t triangle, const FillTables& f,
                   const Canvas& canvas, Coverage* coverage, StretchBuffer* buffer, Output& out) {
    constexpr int n = attribute_count<light>;
    const Triangle& tri = model->triangles[triangle];
    const ModelVertex* c[3] = {&sv[tri.vertices[0]], &sv[tri.vertices[1]], &sv[tri.vertices[2]]};

    // Back faces. Translucent triangles show their back faces when asked to.
    if (!translucent || !notransculling)
        if (!triangle_faces_eye(*c[0], *c[1], *c[2])) return;
    // A corner at or behind the eye has no screen position.
    if (c[0]->z <= 0 || c[1]->z <= 0 || c[2]->z <= 0) return;

    // Top, middle, bottom; equal y keeps the corner order.
    int top = 0, mid = 1, bot = 2;
    auto swap = [](int& a, int& b) {
        const int t = a;
        a = b;
        b = t;
    };
    if (c[top]->y > c[mid]->y) swap(top, mid);
    if (c[top]->y > c[bot]->y) swap(top, bot);
    if (c[mid]->y > c[bot]->y) swap(mid, bot);

    // Wholly outside the clip.
    const Rect& clip = canvas.clip;
    const int32_t min_x = c[0]->x < c[1]->x ? (c[0]->x < c[2]->x ? c[0]->x : c[2]->x) : (c[1]->x < c[2]->x ? c[1]->x : c[2]->x);
    const int32_t max_x = c[0]->x > c[1]->x ? (c[0]->x > c[2]->x ? c[0]->x : c[2]->x) : (c[1]->x > c[2]->x ? c[1]->x : c[2]->x);
    if (c[bot]->y < clip.y1 || c[top]->y > clip.y2 || min_x > clip.x2 || max_x < clip.x1) return;

    // Corner positions now; their attributes (with a back-facing
    // triangle's seam corners taking s from the right half of the skin)
    // only once there is something to draw.
    Corner k[3];
    for (int i = 0; i < 3; ++i) {
        k[i].y = c[i]->y;
        k[i].x = with_half(c[i]->x);
    }
    const Corner& ct = k[top];
    const Corner& cm = k[mid];
    const Corner& cb = k[bot];

    // Per-row gradients of the long edge (top to bottom), the lower edge
    // (middle to bottom) and the upper edge (top to middle). Stepping an
    // edge r rows adds r times its gradient, so every value the walk
    // reaches is a start plus a multiple of a gradient: row r of the
    // triangle (counted from its top row) has the long edge at top + r g,
    // and the short edge on the upper edge (top + r g) above the middle
    // corner's row and on the lower edge below it, the lower edge starting
    // where the upper edge's steps end rather than at the middle corner
    // itself. Clipping skips rows without changing a value.
    const int64_t rows_long = int64_t(cb.y) - ct.y;
    const int64_t rows_lower = int64_t(cb.y) - cm.y;
    const int64_t rows_upper = int64_t(cm.y) - ct.y;
    EdgeWalk long_edge, upper, lower;
    long_edge.x = ct.x;
    long_edge.dx = rows_long > 0 ? divide(cb.x - ct.x, rows_long) : 0;
    lower.dx = rows_lower > 0 ? divide(cb.x - cm.x, rows_lower) : 0;
    if (rows_upper == 0) {
        lower.x = cm.x;
        upper.x = lower.x;
        upper.dx = lower.dx;
    } else {
        upper.x = ct.x;
        upper.dx = divide(cm.x - ct.x, rows_upper);
        lower.x = upper.x + upper.dx * rows_upper;
    }

    // Every skin coordinate of the triangle lies between those of its
    // corners, give or take less than one unit per row of the upper edge
    // (from the lower edge's start): with the corners' texels inside the
    // skin and fewer than 32768 rows, no pixel can leave it.
    bool inside = false;
    auto edge_attributes = [&]() {
        for (int i = 0; i < 3; ++i) {
            const ModelVertex& v = *c[i];
            k[i].a[0] = with_half(corner_skin_s(tri, v.s, v.on_seam, f.skin_width));
            k[i].a[1] = with_half(v.t);
            if constexpr (light == Light::specular) {
                k[i].a[2] = with_half(v.nx);
                k[i].a[3] = with_half(v.ny);
            } else if constexpr (light == Light::disco) {
                k[i].a[2] = with_half(disco_table[uint32_t(v.ny & 255) * 256 + uint32_t(v.nx & 255)]);
            }
        }
        for (int i = 0; i < n; ++i) {
            long_edge.a[i] = ct.a[i];
            long_edge.da[i] = rows_long > 0 ? divide(cb.a[i] - ct.a[i], rows_long) : 0;
            lower.da[i] = rows_lower > 0 ? divide(cb.a[i] - cm.a[i], rows_lower) : 0;
            if (rows_upper == 0) {
                lower.a[i] = cm.a[i];
                upper.a[i] = lower.a[i];
                upper.da[i] = lower.da[i];
            } else {
                upper.a[i] = ct.a[i];
                upper.da[i] = divide(cm.a[i] - ct.a[i], rows_upper);
                lower.a[i] = upper.a[i] + upper.da[i] * rows_upper;
            }
        }
        inside = f.narrow && rows_long < 32768 && clip.x2 - int64_t(clip.x1) < 65535;
        for (int i = 0; i < 3 && inside; ++i)
            inside = k[i].a[0] >= 0 && (k[i].a[0] >> 16) < f.skin_width && k[i].a[1] >= 0 &&
                     (k[i].a[1] >> 16) < f.skin_height;
    };

    // Both end rows are drawn. The rows are walked for their
    // stretches first; the attributes of each stretch are worked out
    // afterwards from its row. Pixel x of a span has the long edge's
    // attributes plus the per-pixel gradient times |x - xl|, that is the
    // gradient towards the right times x - xl. Truncating division is
    // symmetric, so dividing by the signed width xs - xl gives that
    // rightward gradient at once; u and v, whose gradients are shifted
    // after the division, are negated after the shift.
    const int64_t top_y = ct.y;
    RowWalk walk;
    walk.row = top_y < clip.y1 ? clip.y1 - top_y : 0;
    walk.y = top_y + walk.row;
    walk.last_row = rows_long < int64_t(clip.y2) - top_y ? rows_long : int64_t(clip.y2) - top_y;
    walk.x_long = long_edge.x + long_edge.dx * walk.row;
    walk.step_long = long_edge.dx;
    const bool starts_upper = walk.row < rows_upper;
    walk.x_short = starts_upper ? upper.x + upper.dx * walk.row : lower.x + lower.dx * (walk.row - rows_upper);
    walk.step_short = starts_upper ? upper.dx : lower.dx;
    walk.step_lower = lower.dx;
    walk.lower_from = rows_upper;
    // One stretch of row y from the long and short edges' x and attributes.
    auto emit = [&](int64_t y, int64_t first, int64_t last, int64_t xl, int64_t xs, const int64_t* at_long,
                    const int64_t* at_short) {
        int64_t grad[4] = {0, 0, 0, 0};
        const int64_t width = xs - xl;
        uint32_t du = 0, dv = 0;
        if (width != 0) {
            for (int i = 0; i < n; ++i) grad[i] = divide_span(at_short[i] - at_long[i], width);
            const int64_t flip = width >> 63; // -1 leftwards
            if constexpr (n > 2) du = uint16_t(((((grad[2] ^ flip) - flip) >> 8) ^ flip) - flip);
            if constexpr (n > 3) dv = uint16_t(((((grad[3] ^ flip) - flip) >> 8) ^ flip) - flip);
        }
        const int64_t offset = first - xl;
        const int64_t s = at_long[0] + grad[0] * offset;
        const int64_t t = at_long[1] + grad[1] * offset;
        uint32_t u = 0, v = 0;
        if constexpr (n > 2) u = uint32_t((at_long[2] >> 8) + int64_t(du) * offset);
        if constexpr (n > 3) v = uint32_t((at_long[3] >> 8) + int64_t(dv) * offset);
        out.stretch(inside, y, first, last - first + 1, s, t, grad[0], grad[1], u, v, du, dv);
    };

    if constexpr (!masked) {
        // Every span is drawn: one pass, the attributes stepped with x.
        edge_attributes();
        const EdgeWalk* piece = starts_upper ? &upper : &lower;
        const int64_t rs = starts_upper ? walk.row : walk.row - rows_upper;
        int64_t at_long[4], at_short[4];
        for (int i = 0; i < n; ++i) {
            at_long[i] = long_edge.a[i] + long_edge.da[i] * walk.row;
            at_short[i] = piece->a[i] + piece->da[i] * rs;
        }
        int64_t y = walk.y;
        for (int64_t r = walk.row; r <= walk.last_row; ++r, ++y) {
            const int64_t xl = walk.x_long >> 16;
            const int64_t xs = walk.x_short >> 16;
            const int64_t lo = xs < xl ? xs : xl, hi = xs < xl ? xl : xs;
            const int64_t left = lo > clip.x1 ? lo : clip.x1, right = hi < clip.x2 ? hi : clip.x2;
            if (left <= right) emit(y, left, right, xl, xs, at_long, at_short);
            walk.x_long += walk.step_long;
            walk.x_short += walk.step_short;
            for (int i = 0; i < n; ++i) {
                at_long[i] += long_edge.da[i];
                at_short[i] += piece->da[i];
            }
            if (r + 1 == rows_upper) {
                walk.step_short = lower.dx;
                piece = &lower;
            }
        }
    } else {
        bool attributes = false;
        while (walk.row <= walk.last_row) {
            const Stretch* end = find_stretches<masked>(&walk, clip, coverage, buffer);
            if (end != buffer->storage.data() && !attributes) {
                edge_attributes();
                attributes = true;
            }
            for (const Stretch* st = buffer->storage.data(); st != end; ++st) {
                const int64_t r = st->y - top_y;
                const bool on_upper = r < rows_upper;
                const EdgeWalk& piece = on_upper ? upper : lower;
                const int64_t rs = on_upper ? r : r - rows_upper;
                int64_t at_long[4], at_short[4];
                for (int i = 0; i < n; ++i) {
                    at_long[i] = long_edge.a[i] + long_edge.da[i] * r;
                    at_short[i] = piece.a[i] + piece.da[i] * rs;
                }
                emit(st->y, st->first, st->last, (long_edge.x + long_edge.dx * r) >> 16, (piece.x + piece.dx * rs) >> 16,
                     at_long, at_short);
            }
        }
    }
}

// The filler of a lighting mode and translucency, as a choice of templates.
enum class FillKind { plain, plain_translucent, specular, specular_translucent, disco };

FillKind fill_kind(uint8_t lighting_mode, uint8_t translucent) {
    if (lighting_mode == lighting_specular) return translucent ? FillKind::specular_translucent : FillKind::specular;
    if (lighting_mode == lighting_disco) return FillKind::disco;
    return translucent ? FillKind::plain_translucent : FillKind::plain;
}

template <Light light, bool translucent>
void fill_one(const Model* model, const ModelVertex* sv, int32_t triangle) {
    Canvas canvas;
    FillTables f;
    if (!current_canvas(&canvas) || !sv || !valid_triangle(model, triangle) || !fill_tables(model, light, translucent, &f))
        return;
    PixelWriter<light, translucent> out{f, canvas};
    StretchBuffer buffer(canvas.clip, false);
    fill_triangle<light, translucent, false>(model, sv, triangle, f, canvas, nullptr, &buffer, out);
}

} // namespace

void fill_plain(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_one<Light::plain, false>(model, sv, triangle);
}
void fill_plain_translucent(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_one<Light::plain, true>(model, sv, triangle);
}
void fill_specular(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_one<Light::specular, false>(model, sv, triangle);
}
void fill_specular_translucent(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_one<Light::specular, true>(model, sv, triangle);
}
void fill_disco(const Model* model, const ModelVertex* sv, int32_t triangle) {
    fill_one<Light::disco, false>(model, sv, triangle);
}

TriangleFiller filler_for(uint8_t lighting_mode, uint8_t translucent) {
    const LightingMode& mode = lighting_mode_of(lighting_mode);
    return translucent ? mode.fill_translucent : mode.fill;
}

// ---------------------------------------------------------------------------
// Overlays. An edge's colour tells what its two ends are: highlighted 252,
// selected 243, inside a sub-object 132 (128 selected), touching the part
// outside the current object 4, otherwise 10.
namespace {

uint8_t byte_of(const uint8_t* table, int32_t v) { return table ? table[v] : 0; }

int32_t edge_end_code(const Model* model, int32_t v) {
    if (!byte_of(model->vertex_in_scope, v)) return 4;
    const int32_t object = model->vertex_object ? model->vertex_object[v] : 0;
    return (byte_of(model->vertex_flags, v) & 3) + (object != model->current_object ? 8 : 0);
}

} // namespace

uint8_t edge_colour(const Model* model, int32_t p, int32_t q) {
    const int32_t ep = edge_end_code(model, p);
    const int32_t m = byte_of(model->vertex_in_scope, q) ? ep & edge_end_code(model, q) : ep | 4;
    uint8_t colour = 10;
    if (m == 1) colour = 252;
    if (m & 2) colour = 243;
    if (m & 4) colour = 4;
    if (m & 8) colour = (m & 2) ? 128 : 132;
    return colour;
}

uint8_t marker_colour(uint8_t flags) {
    flags &= 3;
    uint32_t colour = (flags & 2) ? 242 : 251;
    if (flags & 1) colour += 1;
    return uint8_t(colour + flags);
}

int32_t marker_size(int32_t depth) { return depth > 0 ? 33554432 / depth : 0; }

namespace {

// The edges and markers draw the pixels draw_line and fill_rect
// (graphics/draw.h) draw, each pixel once; with a coverage only those not
// written yet.
void plot(const Canvas& canvas, Coverage* coverage, int64_t x, int64_t y, uint8_t colour) {
    if (y < canvas.clip.y1 || y > canvas.clip.y2 || x < canvas.clip.x1 || x > canvas.clip.x2) return;
    if (!coverage || coverage->claim_pixel(x, y)) canvas.pixels[y * canvas.stride + x] = colour;
}

void edge_line(const Canvas& canvas, Coverage* coverage, int64_t xa, int64_t ya, int64_t xb, int64_t yb,
               uint8_t colour) {
    walk_line(xa, ya, xb, yb, canvas.lines, [&](int64_t x, int64_t y) { plot(canvas, coverage, x, y, colour); });
}

void marker_rect(const Canvas& canvas, Coverage* coverage, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 uint8_t colour) {
    const Rect& c = canvas.clip;
    if (y1 > c.y2 || x1 > c.x2 || x2 < c.x1 || y2 < c.y1) return;
    if (x1 < c.x1) x1 = c.x1;
    if (y1 < c.y1) y1 = c.y1;
    if (x2 > c.x2) x2 = c.x2;
    if (y2 > c.y2) y2 = c.y2;
    if (x1 > x2 || y1 > y2) return;
    for (int64_t y = y1; y <= y2; ++y) {
        uint8_t* row = canvas.pixels + y * canvas.stride;
        auto fill = [row, colour](int64_t first, int64_t last) {
            for (int64_t x = first; x <= last; ++x) row[x] = colour;
        };
        if (coverage) coverage->claim(y, x1, x2, fill);
        else fill(x1, x2);
    }
}

// The three edges in drawing order: c3 to c1, c1 to c2, c2 to c3.
constexpr int edge_from[3] = {2, 0, 1};
constexpr int edge_to[3] = {0, 1, 2};

void draw_edge(const Model* model, const ModelVertex* sv, const int32_t* v, int e, const Canvas& canvas,
               Coverage* coverage) {
    const int32_t p = v[edge_from[e]], q = v[edge_to[e]];
    edge_line(canvas, coverage, sv[p].x, sv[p].y, sv[q].x, sv[q].y, edge_colour(model, p, q));
}

bool marked(const Model* model, const ModelVertex* sv, int32_t i) {
    return byte_of(model->vertex_in_scope, i) && model->vertex_object &&
           model->vertex_object[i] == model->current_object && sv[i].z > 0;
}

void draw_marker(const Model* model, const ModelVertex* sv, int32_t i, const Canvas& canvas, Coverage* coverage) {
    const int64_t size = marker_size(sv[i].z);
    const int64_t x1 = int64_t(sv[i].x) - size / 2, y1 = int64_t(sv[i].y) - size / 2;
    marker_rect(canvas, coverage, saturate(x1), saturate(y1), saturate(x1 + size), saturate(y1 + size),
                marker_colour(byte_of(model->vertex_flags, i)));
}

struct Switches {
    bool fill, wireframe, markers;
};

bool all_in_front(const ModelVertex* sv, const int32_t* v) { return sv[v[0]].z > 0 && sv[v[1]].z > 0 && sv[v[2]].z > 0; }

// Painter's order: each triangle's fill, then its edges, then its markers,
// from the farthest triangle to the nearest.
template <Light light, bool translucent, class Output>
void walk_back_to_front(const Model* model, const ModelVertex* sv, const TriangleOrderEntry* order, Switches on,
                        const FillTables& f, const Canvas& canvas, Output& out) {
    StretchBuffer buffer(canvas.clip, false);
    for (int32_t k = 0; k < model->header.num_tris; ++k) {
        const int32_t triangle = order[k].triangle;
        if (!valid_triangle(model, triangle)) continue;
        const int32_t* v = model->triangles[triangle].vertices;
        if (on.fill) fill_triangle<light, translucent, false>(model, sv, triangle, f, canvas, nullptr, &buffer, out);
        if (on.wireframe && all_in_front(sv, v))
            for (int e = 0; e < 3; ++e) draw_edge(model, sv, v, e, canvas, nullptr);
        if (on.markers)
            for (int corner = 0; corner < 3; ++corner)
                if (marked(model, sv, v[corner])) draw_marker(model, sv, v[corner], canvas, nullptr);
    }
}

// The same picture for opaque fills, from the nearest triangle to the
// farthest, everything in the reverse of painter's order (markers last to
// first, edges last to first, then the fill), each writing only pixels no
// later writer has taken.
template <Light light, class Output>
void walk_front_to_back(const Model* model, const ModelVertex* sv, const TriangleOrderEntry* order, Switches on,
                        const FillTables& f, const Canvas& canvas, Output& out) {
    Coverage coverage(canvas.clip);
    StretchBuffer buffer(canvas.clip, true);
    for (int32_t k = model->header.num_tris - 1; k >= 0; --k) {
        const int32_t triangle = order[k].triangle;
        if (!valid_triangle(model, triangle)) continue;
        const int32_t* v = model->triangles[triangle].vertices;
        if (on.markers)
            for (int corner = 2; corner >= 0; --corner)
                if (marked(model, sv, v[corner])) draw_marker(model, sv, v[corner], canvas, &coverage);
        if (on.wireframe && all_in_front(sv, v))
            for (int e = 2; e >= 0; --e) draw_edge(model, sv, v, e, canvas, &coverage);
        if (on.fill) fill_triangle<light, false, true>(model, sv, triangle, f, canvas, &coverage, &buffer, out);
    }
}

// Both walks give the same picture; the coverage of a clip of more than 2^26
// pixels (a picture far larger than any screen) would cost more memory than
// the drawing saves.
constexpr int64_t largest_covered_clip = int64_t(1) << 26;

template <Light light, bool translucent, class Output>
void walk(const Model* model, const ModelVertex* sv, const TriangleOrderEntry* order, Switches on,
          const FillTables& f, const Canvas& canvas, Output& out) {
    const int64_t area =
        (int64_t(canvas.clip.x2) - canvas.clip.x1 + 1) * (int64_t(canvas.clip.y2) - canvas.clip.y1 + 1);
    if (on.fill && !translucent && area <= largest_covered_clip)
        walk_front_to_back<light>(model, sv, order, on, f, canvas, out);
    else walk_back_to_front<light, translucent>(model, sv, order, on, f, canvas, out);
}

template <Light light, bool translucent>
void draw_walk(const Model* model, const ModelVertex* sv, const TriangleOrderEntry* order, Switches on,
               const FillTables& f, const Canvas& canvas) {
    PixelWriter<light, translucent> out{f, canvas};
    walk<light, translucent>(model, sv, order, on, f, canvas, out);
}

} // namespace

namespace {

struct DrawRequest {
    const Model* model;
    const ModelVertex* sv;
    const TriangleOrderEntry* order;
    uint8_t show_solid, show_wireframe, show_vertex_markers, translucent, lighting_mode;
};

void draw_on_canvas(const Canvas& canvas, const DrawRequest& r) {
    const FillKind kind = fill_kind(r.lighting_mode, r.translucent);
    const Light light = kind == FillKind::specular || kind == FillKind::specular_translucent ? Light::specular
                        : kind == FillKind::disco                                            ? Light::disco
                                                                                             : Light::plain;
    const bool blended = kind == FillKind::specular_translucent || kind == FillKind::plain_translucent;
    FillTables f{};
    Switches on{r.show_solid != 0, r.show_wireframe != 0, r.show_vertex_markers != 0};
    if (on.fill && !fill_tables(r.model, light, blended, &f)) on.fill = false;
    const Model* model = r.model;
    switch (kind) {
    case FillKind::plain: draw_walk<Light::plain, false>(model, r.sv, r.order, on, f, canvas); break;
    case FillKind::plain_translucent: draw_walk<Light::plain, true>(model, r.sv, r.order, on, f, canvas); break;
    case FillKind::specular: draw_walk<Light::specular, false>(model, r.sv, r.order, on, f, canvas); break;
    case FillKind::specular_translucent: draw_walk<Light::specular, true>(model, r.sv, r.order, on, f, canvas); break;
    case FillKind::disco: draw_walk<Light::disco, false>(model, r.sv, r.order, on, f, canvas); break;
    }
}

bool drawable(const RasterTarget& target, const DrawRequest& r) {
    return r.sv && r.order && target.pixels && target.clip.x1 <= target.clip.x2 && target.clip.y1 <= target.clip.y2;
}

// The bands of a shared drawing: band i has the rows first_row[i] to
// first_row[i + 1] - 1.
constexpr int32_t most_bands = 64;
struct BandedDrawing {
    RasterTarget target;
    DrawRequest request;
    int32_t first_row[most_bands + 1];
};

void draw_band(void* context, int32_t index) {
    const BandedDrawing& d = *static_cast<const BandedDrawing*>(context);
    Canvas canvas{d.target.pixels, d.target.row_length, d.target.clip, d.target.clip};
    canvas.clip.y1 = d.first_row[index];
    canvas.clip.y2 = d.first_row[index + 1] - 1;
    if (canvas.clip.y1 <= canvas.clip.y2) draw_on_canvas(canvas, d.request);
}

// Cuts the clip's rows into bands of about equal work: a row costs one unit
// and one more for every triangle whose rows reach it (most of a drawing's
// time goes to the rows of its triangles, and a model seldom fills a pane
// evenly from top to bottom).
void cut_bands(BandedDrawing* d, int32_t bands) {
    const Rect& clip = d->target.clip;
    const DrawRequest& r = d->request;
    const int64_t rows = int64_t(clip.y2) - clip.y1 + 1;
    std::vector<int64_t> work(size_t(rows) + 1, 0);
    for (int32_t k = 0; k < r.model->header.num_tris; ++k) {
        const int32_t t = r.order[k].triangle;
        if (!valid_triangle(r.model, t)) continue;
        const int32_t* v = r.model->triangles[t].vertices;
        int64_t top = r.sv[v[0]].y, bottom = top;
        for (int c = 1; c < 3; ++c) {
            const int64_t y = r.sv[v[c]].y;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
        if (bottom < clip.y1 || top > clip.y2) continue;
        if (top < clip.y1) top = clip.y1;
        if (bottom > clip.y2) bottom = clip.y2;
        ++work[size_t(top - clip.y1)];
        --work[size_t(bottom - clip.y1 + 1)];
    }
    int64_t spanning = 0, total = 0;
    for (int64_t y = 0; y < rows; ++y) {
        spanning += work[size_t(y)];
        work[size_t(y)] = total;
        total += spanning + 1;
    }
    work[size_t(rows)] = total;
    // Band i starts at the first row whose work before it reaches i / bands
    // of the whole.
    int64_t y = 0;
    d->first_row[0] = clip.y1;
    for (int32_t i = 1; i < bands; ++i) {
        const int64_t share = total * i / bands;
        while (y < rows && work[size_t(y)] < share) ++y;
        d->first_row[i] = int32_t(clip.y1 + y);
    }
    d->first_row[bands] = int32_t(clip.y1 + rows);
}

} // namespace

void draw_triangles_into(const RasterTarget& target, const Model* model, const ModelVertex* sv,
                         const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                         uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode) {
    const DrawRequest request{model, sv, order, show_solid, show_wireframe, show_vertex_markers, translucent, lighting_mode};
    if (!drawable(target, request)) return;
    draw_on_canvas(Canvas{target.pixels, target.row_length, target.clip, target.clip}, request);
}

void draw_triangles_in_bands(const RasterTarget& target, int32_t bands, const Model* model, const ModelVertex* sv,
                             const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                             uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode) {
    const DrawRequest request{model, sv, order, show_solid, show_wireframe, show_vertex_markers, translucent, lighting_mode};
    if (!drawable(target, request)) return;
    const int64_t rows = int64_t(target.clip.y2) - target.clip.y1 + 1;
    if (bands > rows) bands = int32_t(rows);
    if (bands > most_bands) bands = most_bands;
    if (bands <= 1) {
        draw_on_canvas(Canvas{target.pixels, target.row_length, target.clip, target.clip}, request);
        return;
    }
    BandedDrawing drawing{target, request, {}};
    cut_bands(&drawing, bands);
    run_jobs(draw_band, &drawing, bands);
}

int32_t shared_band_count(const RasterTarget& target) {
    const int32_t threads = worker_count() + 1;
    const int64_t rows = int64_t(target.clip.y2) - target.clip.y1 + 1;
    if (threads < 2 || rows < 2 * raster_band_rows) return 1;
    return int32_t(rows / raster_band_rows < threads ? rows / raster_band_rows : threads);
}

bool current_raster_target(RasterTarget* target) {
    const DrawContext& dc = draw_context;
    if (dc.clip_is_empty || !dc.target_pixels) return false;
    // Drawn now or later on the worker threads: either way within the clip.
    target_changed(dc.clip.x1, dc.clip.y1, dc.clip.x2, dc.clip.y2);
    *target = {dc.target_pixels, dc.target_width, dc.clip};
    return true;
}

void draw_triangles(const Model* model, const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                    uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode) {
    RasterTarget target;
    if (!current_raster_target(&target)) return;
    draw_triangles_into(target, model, model->draw_vertices, order, show_solid, show_wireframe, show_vertex_markers,
                        translucent, lighting_mode);
}

void observe_spans(const Model* model, const TriangleOrderEntry* order, uint8_t translucent, uint8_t lighting_mode,
                   SpanObserver observer, void* context) {
    const ModelVertex* sv = model->draw_vertices;
    Canvas canvas;
    if (!sv || !order || !observer || !current_canvas(&canvas)) return;
    const FillKind kind = fill_kind(lighting_mode, translucent);
    const Light light = kind == FillKind::specular || kind == FillKind::specular_translucent ? Light::specular
                        : kind == FillKind::disco                                            ? Light::disco
                                                                                             : Light::plain;
    const bool blended = kind == FillKind::specular_translucent || kind == FillKind::plain_translucent;
    FillTables f{};
    if (!fill_tables(model, light, blended, &f)) return;
    StretchRecorder out{observer, context};
    const Switches on{true, false, false};
    switch (kind) {
    case FillKind::plain: walk<Light::plain, false>(model, sv, order, on, f, canvas, out); break;
    case FillKind::plain_translucent: walk<Light::plain, true>(model, sv, order, on, f, canvas, out); break;
    case FillKind::specular: walk<Light::specular, false>(model, sv, order, on, f, canvas, out); break;
    case FillKind::specular_translucent: walk<Light::specular, true>(model, sv, order, on, f, canvas, out); break;
    case FillKind::disco: walk<Light::disco, false>(model, sv, order, on, f, canvas, out); break;
    }
}
