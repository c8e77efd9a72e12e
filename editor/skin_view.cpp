#include "editor/skin_view.h"

#include <cstdio>
#include <string_view>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/desktop.h"
#include "editor/pane.h"
#include "editor/skin_painting.h"
#include "graphics/draw.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"
#include "model/edit_history.h"
#include "model/model.h"

namespace {

// The skin position of a triangle's corner: an on-seam vertex of a triangle
// facing backwards takes its s from the back (right) half of the skin.
void corner(const Model* model, const Triangle& tri, int corner_index, int32_t* s, int32_t* t) {
    const SkinVertex& v = model->skin_vertices[tri.vertices[corner_index]];
    *s = int32_t(corner_skin_s(tri, v.s, v.on_seam, model->header.skin_width));
    *t = v.t;
}

// The screen point of skin position (s, t): the middle of its texel.
int32_t screen_x(const SkinView* view, int32_t s) {
    return view->base.client.x1 - view->base.scroll_x + s * view->zoom + view->zoom / 2;
}
int32_t screen_y(const SkinView* view, int32_t t) {
    return view->base.client.y1 - view->base.scroll_y + t * view->zoom + view->zoom / 2;
}

void draw_picture(const SkinView* view) {
    const Image* p = view->picture;
    const Rect& c = view->base.client;
    const int32_t z = view->zoom, x0 = c.x1 - view->base.scroll_x, y0 = c.y1 - view->base.scroll_y;
    if (z == 1) {
        blit_image(p, x0, y0);
        return;
    }
    // Only the texels in view, each a z × z square (255 stays transparent).
    const int32_t s1 = (c.x1 - x0) / z, t1 = (c.y1 - y0) / z;
    const int32_t s2 = (c.x2 - x0) / z, t2 = (c.y2 - y0) / z;
    for (int32_t t = t1 < 0 ? 0 : t1; t <= t2 && t < p->height; ++t)
        for (int32_t s = s1 < 0 ? 0 : s1; s <= s2 && s < p->width; ++s) {
            const uint8_t texel = p->pixels[size_t(t) * p->width + size_t(s)];
            if (texel != transparent_index) fill_rect(x0 + s * z, y0 + t * z, x0 + s * z + z - 1, y0 + t * z + z - 1, texel);
        }
}

void skin_view_paint(GuiObject* obj) {
    SkinView* view = gui_cast<SkinView>(obj);
    const Model* model = view->model;
    if (view->picture) draw_picture(view);
    if (!model) return;
    const int32_t half = model->header.skin_width / 2;
    if (view->show_mesh) {
        for (int32_t i = 0; i < model->header.num_tris; ++i) {
            const Triangle& tri = model->triangles[i];
            int32_t s[3], t[3];
            for (int k = 0; k < 3; ++k) corner(model, tri, k, &s[k], &t[k]);
            for (int k = 0; k < 3; ++k) {
                const int n = (k + 1) % 3;
                draw_line(screen_x(view, s[k]), screen_y(view, t[k]), screen_x(view, s[n]), screen_y(view, t[n]),
                          skin_mesh_colour);
            }
        }
    }
    if (view->show_vertices) {
        for (int32_t i = 0; i < model->header.num_verts; ++i) {
            const SkinVertex& v = model->skin_vertices[i];
            const uint8_t colour = skin_marker_colour(model->vertex_flags ? model->vertex_flags[i] : 0);
            const int32_t x = screen_x(view, v.s), y = screen_y(view, v.t);
            fill_rect(x - 1, y - 1, x + 1, y + 1, colour);
            if (v.on_seam) {
                const int32_t xs = screen_x(view, v.s + half);
                fill_rect(xs - 1, y - 1, xs + 1, y + 1, colour);
            }
        }
    }
}

// The scrollbars follow the skin's size at the zoom, and show the scroll
// offsets the view has.
void fit_scrollbars(SkinView* view) {
    GuiObject* obj = &view->base;
    const Image* p = view->picture;
    obj->content_width = p ? p->width * view->zoom : 0;
    obj->content_height = p ? p->height * view->zoom : 0;
    const int32_t room_x = obj->client.x2 - obj->client.x1 + 1, room_y = obj->client.y2 - obj->client.y1 + 1;
    if (obj->scroll_x > obj->content_width - room_x) obj->scroll_x = obj->content_width - room_x;
    if (obj->scroll_y > obj->content_height - room_y) obj->scroll_y = obj->content_height - room_y;
    if (obj->scroll_x < 0) obj->scroll_x = 0;
    if (obj->scroll_y < 0) obj->scroll_y = 0;
    const int32_t sx = obj->scroll_x, sy = obj->scroll_y;
    layout_scrollbars(obj);
    const struct {
        GuiObject* bar;
        int32_t position;
    } bars[] = {{obj->hscrollbar, sx}, {obj->vscrollbar, sy}};
    for (const auto& b : bars) {
        if (!b.bar) continue;
        Scrollbar* bar = gui_cast<Scrollbar>(b.bar);
        bar->position = b.position;
        scrollbar_layout(bar);
    }
    obj->scroll_x = obj->hscrollbar ? gui_cast<Scrollbar>(obj->hscrollbar)->position : 0;
    obj->scroll_y = obj->vscrollbar ? gui_cast<Scrollbar>(obj->vscrollbar)->position : 0;
}

void show_status(SkinView* view, int32_t x, int32_t y) {
    if (!view->status) return;
    int32_t s, t;
    char text[64] = "";
    if (skin_view_texel_at(view, x, y, &s, &t))
        std::snprintf(text, sizeof text, "s %d, t %d: colour %d", int(s), int(t),
                      int(view->picture->pixels[size_t(t) * view->picture->width + size_t(s)]));
    if (view->status->text && std::string_view(view->status->text) == text) return;
    label_set_text(view->status, text);
    refresh_object(&view->status->base);
}

// One step of a stroke (or, with Alt held, a pick) at the texel under (x, y).
void paint_at(SkinView* view, int32_t x, int32_t y) {
    Model* model = view->model;
    int32_t s, t, index = -1;
    if (!skin_view_texel_at(view, x, y, &s, &t)) {
        view->last_s = view->last_t = -1;
        return;
    }
    Image* skin = skin_to_edit(model, &index);
    if (!skin || s >= skin->width || t >= skin->height) return;
    if (kbd_shift_flags() & shift_flags_alt) {
        set_current_colour(skin->pixels[size_t(t) * skin->width + size_t(s)]);
        return;
    }
    const int32_t from_s = view->last_s < 0 ? s : view->last_s, from_t = view->last_t < 0 ? t : view->last_t;
    view->last_s = s;
    view->last_t = t;
    if (!history_recording(view->history, edit_kind_paint_stroke)) history_begin(view->history, model, edit_kind_paint_stroke);
    const Rect line{from_s < s ? from_s : s, from_t < t ? from_t : t, from_s < s ? s : from_s, from_t < t ? t : from_t};
    history_note_skin_rect(view->history, model, index, line);
    draw_on_skin(skin, from_s, from_t, s, t, current_colour);
    mark_skin_edited(model);
}

void flood_at(SkinView* view, int32_t x, int32_t y) {
    Model* model = view->model;
    int32_t s, t, index = -1;
    Image* skin = skin_to_edit(model, &index);
    if (!skin || !skin_view_texel_at(view, x, y, &s, &t) || s >= skin->width || t >= skin->height) return;
    // The fill may reach any texel: the whole skin is noted, and the step
    // keeps only what changed.
    history_begin(view->history, model, edit_kind_flood_fill);
    history_note_skin(view->history, model, index);
    flood_fill(skin, s, t, current_colour);
    mark_skin_edited(model);
    history_end(view->history, model);
}

void end_stroke(SkinView* view) {
    if (!view->painting) return;
    view->painting = 0;
    history_end(view->history, view->model);
    if (pointer_shape_owner == &view->base) set_pointer_shape(&pointer_shape_arrow);
}

void skin_view_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    SkinView* view = gui_cast<SkinView>(obj);
    if (!view->model || !view->picture) return;
    switch (message) {
    case msg_button_down:
        if (obj->pressed_inside == int32_t(button_left)) {
            view->painting = 1;
            view->last_s = view->last_t = -1;
            set_pointer_shape((kbd_shift_flags() & shift_flags_alt) ? &pointer_shape_dropper : &pointer_shape_brush);
            pointer_shape_owner = obj;
            paint_at(view, x, y);
        }
        break;
    case msg_pointer_moved:
        show_status(view, x, y);
        if (view->painting && (obj->pressed_inside & int32_t(button_left))) paint_at(view, x, y);
        break;
    case msg_button_up:
        end_stroke(view);
        break;
    case msg_click:
        if (button == int32_t(button_right)) flood_at(view, x, y);
        break;
    case msg_pointer_leave:
        end_stroke(view);
        show_status(view, -1, -1);
        break;
    case msg_wheel: {
        // Away from the user (negative notches) brings the skin nearer.
        int32_t zoom = view->zoom;
        for (int32_t n = button; n < 0 && zoom < skin_view_largest_zoom; ++n) zoom *= 2;
        for (int32_t n = button; n > 0 && zoom > 1; --n) zoom /= 2;
        skin_view_set_zoom(view, zoom);
        show_status(view, x, y);
        break;
    }
    default:
        break;
    }
}

// A changed skin (painted, translated, another one chosen, resampled) is
// shown at the next pass.
GuiObject* skin_view_update(GuiObject* obj) {
    SkinView* view = gui_cast<SkinView>(obj);
    Model* model = view->model;
    if (model && model->skin_changed) {
        model->skin_changed = 0;
        view->picture = model->shown_skin;
        fit_scrollbars(view);
        refresh_object(obj);
    }
    return obj;
}

void skin_view_moved(GuiObject* obj) { fit_scrollbars(gui_cast<SkinView>(obj)); }

} // namespace

uint8_t skin_marker_colour(uint8_t flags) {
    const bool highlighted = flags & vertex_flag_highlighted;
    const bool selected = flags & vertex_flag_selected;
    // Must be tested first, or the single-flag cases below would catch it.
    if (highlighted && selected) return skin_marker_both;
    if (selected) return skin_marker_selected;
    if (highlighted) return skin_marker_highlighted;
    return skin_marker_plain;
}

const GuiKind SkinView::gui_kind = {"skin view", &GuiObject::gui_kind};

bool skin_view_texel_at(const SkinView* view, int32_t x, int32_t y, int32_t* s, int32_t* t) {
    const Rect& c = view->base.client;
    const Image* p = view->picture;
    if (!p || x < c.x1 || y < c.y1 || x > c.x2 || y > c.y2) return false;
    const int32_t u = x - c.x1 + view->base.scroll_x, v = y - c.y1 + view->base.scroll_y;
    *s = u / view->zoom;
    *t = v / view->zoom;
    return *s < p->width && *t < p->height;
}

void skin_view_set_zoom(SkinView* view, int32_t zoom) {
    GuiObject* obj = &view->base;
    const Rect& c = obj->client;
    const int32_t room_x = c.x2 - c.x1 + 1, room_y = c.y2 - c.y1 + 1;
    if (zoom == 0) {
        zoom = 1;
        const Image* p = view->picture;
        while (p && zoom < skin_view_largest_zoom && p->width * zoom * 2 <= room_x && p->height * zoom * 2 <= room_y)
            zoom *= 2;
    }
    if (zoom != 1 && zoom != 2 && zoom != 4 && zoom != 8) return;
    // The point that stays: the pointer's when it is over the view.
    int32_t px = room_x / 2, py = room_y / 2;
    if (obj->hovered && obj->last_x >= c.x1 && obj->last_x <= c.x2 && obj->last_y >= c.y1 && obj->last_y <= c.y2) {
        px = obj->last_x - c.x1;
        py = obj->last_y - c.y1;
    }
    const int64_t ux = int64_t(px + obj->scroll_x) * zoom / view->zoom;
    const int64_t uy = int64_t(py + obj->scroll_y) * zoom / view->zoom;
    view->zoom = zoom;
    obj->scroll_x = int32_t(ux - px);
    obj->scroll_y = int32_t(uy - py);
    fit_scrollbars(view);
    repaint_object(obj);
    show_status(view, obj->hovered ? obj->last_x : -1, obj->hovered ? obj->last_y : -1);
}

SkinView* skin_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model) {
    SkinView* view = static_cast<SkinView*>(mem_alloc(sizeof(SkinView)));
    object_init(&view->base, x1, y1, x2, y2);
    view->base.kind = &SkinView::gui_kind;
    view->model = model;
    view->picture = model ? model->shown_skin : nullptr;
    view->show_mesh = 0;
    view->show_vertices = 0;
    view->zoom = 1;
    view->history = nullptr;
    view->status = nullptr;
    view->painting = 0;
    view->last_s = view->last_t = -1;
    GuiObject* obj = &view->base;
    obj->colour = gui_colour(gui_colour_dark);
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->hidden = 1;
    obj->want_hscroll = 1;
    obj->want_vscroll = 1;
    obj->takes_wheel = 1;
    obj->paint = skin_view_paint;
    obj->on_event = skin_view_event;
    obj->on_update = skin_view_update;
    obj->on_moved = skin_view_moved;
    fit_scrollbars(view);
    return view;
}
