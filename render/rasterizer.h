// Drawing a model's triangles: the back-to-front order, the five scanline
// fillers (one per lighting mode and translucency), the wireframe edges and
// the vertex markers.
//
// The picture is always the one painter's order gives (each triangle's
// fill, edges and markers over everything farther away), but opaque fills
// are drawn front to back writing each pixel once, and nothing is drawn
// that a nearer writer covers.
//
// The fillers read the current target's pixels and clip (graphics/draw.h)
// directly and never write outside the clip. Screen vertices are the
// projected ModelVertex layout: sx, sy, depth (16.16), u, v, -, s, t,
// on_seam. A triangle with a corner at or behind the eye (depth <= 0) is
// never filled or outlined. Skin texels are read with the shown skin's own
// width, and a skin coordinate outside the skin reads the nearest edge
// texel, so nothing outside the skin is ever read.
#pragma once
#include <cstdint>

#include "graphics/draw.h"
#include "model/model.h"

// Sorts the order by the sum of its triangles' corner depths, farthest
// first, with a quicksort that keeps the previous order's tie-breaking.
void order_triangles(const Model* model, const ModelVertex* screen_vertices, TriangleOrderEntry* order);

// One filler: a model, its screen vertices, one triangle.
using TriangleFiller = void (*)(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);

void fill_plain(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);
void fill_plain_translucent(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);
void fill_specular(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);
void fill_specular_translucent(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);
void fill_disco(const Model* model, const ModelVertex* screen_vertices, int32_t triangle);

// The filler for a lighting mode (pane.h's lighting_*) and translucency.
TriangleFiller filler_for(uint8_t lighting_mode, uint8_t translucent);

// True when the corners run clockwise on the screen or the triangle has no
// area, that is when it faces the eye.
bool triangle_faces_eye(const ModelVertex& c1, const ModelVertex& c2, const ModelVertex& c3);

// Every triangle of the order from the model's draw_vertices: filled when
// show_solid, outlined when show_wireframe, its corners marked when
// show_vertex_markers.
void draw_triangles(const Model* model, const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                    uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode);

// Pixels to draw into and the clip to keep to (corners inclusive, inside
// the pixels).
struct RasterTarget {
    uint8_t* pixels;
    int32_t row_length;
    Rect clip;
};
// The current target and clip of the drawing context; false when nothing
// can be drawn (no target, or an empty clip).
bool current_raster_target(RasterTarget* target);
// draw_triangles into the given target, from the given screen vertices: it
// reads the model, the colour tables and the lighting map and writes only
// inside the target's clip, so that panes of one model can be drawn at the
// same time into places that do not overlap.
void draw_triangles_into(const RasterTarget& target, const Model* model, const ModelVertex* screen_vertices,
                         const TriangleOrderEntry* order, uint8_t show_solid, uint8_t show_wireframe,
                         uint8_t show_vertex_markers, uint8_t translucent, uint8_t lighting_mode);

// draw_triangles_into with the clip's rows cut into `bands` bands of equal
// height, drawn at the same time on the worker threads of
// render/worker_pool.h: the same pixels, each band writing only its rows.
// Call it from one thread, never from a job of run_jobs.
void draw_triangles_in_bands(const RasterTarget& target, int32_t bands, const Model* model,
                             const ModelVertex* screen_vertices, const TriangleOrderEntry* order, uint8_t show_solid,
                             uint8_t show_wireframe, uint8_t show_vertex_markers, uint8_t translucent,
                             uint8_t lighting_mode);
// The bands worth cutting a drawing into on this machine: 1 without worker
// threads or for fewer than 2 × raster_band_rows rows, else bands of at
// least raster_band_rows rows, up to twice the number of threads.
constexpr int64_t raster_band_rows = 64;
int32_t shared_band_count(const RasterTarget& target);

// One stretch of pixels a filler writes: count pixels from (x, y)
// rightwards, with the attributes of the first pixel and their steps to the
// right (s, t 16.16 skin coordinates; u, v 8.8 in their low 16 bits: the
// lighting-map coordinates, or the disco light in u).
struct SpanRun {
    int32_t x, y, count;
    int64_t s, t, ds, dt;
    uint32_t u, v, du, dv;
};
using SpanObserver = void (*)(void* context, const SpanRun& run);

// Hands the observer every stretch draw_triangles would fill with
// show_solid alone, in the order it would fill them, without writing a
// pixel: for measuring the per-pixel work apart from the walk.
void observe_spans(const Model* model, const TriangleOrderEntry* order, uint8_t translucent, uint8_t lighting_mode,
                   SpanObserver observer, void* context);

// Overlay colours: an edge from p to q (vertex indices) and a marker for
// vertex flags.
uint8_t edge_colour(const Model* model, int32_t p, int32_t q);
uint8_t marker_colour(uint8_t vertex_flags);
// Side of a vertex marker in pixels, minus one, for a depth above 0: the
// marker covers k + 1 pixels each way.
int32_t marker_size(int32_t depth);
