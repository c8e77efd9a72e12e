// A pane's view: where it lies on the screen, how it looks at its model
// (view kind, pan, eye distance), its projected vertices and drawing order,
// its display switches and its kept picture. What is drawn and from where,
// and nothing of an interface object: the editor's pane (editor/pane.h)
// holds one beside its GuiObject and its gestures, and tarn-tool render and
// the renderer's tests use one alone. It draws into `rect`, which the editor
// keeps equal to the object's client rectangle, and asks for a repaint
// through `repaint`.
#pragma once
#include <cstdint>

#include "core/numeric.h"
#include "graphics/draw.h"
#include "graphics/image.h"
#include "model/model.h"

// redraw_state: what the next paint does.
constexpr uint8_t pane_show_kept_picture = 0;
constexpr uint8_t pane_draw_and_keep = 1;
constexpr uint8_t pane_draw = 2;

// view_kind: which axis of the rotated model the pane looks along.
constexpr uint8_t view_kind_side = 0;  // the model's left side
constexpr uint8_t view_kind_top = 1;   // from above
constexpr uint8_t view_kind_main = 2;  // the front: the main pane
constexpr uint8_t view_kind_back = 4;

// lighting_mode; any other value draws like lighting_none.
constexpr uint8_t lighting_none = 0;
constexpr uint8_t lighting_disco = 1;
constexpr uint8_t lighting_specular = 2;

// Colours of the pane's own drawing.
constexpr uint8_t pane_background_colour = 0;
constexpr uint8_t pane_band_colour = 252;

struct PaneView {
    Rect rect;                           // client area in target pixels, corners inclusive
    uint8_t hidden;                      // hidden panes are projected but never painted
    void (*repaint)(PaneView* view);     // asked for by project_pane; null: nothing to do

    uint8_t redraw_state;                // pane_draw, pane_draw_and_keep or pane_show_kept_picture
    Model* model;                        // not owned
    uint8_t view_kind;
    ModelVertex* screen_vertices;        // owned, num_verts: sx, sy, depth (16.16), u, v, -, s, t, on_seam
    TriangleOrderEntry* triangle_order;  // owned, num_tris, farthest first
    fixed16 pan_x, pan_y;                // added to the horizontal and vertical view coordinates
    fixed16 view_distance;               // added to the depth: the eye's distance from the centre
    Image* cached_view;                  // owned or null: the picture kept after drawing

    uint8_t band_active;                 // a selection rectangle is being dragged
    Rect band;                           // ... normalised

    uint8_t show_vertex_markers;
    uint8_t show_wireframe;
    uint8_t show_solid;
    uint8_t translucent;
    uint8_t lighting_mode;

    uint8_t busy;                        // a recording draws the pane itself: draw_pane leaves it alone
};

// Sets a pane's view up as a new one: display switches 0, 0, 1, 0, lighting
// from the defaultlighting setting, nothing kept yet; with a model, the view
// of reset_view, zeroed screen vertices and the identity drawing order.
void pane_init(PaneView* pane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t view_kind, Model* model);
// Frees what the pane owns (not the record, not the model).
void pane_release(PaneView* pane);

// Paints the pane into the current target, within both the clip and the
// pane's rectangle: from the kept picture while redraw_state says so, else
// cleared and drawn triangle by triangle, keeping the picture on the second
// paint after a projection. The clip is as it was afterwards. Draws
// nothing while the pane is busy.
void draw_pane(PaneView* pane);
// How draw_pane shares a pane's drawing out in bands of rows among the
// worker threads (render/rasterizer.h), the same pixels in every case: -1
// as many as pay on this machine (shared_band_count), 0 or 1 none (the
// calling thread draws it alone), more that many.
extern int32_t draw_pane_bands;
// Paints several panes just as draw_pane paints each of them in turn, but
// draws the triangles of those that need drawing at the same time, on the
// worker threads of render/worker_pool.h, when the shown panes do not
// overlap (the four panes of a model window). Call it from one thread.
void draw_panes(PaneView* const* panes, int32_t count);
