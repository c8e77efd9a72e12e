#include "graphics/draw.h"

#include <cstring>

#include "base/sine_table.h"
#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/line_walk.h"
#include "platform/screen.h"

DrawContext draw_context = {};
uint8_t plasma_rounding = 0;

namespace {

// Light levels of the colour map used for the bevel's two shades.
constexpr int bevel_light_level = 8;
constexpr int bevel_dark_level = 56;
// A flood fill takes pixels whose tolerance distance to the seed is at most this.
constexpr uint8_t flood_tolerance = 5;

inline uint8_t shade(uint32_t level, uint8_t colour) { return colormap[level * 256 + colour]; }
inline uint8_t dejag(uint8_t picture, uint8_t under) { return dejagmap[uint32_t(picture) * 256 + under]; }
inline uint8_t blend(uint8_t colour, uint8_t pixel) { return blendmap[uint32_t(colour) * 256 + pixel]; }
inline uint8_t tolerance(uint8_t pixel, uint8_t seed) { return tlrncmap[uint32_t(pixel) * 256 + seed]; }

bool can_draw() { return !draw_context.clip_is_empty && draw_context.target_pixels; }

int32_t lesser(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t greater(int32_t a, int32_t b) { return a > b ? a : b; }

uint8_t* target_row(int32_t y) {
    return draw_context.target_pixels + size_t(y) * size_t(draw_context.target_width);
}

// Clamps a rectangle to the clip; false when nothing of it remains.
bool clip_rect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    const Rect& c = draw_context.clip;
    if (*y1 > c.y2 || *x1 > c.x2 || *x2 < c.x1 || *y2 < c.y1) return false;
    if (*x1 < c.x1) *x1 = c.x1;
    if (*y1 < c.y1) *y1 = c.y1;
    if (*x2 > c.x2) *x2 = c.x2;
    if (*y2 > c.y2) *y2 = c.y2;
    return *x1 <= *x2 && *y1 <= *y2;
}

// The part of a picture placed at (x, y) that lies inside the clip: the
// first picture column and row drawn, the target place they land on, and
// the size of the part.
struct PictureSpan {
    int32_t picture_x, picture_y;
    int32_t target_x, target_y;
    int32_t columns, rows;
};

bool clip_picture(const Image* image, int32_t x, int32_t y, PictureSpan* span) {
    const Rect& c = draw_context.clip;
    const int64_t right = int64_t(x) + image->width;
    const int64_t bottom = int64_t(y) + image->height;
    if (y > c.y2 || x > c.x2 || right <= c.x1 || bottom <= c.y1) return false;
    const int64_t first_x = x < c.x1 ? c.x1 : x;
    const int64_t first_y = y < c.y1 ? c.y1 : y;
    const int64_t last_x = right - 1 > c.x2 ? c.x2 : right - 1;
    const int64_t last_y = bottom - 1 > c.y2 ? c.y2 : bottom - 1;
    span->picture_x = int32_t(first_x - x);
    span->picture_y = int32_t(first_y - y);
    span->target_x = int32_t(first_x);
    span->target_y = int32_t(first_y);
    span->columns = int32_t(last_x - first_x + 1);
    span->rows = int32_t(last_y - first_y + 1);
    return span->columns > 0 && span->rows > 0;
}

} // namespace

// ---------------------------------------------------------------------
// Target and clip
// ---------------------------------------------------------------------

void select_screen() {
    draw_context.target_pixels = draw_context.screen;
    draw_context.target_width = screen_width;
    draw_context.target_height = screen_height;
    draw_context.target_is_banked = (video_mode_number & video_mode_vesa_bit) != 0;
}

void select_back_buffer() {
    draw_context.target_pixels = draw_context.back_buffer ? draw_context.back_buffer->pixels : nullptr;
    draw_context.target_is_banked = 0;
}

void select_image_target(Image* image) {
    if (!image) return;
    draw_context.target_pixels = image->pixels;
    draw_context.target_width = image->width;
    draw_context.target_height = image->height;
    draw_context.clip = Rect{0, 0, image->width - 1, image->height - 1};
    // The clip now covers the whole picture, so it is not empty whatever an
    // earlier request left behind.
    draw_context.clip_is_empty = 0;
}

void set_clip() {
    const Rect r = draw_context.clip_request;
    const int32_t w = draw_context.target_width;
    const int32_t h = draw_context.target_height;
    draw_context.clip = r;
    const bool all_beyond = uint32_t(r.x1) >= uint32_t(w) && uint32_t(r.y1) >= uint32_t(h) &&
                            uint32_t(r.x2) >= uint32_t(w) && uint32_t(r.y2) >= uint32_t(h);
    if (r.x1 > r.x2 || r.y1 > r.y2 || all_beyond || w <= 0 || h <= 0) {
        draw_context.clip_is_empty = 1;
        return;
    }
    // The interface asks only for rectangles inside the target; a request
    // that reaches past an edge is cut there rather than trusted.
    Rect c = r;
    if (c.x1 < 0) c.x1 = 0;
    if (c.y1 < 0) c.y1 = 0;
    if (c.x2 > w - 1) c.x2 = w - 1;
    if (c.y2 > h - 1) c.y2 = h - 1;
    draw_context.clip = c;
    draw_context.clip_is_empty = c.x1 > c.x2 || c.y1 > c.y2;
}

void reset_clip() {
    draw_context.clip = Rect{0, 0, draw_context.target_width - 1, draw_context.target_height - 1};
    draw_context.clip_is_empty = draw_context.target_width <= 0 || draw_context.target_height <= 0;
}

// ---------------------------------------------------------------------
// Rectangles and lines
// ---------------------------------------------------------------------

void clear_target() {
    if (!can_draw()) return;
    const Rect& c = draw_context.clip;
    fill_rect(c.x1, c.y1, c.x2, c.y2, 0);
}

void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    if (!can_draw() || !clip_rect(&x1, &y1, &x2, &y2)) return;
    target_changed(x1, y1, x2, y2);
    const size_t count = size_t(x2 - x1 + 1);
    for (int32_t y = y1; y <= y2; ++y) std::memset(target_row(y) + x1, colour, count);
}

void draw_hline(int32_t xa, int32_t xb, int32_t y, uint8_t colour) {
    if (!can_draw()) return;
    if (xa > xb) {
        const int32_t t = xa;
        xa = xb;
        xb = t;
    }
    const Rect& c = draw_context.clip;
    if (y < c.y1 || y > c.y2 || xb < c.x1 || xa > c.x2) return;
    if (xa < c.x1) xa = c.x1;
    if (xb > c.x2) xb = c.x2;
    target_changed(xa, y, xb, y);
    std::memset(target_row(y) + xa, colour, size_t(xb - xa + 1));
}

void draw_vline(int32_t x, int32_t ya, int32_t yb, uint8_t colour) {
    if (!can_draw()) return;
    if (ya > yb) {
        const int32_t t = ya;
        ya = yb;
        yb = t;
    }
    const Rect& c = draw_context.clip;
    if (x < c.x1 || x > c.x2 || yb < c.y1 || ya > c.y2) return;
    if (ya < c.y1) ya = c.y1;
    if (yb > c.y2) yb = c.y2;
    target_changed(x, ya, x, yb);
    uint8_t* p = target_row(ya) + x;
    const size_t stride = size_t(draw_context.target_width);
    for (int32_t y = ya; y <= yb; ++y, p += stride) *p = colour;
}

void draw_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    draw_hline(x1, x2, y1, colour);
    draw_vline(x1, y1, y2, colour);
    draw_hline(x1, x2, y2, colour);
    draw_vline(x2, y1, y2, colour);
}

void draw_bevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    if (!can_draw() || !colormap) return;
    const uint8_t light = shade(bevel_light_level, colour);
    const uint8_t dark = shade(bevel_dark_level, colour);
    draw_hline(x1, x2, y1, light);
    draw_vline(x1, y1, y2, light);
    draw_hline(x1, x2, y2, dark);
    draw_vline(x2, y1, y2, dark);
}

// ---------------------------------------------------------------------
// draw_line: the pixels graphics/line_walk.h steps out.
// ---------------------------------------------------------------------

void draw_line(int32_t xa, int32_t ya, int32_t xb, int32_t yb, uint8_t colour) {
    if (!can_draw()) return;
    const Rect& c = draw_context.clip;
    target_changed(greater(lesser(xa, xb), c.x1), greater(lesser(ya, yb), c.y1), lesser(greater(xa, xb), c.x2),
                   lesser(greater(ya, yb), c.y2));
    walk_line(xa, ya, xb, yb, draw_context.clip, [colour](int64_t x, int64_t y) {
        target_row(int32_t(y))[x] = colour;
    });
}

// ---------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------

void blit_image(const Image* image, int32_t x, int32_t y) {
    PictureSpan s;
    if (!can_draw() || !image || !clip_picture(image, x, y, &s)) return;
    target_changed(s.target_x, s.target_y, s.target_x + s.columns - 1, s.target_y + s.rows - 1);
    for (int32_t row = 0; row < s.rows; ++row) {
        const uint8_t* from = image->pixels + size_t(s.picture_y + row) * image->width + s.picture_x;
        uint8_t* to = target_row(s.target_y + row) + s.target_x;
        for (int32_t i = 0; i < s.columns; ++i)
            if (from[i] != transparent_index) to[i] = from[i];
    }
}

void blit_image_dejag(const Image* image, int32_t x, int32_t y) {
    PictureSpan s;
    if (!can_draw() || !image || !dejagmap || !clip_picture(image, x, y, &s)) return;
    target_changed(s.target_x, s.target_y, s.target_x + s.columns - 1, s.target_y + s.rows - 1);
    for (int32_t row = 0; row < s.rows; ++row) {
        const uint8_t* from = image->pixels + size_t(s.picture_y + row) * image->width + s.picture_x;
        uint8_t* to = target_row(s.target_y + row) + s.target_x;
        for (int32_t i = 0; i < s.columns; ++i) to[i] = dejag(from[i], to[i]);
    }
}

void grab_image(Image* image, int32_t x, int32_t y) {
    PictureSpan s;
    if (!can_draw() || !image || !clip_picture(image, x, y, &s)) return;
    for (int32_t row = 0; row < s.rows; ++row) {
        uint8_t* to = image->pixels + size_t(s.picture_y + row) * image->width + s.picture_x;
        const uint8_t* from = target_row(s.target_y + row) + s.target_x;
        for (int32_t i = 0; i < s.columns; ++i)
            if (from[i] != transparent_index) to[i] = from[i];
    }
}

Image* blend_image_copy(const Image* image, uint8_t colour) {
    if (!image || !blendmap) return nullptr;
    Image* copy = image_alloc(image->width, image->height);
    if (!copy) return nullptr;
    const uint32_t count = uint32_t(image->width) * image->height;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t p = image->pixels[i];
        copy->pixels[i] = p == transparent_index ? transparent_index : blend(colour, p);
    }
    return copy;
}

// ---------------------------------------------------------------------
// make_plasma: four travelling sine waves per axis make two interference
// values per pixel (u, v); these feed four more waves whose sum, offset to
// the middle of the light range, is the brightness. Phases move with the
// clock, so each picture is a frame of a slowly flowing texture. Rounding
// to whole levels carries through one accumulator, dithering the bands.
// ---------------------------------------------------------------------

Image* make_plasma(uint8_t colour, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (colour != transparent_index && !colormap) return nullptr;
    Image* image = image_alloc(width, height);
    if (!image) return nullptr;
    const int32_t t = int32_t(clock_ms());
    int32_t r1 = -(t >> 3), r2 = t >> 1, r3 = -(t >> 1), r4 = t >> 3;
    uint8_t* p = image->pixels;
    for (int32_t y = 0; y < height; ++y) {
        r1 += 12;
        r2 -= 14;
        r3 += 19;
        r4 -= 23;
        int32_t q1 = r1, q2 = r2, q3 = r3, q4 = r4;
        for (int32_t x = 0; x < width; ++x) {
            q1 -= 34;
            q2 += 19;
            q3 -= 17;
            q4 += 29;
            const int32_t u = ((sine_of(q1) >> 2) + sine_of(q2)) >> 8;
            const int32_t v = ((sine_of(q3) >> 2) + sine_of(q4)) >> 8;
            const int32_t m1 = 14 * u - (t >> 1);
            const int32_t m2 = t - 17 * v;
            const int32_t m3 = (t >> 1) - 31 * u;
            const int32_t m4 = 23 * v + (t >> 3);
            int32_t value = ((sine_of(m1) >> 2) + sine_of(m3) + (sine_of(m2) >> 2) + sine_of(m4)) >> 5;
            value += 31 * 256;
            const uint32_t sum = uint32_t(plasma_rounding) + uint32_t(value & 0xFF);
            plasma_rounding = uint8_t(sum);
            if (sum > 0xFF) value += 256;
            const uint8_t brightness = uint8_t((value >> 8) & 63);
            *p++ = colour == transparent_index ? brightness : shade(brightness, colour);
        }
    }
    return image;
}

void fill_plasma_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    const Image* plasma = screen_plasma;
    if (!can_draw() || !plasma || !colormap || !clip_rect(&x1, &y1, &x2, &y2)) return;
    target_changed(x1, y1, x2, y2);
    // The plasma has the back buffer's size; a target of another size reads
    // it repeated, so no place can fall outside it.
    const int32_t pw = plasma->width, ph = plasma->height;
    for (int32_t y = y1; y <= y2; ++y) {
        const uint8_t* source = plasma->pixels + size_t(y % ph) * size_t(pw);
        uint8_t* to = target_row(y) + x1;
        int32_t px = x1 % pw;
        for (int32_t x = x1; x <= x2; ++x) {
            *to++ = shade(source[px] & 63, colour);
            if (++px == pw) px = 0;
        }
    }
}

// ---------------------------------------------------------------------
// flood_fill: a scan-line fill. Each popped position is widened to the span
// of similar pixels around it, the span is filled, and the first pixel of
// every similar run above and below it is pushed. The pending list lives on
// the heap and doubles when full, so a large region cannot overrun it.
// ---------------------------------------------------------------------

namespace {

// Heap blocks carry no alignment promise, so positions are copied in and
// out as bytes.
struct PendingList {
    uint8_t* positions; // y << 16 | x, 4 bytes each
    uint32_t count;
    uint32_t capacity;
};

constexpr uint32_t position_bytes = 4;

void pending_push(PendingList* list, int32_t x, int32_t y) {
    if (list->count == list->capacity) {
        const uint32_t grown = list->capacity ? list->capacity * 2 : 256;
        auto* bigger = static_cast<uint8_t*>(mem_alloc(grown * position_bytes));
        if (list->count) std::memcpy(bigger, list->positions, list->count * position_bytes);
        mem_free(list->positions);
        list->positions = bigger;
        list->capacity = grown;
    }
    const uint32_t position = (uint32_t(y) << 16) | uint32_t(x);
    std::memcpy(list->positions + list->count * position_bytes, &position, position_bytes);
    ++list->count;
}

void push_similar_runs(PendingList* list, const uint8_t* row, int32_t y, int32_t first, int32_t end,
                       uint8_t seed) {
    bool in_run = false;
    for (int32_t x = first; x < end; ++x) {
        const bool similar = tolerance(row[x], seed) <= flood_tolerance;
        if (similar && !in_run) pending_push(list, x, y);
        in_run = similar;
    }
}

} // namespace

void flood_fill(Image* image, int32_t x, int32_t y, uint8_t colour) {
    if (!image || !tlrncmap || x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    const int32_t w = image->width, h = image->height;
    uint8_t* pixels = image->pixels;
    const uint8_t seed = pixels[size_t(y) * w + x];
    PendingList list = {nullptr, 0, 0};
    for (;;) {
        uint8_t* row = pixels + size_t(y) * w;
        if (row[x] != colour) {
            int32_t left = x;
            while (left > 0 && tolerance(row[left - 1], seed) <= flood_tolerance) --left;
            int32_t end = left;
            while (end < w && tolerance(row[end], seed) <= flood_tolerance) row[end++] = colour;
            if (end > left) {
                if (y > 0) push_similar_runs(&list, row - w, y - 1, left, end, seed);
                if (y + 1 < h) push_similar_runs(&list, row + w, y + 1, left, end, seed);
            }
        }
        if (list.count == 0) break;
        uint32_t next;
        --list.count;
        std::memcpy(&next, list.positions + list.count * position_bytes, position_bytes);
        x = int32_t(next & 0xFFFF);
        y = int32_t(next >> 16);
    }
    mem_free(list.positions);
}

// ---------------------------------------------------------------------
// present
// ---------------------------------------------------------------------

void target_changed(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint8_t* t = draw_context.target_pixels;
    if (!t) return;
    if (t == draw_context.screen || (draw_context.back_buffer && t == draw_context.back_buffer->pixels))
        screen_mark_changed(x1, y1, x2, y2);
}

namespace {

// Copies what differs in the marked rectangle to the screen and narrows the
// rectangle to the rows and columns that differ; false when nothing does.
// A pointer drawn again in its place over a moving plasma then sends only
// the plasma's pixels around it.
bool copy_changed_pixels(ScreenRect* r, uint8_t* screen) {
    const int32_t width = r->x2 - r->x1 + 1;
    int32_t first = -1, last = -1, left = width, right = -1;
    for (int32_t y = r->y1; y <= r->y2; ++y) {
        uint8_t* to = screen + size_t(y) * size_t(screen_width) + r->x1;
        const uint8_t* from = target_row(y) + r->x1;
        if (std::memcmp(to, from, size_t(width)) == 0) continue;
        int32_t lo = 0, hi = width - 1;
        while (to[lo] == from[lo]) ++lo;
        while (to[hi] == from[hi]) --hi;
        std::memcpy(to + lo, from + lo, size_t(hi - lo + 1));
        if (first < 0) first = y;
        last = y;
        if (lo < left) left = lo;
        if (hi > right) right = hi;
    }
    if (first < 0) return false;
    r->y1 = first;
    r->y2 = last;
    r->x2 = r->x1 + right;
    r->x1 += left;
    return true;
}

} // namespace

void present() {
    uint8_t* screen = draw_context.screen;
    if (!screen) return;
    if (!draw_context.target_pixels || draw_context.target_pixels == screen) {
        screen_show();
        return;
    }
    // Only the marked places inside the clip are copied (for the back buffer
    // the clip is all of it), and of them only the part whose pixels differ
    // from the screen's is shown. A place reaching outside the clip stays marked for
    // a later present, so that nothing drawn is lost to a narrow one.
    Rect c = draw_context.clip;
    if (c.x2 > screen_width - 1) c.x2 = screen_width - 1;
    if (c.y2 > screen_height - 1) c.y2 = screen_height - 1;
    ScreenRect* rects = screen_changes();
    ScreenRect held[screen_change_limit];
    int32_t kept = 0, held_count = 0;
    for (int32_t i = 0, n = screen_change_count(); i < n; ++i) {
        const ScreenRect whole = rects[i];
        ScreenRect r{greater(whole.x1, c.x1), greater(whole.y1, c.y1), lesser(whole.x2, c.x2), lesser(whole.y2, c.y2)};
        const bool empty = draw_context.clip_is_empty || r.x1 > r.x2 || r.y1 > r.y2;
        if (empty || r.x1 != whole.x1 || r.y1 != whole.y1 || r.x2 != whole.x2 || r.y2 != whole.y2)
            held[held_count++] = whole;
        if (!empty && copy_changed_pixels(&r, screen)) rects[kept++] = r;
    }
    screen_set_change_count(kept);
    screen_show();
    for (int32_t i = 0; i < held_count; ++i) screen_mark_changed(held[i].x1, held[i].y1, held[i].x2, held[i].y2);
}
