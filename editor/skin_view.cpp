#include "editor/skin_view.h"

#include "core/memory.h"
#include "graphics/draw.h"
#include "model/model.h"

namespace {

// The skin position of a triangle's corner: an on-seam vertex of a triangle
// facing backwards takes its s from the back (right) half of the skin.
void corner(const Model* model, const Triangle& tri, int corner_index, int32_t* s, int32_t* t) {
    const SkinVertex& v = model->skin_vertices[tri.vertices[corner_index]];
    *s = v.s + (v.on_seam && !tri.faces_front ? model->header.skin_width / 2 : 0);
    *t = v.t;
}

void skin_view_paint(GuiObject* obj) {
    SkinView* view = gui_cast<SkinView>(obj);
    const Model* model = view->model;
    const int32_t cx = obj->client.x1, cy = obj->client.y1;
    if (view->picture) blit_image(view->picture, cx, cy);
    if (!model) return;
    const int32_t half = model->header.skin_width / 2;
    if (view->show_mesh) {
        for (int32_t i = 0; i < model->header.num_tris; ++i) {
            const Triangle& tri = model->triangles[i];
            int32_t s[3], t[3];
            for (int k = 0; k < 3; ++k) corner(model, tri, k, &s[k], &t[k]);
            for (int k = 0; k < 3; ++k) {
                const int n = (k + 1) % 3;
                draw_line(cx + s[k], cy + t[k], cx + s[n], cy + t[n], skin_mesh_colour);
            }
        }
    }
    if (view->show_vertices) {
        for (int32_t i = 0; i < model->header.num_verts; ++i) {
            const SkinVertex& v = model->skin_vertices[i];
            const uint8_t colour = skin_marker_colour(model->vertex_flags ? model->vertex_flags[i] : 0);
            const int32_t x = cx + v.s, y = cy + v.t;
            fill_rect(x - 1, y - 1, x + 1, y + 1, colour);
            if (v.on_seam) fill_rect(x + half - 1, y - 1, x + half + 1, y + 1, colour);
        }
    }
}

// A changed skin (painted, translated, another one chosen) is shown at the
// next pass.
GuiObject* skin_view_update(GuiObject* obj) {
    SkinView* view = gui_cast<SkinView>(obj);
    Model* model = view->model;
    if (model && model->skin_changed) {
        model->skin_changed = 0;
        view->picture = model->shown_skin;
        refresh_object(obj);
    }
    return obj;
}

} // namespace

uint8_t skin_marker_colour(uint8_t flags) {
    const bool highlighted = flags & vertex_flag_highlighted;
    const bool selected = flags & vertex_flag_selected;
    if (highlighted && selected) return skin_marker_both;
    if (selected) return skin_marker_selected;
    if (highlighted) return skin_marker_highlighted;
    return skin_marker_plain;
}

const GuiKind SkinView::gui_kind = {"skin view", &GuiObject::gui_kind};

SkinView* skin_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model) {
    SkinView* view = static_cast<SkinView*>(mem_alloc(sizeof(SkinView)));
    object_init(&view->base, x1, y1, x2, y2);
    view->base.kind = &SkinView::gui_kind;
    view->model = model;
    view->picture = model ? model->shown_skin : nullptr;
    view->show_mesh = 0;
    view->show_vertices = 0;
    GuiObject* obj = &view->base;
    obj->colour = gui_colour(gui_colour_dark);
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->hidden = 1;
    obj->paint = skin_view_paint;
    obj->on_update = skin_view_update;
    return view;
}
