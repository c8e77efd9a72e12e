// A pane's set-up and its paint: the redraw-and-keep cycle.
#include "render/pane.h"

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "files/settings.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"
#include "render/worker_pool.h"

int32_t draw_pane_bands = -1;

void pane_init(PaneView* pane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t view_kind, Model* model) {
    std::memset(pane, 0, sizeof *pane);
    pane->rect = {x1, y1, x2, y2};
    pane->view_kind = view_kind;
    pane->model = model;
    pane->show_solid = 1;
    pane->lighting_mode = uint8_t(defaultlighting);
    pane->redraw_state = pane_show_kept_picture;
    if (!model) return;
    reset_view(pane);
    const int32_t verts = model->header.num_verts > 0 ? model->header.num_verts : 0;
    const int32_t tris = model->header.num_tris > 0 ? model->header.num_tris : 0;
    pane->screen_vertices = mem_new_array<ModelVertex>(uint32_t(verts));
    pane->triangle_order = mem_new_array<TriangleOrderEntry>(uint32_t(tris));
    for (int32_t i = 0; i < tris; ++i) pane->triangle_order[i] = {i, 0};
}

void pane_release(PaneView* pane) {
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

void keep_picture(PaneView* pane, int32_t width, int32_t height) {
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

// While draw_panes collects, draw_pane leaves the triangles of a pane to be
// drawn (and what follows them) for later and notes the pane here, with the
// target and clip its triangles go to.
struct PendingPane {
    PaneView* pane;
    RasterTarget target;
    bool drawable;
};
std::vector<PendingPane>* pending_panes = nullptr;

// In bands on the worker threads when `bands` is above 1.
void draw_pane_triangles(const PaneView* pane, const RasterTarget& target, int32_t bands) {
    const Model* model = pane->model;
    if (!model || !pane->screen_vertices || !pane->triangle_order) return;
    if (bands > 1)
        draw_triangles_in_bands(target, bands, model, pane->screen_vertices, pane->triangle_order, pane->show_solid,
                                pane->show_wireframe, pane->show_vertex_markers, pane->translucent,
                                pane->lighting_mode);
    else
        draw_triangles_into(target, model, pane->screen_vertices, pane->triangle_order, pane->show_solid,
                            pane->show_wireframe, pane->show_vertex_markers, pane->translucent, pane->lighting_mode);
}

// What follows the triangles: the picture kept on the second paint, the
// redraw state, the selection rectangle. The clip is narrowed to the pane.
void finish_pane(PaneView* pane) {
    const Rect r = pane->rect;
    const int64_t width = int64_t(r.x2) - r.x1 + 1, height = int64_t(r.y2) - r.y1 + 1;
    if (pane->redraw_state == pane_draw_and_keep && width <= 65535 && height <= 65535)
        keep_picture(pane, int32_t(width), int32_t(height));
    if (pane->redraw_state > 0) --pane->redraw_state;
    if (pane->band_active) draw_frame(pane->band.x1, pane->band.y1, pane->band.x2, pane->band.y2, pane_band_colour);
}

void draw_pending(void* context, int32_t index) {
    const PendingPane& p = (*static_cast<std::vector<PendingPane>*>(context))[size_t(index)];
    if (p.drawable) draw_pane_triangles(p.pane, p.target, 1);
}

bool overlap(const Rect& a, const Rect& b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

} // namespace

void draw_pane(PaneView* pane) {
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
    if (Model* model = pane->model; model && pane->screen_vertices && pane->triangle_order)
        model->draw_vertices = pane->screen_vertices;
    RasterTarget target{};
    const bool drawable = current_raster_target(&target);
    if (pending_panes) {
        pending_panes->push_back({pane, target, drawable});
    } else {
        if (drawable) draw_pane_triangles(pane, target, draw_pane_bands < 0 ? shared_band_count(target) : draw_pane_bands);
        finish_pane(pane);
    }
    restore_clip(saved);
}

void draw_panes(PaneView* const* panes, int32_t count) {
    // Panes drawn over one another must be drawn one after the other.
    bool apart = true;
    for (int32_t i = 0; i < count && apart; ++i)
        for (int32_t j = i + 1; j < count && apart; ++j) {
            const PaneView* a = panes[i];
            const PaneView* b = panes[j];
            if (a && b && !a->hidden && !b->hidden && !a->busy && !b->busy && overlap(a->rect, b->rect)) apart = false;
        }
    if (!apart) {
        for (int32_t i = 0; i < count; ++i)
            if (panes[i]) draw_pane(panes[i]);
        return;
    }
    std::vector<PendingPane> pending;
    pending_panes = &pending;
    for (int32_t i = 0; i < count; ++i)
        if (panes[i]) draw_pane(panes[i]);
    pending_panes = nullptr;
    run_jobs(draw_pending, &pending, int32_t(pending.size()));
    for (const PendingPane& p : pending) {
        const SavedClip saved = narrow_clip_to(p.pane->rect);
        finish_pane(p.pane);
        restore_clip(saved);
    }
}
