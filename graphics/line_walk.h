// The pixels of a line, as draw_line (graphics/draw.h) draws them: the ends
// are first pulled onto the clip along the line (x first, then y, with a
// 16.16 fraction of the way), then the pixels between them are stepped out
// with Bresenham's error term. The 3D panes' wireframe walks the same
// pixels, so that an edge is the line draw_line would draw.
#pragma once
#include <cstdint>
#include <utility>

#include "graphics/draw.h"

// floor(f × distance / 65536) with f = trunc(part × 65536 / whole): how far
// the other coordinate moves when an end is pulled `part` of `whole` along.
inline int64_t line_clip_shift(int64_t part, int64_t whole, int64_t distance) {
    const int64_t f = (part * 65536) / whole;
    const int64_t moved = f * distance;
    return moved >> 16;
}

// Hands plot(x, y) each pixel of the line from (xa, ya) to (xb, yb) inside
// the clip (corners inclusive), once, in drawing order. Ends far outside
// the clip are 2^32 apart at most, and an end can move by nearly all of
// that: the clipping is done in 64 bits, and afterwards the ends lie inside
// the clip.
template <class Plot>
void walk_line(int64_t xa, int64_t ya, int64_t xb, int64_t yb, const Rect& c, Plot&& plot) {
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    if (xb < c.x1 || xa > c.x2) return;
    if (xa < c.x1) {
        ya += line_clip_shift(c.x1 - xa, xb - xa, yb - ya);
        xa = c.x1;
    }
    if (xb > c.x2) {
        yb -= line_clip_shift(xb - c.x2, xb - xa, yb - ya);
        xb = c.x2;
    }
    if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    if (yb < c.y1 || ya > c.y2) return;
    if (ya < c.y1) {
        xa += line_clip_shift(c.y1 - ya, yb - ya, xb - xa);
        ya = c.y1;
    }
    if (yb > c.y2) {
        xb -= line_clip_shift(yb - c.y2, yb - ya, xb - xa);
        yb = c.y2;
    }

    const int64_t dx = xb > xa ? xb - xa : xa - xb;
    const int64_t dy = yb - ya;
    if (dx >= dy) {
        // x-major: from the left end.
        int64_t x = xa, y = ya, other_y = yb;
        if (xb < xa) {
            x = xb;
            y = yb;
            other_y = ya;
        }
        const int64_t row_step = other_y > y ? 1 : -1;
        int64_t e = 2 * dy - dx;
        for (int64_t i = 0; i <= dx; ++i) {
            plot(x, y);
            if (e >= 0) {
                if (i < dx) y += row_step;
                e -= 2 * dx;
            }
            e += 2 * dy;
            if (i < dx) ++x;
        }
    } else {
        // y-major: from the top end (ya <= yb here).
        const int64_t column_step = xb > xa ? 1 : -1;
        int64_t x = xa, y = ya;
        int64_t e = 2 * dx - dy;
        for (int64_t i = 0; i <= dy; ++i) {
            plot(x, y);
            if (i == dy) break;
            ++y;
            if (e >= 0) {
                x += column_step;
                e -= 2 * dy;
            }
            e += 2 * dx;
        }
    }
}
