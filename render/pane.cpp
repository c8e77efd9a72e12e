// A pane's set-up and its paint: the redraw-and-keep cycle.
#include "render/pane.h"

#include <cstring>

#include "core/memory.h"
#include "files/settings.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"

void pane_init(Pane* pane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t view_kind, Model* model) {
    std::memset(pane, 0, sizeof *pane);
    pane->rect = {x1, y1, x2, y2};
    pane->view_kind = view_kind;
    pane->model = model;
    pane->show_solid = 1;
    pane->lighting_mode = uint8_t(defaultlighting);
    pane->redraw_state = pane_show_kept_picture;
    pane->drag_x = pane->drag_y = -1;
    pane->last_s = pane->last_t = pane->last_triangle = -1;
    if (!model) return;
    reset_view(pane);
    const int32_t verts = model->header.num_verts > 0 ? model->header.num_verts : 0;
    const int32_t tris = model->header.num_tris > 0 ? model->header.num_tris : 0;
    pane->screen_vertices = mem_new_array<ModelVertex>(uint32_t(verts));
    pane->triangle_order = mem_new_array<TriangleOrderEntry>(uint32_t(tris));
    for (int32_t i = 0; i < tris; ++i) pane->triangle_order[i] = {i, 0};
}

void pane_release(Pane* pane) {
    mem_free(pane->screen_vertices);
    mem_free(pane->triangle_order);
    mem_free(pane->cached_view);
    pane->screen_vertices = nullptr;
    pane->triangle_order = nullptr;
    pane->cached_view = nullptr;
}

// ---------------------------------------------------------------------------
// draw_pane. After a projection (redraw_state 2) the pane is drawn on the
// next two paints and its picture kept on the second; later paints, caused
// by other windows, copy the kept picture until the next projection.
//
// The clip is narrowed to the pane for the duration, so that triangles that
// project beyond the pane never reach its neighbours.
namespace {

struct SavedClip {
    Rect clip;
    uint8_t empty;
};

SavedClip narrow_clip_to(const Rect& r) {
    DrawContext& dc = draw_context;
    const SavedClip saved{dc.clip, dc.clip_is_empty};
    Rect c = dc.clip;
    if (r.x1 > c.x1) c.x1 = r.x1;
    if (r.y1 > c.y1) c.y1 = r.y1;
    if (r.x2 < c.x2) c.x2 = r.x2;
    if (r.y2 < c.y2) c.y2 = r.y2;
    if (c.x1 > c.x2 || c.y1 > c.y2) dc.clip_is_empty = 1;
    else dc.clip = c;
    return saved;
}

void restore_clip(const SavedClip& saved) {
    draw_context.clip = saved.clip;
    draw_context.clip_is_empty = saved.empty;
}

void keep_picture(Pane* pane, int32_t width, int32_t height) {
    Image*& kept = pane->cached_view;
    if (kept && (kept->width != width || kept->height != height)) {
        mem_free(kept);
        kept = nullptr;
    }
    if (!kept) kept = image_alloc(width, height);
    if (!kept) return;
    // Places grab_image leaves alone (outside the clip, or 255 in the
    // target) must not keep bytes of an older picture.
    std::memset(kept->pixels, pane_background_colour, size_t(width) * height);
    grab_image(kept, pane->rect.x1, pane->rect.y1);
}

} // namespace

void draw_pane(Pane* pane) {
    const Rect r = pane->rect;
    if (pane->hidden || pane->busy || r.x2 <= r.x1 || r.y2 <= r.y1) return;
    const int64_t width = int64_t(r.x2) - r.x1 + 1, height = int64_t(r.y2) - r.y1 + 1;

    if (pane->redraw_state == pane_show_kept_picture) {
        const Image* kept = pane->cached_view;
        if (!kept) return;
        if (kept->width == width && kept->height == height) {
            const SavedClip saved = narrow_clip_to(r);
            blit_image(kept, r.x1, r.y1);
            restore_clip(saved);
            return;
        }
        pane->redraw_state = pane_draw;
    }

    const SavedClip saved = narrow_clip_to(r);
    fill_rect(r.x1, r.y1, r.x2, r.y2, pane_background_colour);
    if (Model* model = pane->model; model && pane->screen_vertices && pane->triangle_order) {
        model->draw_vertices = pane->screen_vertices;
        draw_triangles(model, pane->triangle_order, pane->show_solid, pane->show_wireframe, pane->show_vertex_markers,
                       pane->translucent, pane->lighting_mode);
    }
    if (pane->redraw_state == pane_draw_and_keep && width <= 65535 && height <= 65535)
        keep_picture(pane, int32_t(width), int32_t(height));
    if (pane->redraw_state > 0) --pane->redraw_state;
    if (pane->band_active) draw_frame(pane->band.x1, pane->band.y1, pane->band.x2, pane->band.y2, pane_band_colour);
    restore_clip(saved);
}
