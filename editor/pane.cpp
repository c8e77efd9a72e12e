// The 3D pane as an interface object: its slots, the tool strip, and the
// gestures in the order every message meets them.
#include "editor/pane.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "editor/desktop.h"
#include "editor/notice.h"
#include "editor/pick_texel.h"
#include "editor/quad_view.h"
#include "editor/skin_painting.h"
#include "editor/status_line.h"
#include "graphics/draw.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/image_widget.h"
#include "gui/pictures.h"
#include "gui/gui_step.h"
#include "gui/toolbar.h"
#include "model/edit_history.h"
#include "model/model_operations.h"
#include "render/lighting_modes.h"
#include "render/rasterizer.h"
#include "render/recording.h"
#include "render/view_transform.h"

namespace {

Pane* pane_of(GuiObject* obj) { return gui_cast<Pane>(obj); }
PaneStrip* strip_of(const Pane* pane) { return gui_cast<PaneStrip>(pane->strip); }

// The renderer's repaint request: the pane under what floats above it.
void refresh_pane(PaneView* view) { refresh_object(&pane_of_view(view)->base); }

// draw_panes for the views of these panes.
void draw_pane_views(Pane* const* panes, int32_t count) {
    std::vector<PaneView*> views(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) views[size_t(i)] = &panes[i]->view;
    draw_panes(views.data(), count);
}

bool same_rect(const Rect& a, const Rect& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

} // namespace

Pane* pane_of_view(PaneView* view) {
    return reinterpret_cast<Pane*>(reinterpret_cast<char*>(view) - offsetof(Pane, view));
}

void pane_project_alone(Pane* pane) {
    Model* model = pane->view.model;
    if (!model) return;
    const uint8_t pending = model->needs_transform;
    project_pane(&pane->view);
    if (pending) model->needs_transform = 1;
}

void pane_follow_object(Pane* pane) {
    pane->view.hidden = pane->base.hidden ? 1 : 0;
    if (same_rect(pane->view.rect, pane->base.client)) return;
    pane->view.rect = pane->base.client;
    // With a projection already asked for, the next pass projects every pane
    // anyway (and a new pane is then projected exactly once).
    if (!pane->view.model || pane->view.model->needs_transform) return;
    // Called from the paint routine too: the projection must not ask for
    // another paint.
    void (*repaint)(PaneView*) = pane->view.repaint;
    pane->view.repaint = nullptr;
    pane_project_alone(pane);
    pane->view.repaint = repaint;
}

// ---------------------------------------------------------------------------
// Repaints carried out together. refresh_object(pane) takes away what floats
// above the pane, draws the pane (its paint, then its children: the corner
// tab and the strip) and puts back what floats above it, every step clipped
// to the pane and to its ancestors' client areas. The steps of panes that
// lie apart touch only their own pixels, and the pane's paint draws no
// moving plasma, so all panes may be uncovered first, painted together and
// covered again afterwards; only each pane's children and what floats above
// it (which may draw moving plasma, whose dithering carries from one picture
// to the next) are kept in their order, pane by pane.

namespace {

bool empty_rect(const Rect& r) { return r.x1 > r.x2 || r.y1 > r.y2; }

bool apart(const Rect& a, const Rect& b) {
    return empty_rect(a) || empty_rect(b) || a.x2 < b.x1 || b.x2 < a.x1 || a.y2 < b.y1 || b.y2 < a.y1;
}

// Children of one parent that draw nothing but their paint and children
// (no save-under, no background), apart from one another.
bool siblings_apart(Pane* const* panes, int32_t count) {
    const GuiObject* parent = panes[0]->base.parent;
    for (int32_t i = 0; i < count; ++i) {
        const GuiObject* obj = &panes[i]->base;
        if (obj->parent != parent || obj->save_under || obj->colour != 255 || obj->border != 0) return false;
        for (int32_t j = 0; j < i; ++j)
            if (!apart(obj->outer, panes[j]->base.outer)) return false;
    }
    return parent != nullptr;
}

// Panes whose repaint may be carried out together: repainted the usual way,
// and siblings apart.
bool may_repaint_together(Pane* const* panes, int32_t count) {
    if (count < 2) return false;
    for (int32_t i = 0; i < count; ++i)
        if (panes[i]->view.repaint != refresh_pane) return false;
    return siblings_apart(panes, count);
}

// Whether draw_pane draws the pane afresh rather than from its kept picture
// (or, with none kept yet, not at all).
bool needs_drawing(const Pane* pane) {
    const Image* kept = pane->view.cached_view;
    const Rect& c = pane->base.client;
    return pane->view.redraw_state != pane_show_kept_picture ||
           (kept && (kept->width != c.x2 - c.x1 + 1 || kept->height != c.y2 - c.y1 + 1));
}

// Within the clip of the panes' ancestors: whether draw_object paints the
// pane, and whether that paint draws its triangles afresh.
bool painted(const Pane* pane) { return !pane->base.hidden && !outside_clip(pane->base.outer); }
bool drawn_afresh(const Pane* pane) {
    const Rect& c = pane->base.client;
    return painted(pane) && !pane->view.busy && c.x2 > c.x1 && c.y2 > c.y1 && needs_drawing(pane);
}

} // namespace

int32_t pane_repaint_together(Pane* const* panes, int32_t count) {
    if (!may_repaint_together(panes, count)) {
        for (int32_t i = 0; i < count; ++i)
            if (panes[i]->view.repaint) panes[i]->view.repaint(&panes[i]->view);
        return 0;
    }
    // Nothing of a pane without a shown chain of ancestors is drawn.
    if (!ancestors_shown(&panes[0]->base)) return 0;
    clip_push_ancestors(&panes[0]->base);
    std::vector<uint8_t> shown(size_t(count), 0);
    std::vector<Pane*> drawn;
    int32_t afresh = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!painted(panes[i])) continue;
        shown[size_t(i)] = 1;
        drawn.push_back(panes[i]);
        if (drawn_afresh(panes[i])) ++afresh;
    }
    if (afresh < 2) {
        clip_pop();
        for (int32_t i = 0; i < count; ++i) refresh_pane(&panes[i]->view);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) hide_above(&panes[i]->base);
    for (Pane* pane : drawn) pane_follow_object(pane);
    draw_pane_views(drawn.data(), int32_t(drawn.size()));
    for (int32_t i = 0; i < count; ++i) {
        GuiObject* obj = &panes[i]->base;
        if (shown[size_t(i)]) {
            clip_push_client(obj);
            for (GuiObject* c = obj->first_child; c; c = c->next_sibling) draw_object(c);
            clip_pop();
        }
        redraw_above(obj);
    }
    clip_pop();
    return afresh;
}

// The holder's paint comes just before draw_object draws its children, the
// panes, one by one: each its own paint, then its children. Painting the
// panes first and their children afterwards changes nothing while they lie
// apart and nothing else is drawn between them.
namespace {

// The panes pane_paint_ahead painted, which their own paint leaves alone.
constexpr int32_t most_painted_ahead = 8;
Pane* painted_ahead[most_painted_ahead];
int32_t painted_ahead_count = 0;

bool take_painted_ahead(const Pane* pane) {
    for (int32_t i = 0; i < painted_ahead_count; ++i)
        if (painted_ahead[i] == pane) {
            painted_ahead[i] = painted_ahead[--painted_ahead_count];
            return true;
        }
    return false;
}

} // namespace

int32_t pane_paint_ahead(Pane* const* panes, int32_t count) {
    painted_ahead_count = 0;
    if (count < 2 || count > most_painted_ahead || !siblings_apart(panes, count)) return 0;
    int32_t afresh = 0;
    for (int32_t i = 0; i < count; ++i)
        if (drawn_afresh(panes[i])) ++afresh;
    if (afresh < 2) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!painted(panes[i])) continue;
        pane_follow_object(panes[i]);
        painted_ahead[painted_ahead_count++] = panes[i];
    }
    draw_pane_views(painted_ahead, painted_ahead_count);
    return afresh;
}

// ---------------------------------------------------------------------------
// The tool strip.

void pane_strip_show(Pane* pane) {
    const Rect c = pane->base.client;
    clip_push_client(&pane->base);
    set_rect(pane->strip, c.x1, c.y1 - 1, c.x2, c.y1 + pane_strip_height - 2);
    clip_pop();
    strip_of(pane)->hide_at = 0;
}

void pane_strip_hide(Pane* pane) {
    const Rect c = pane->base.client;
    clip_push_client(&pane->base);
    set_rect(pane->strip, c.x1, c.y1 - pane_strip_height, c.x2, c.y1 - 1);
    clip_pop();
    strip_of(pane)->hide_at = 0;
}

GuiObject* pane_strip_button(const Pane* pane, int32_t which) {
    const GuiObject* strip = pane->strip;
    const Toolbar* bar = strip ? gui_cast<Toolbar>(strip->first_child) : nullptr;
    if (!bar || which < 0 || which >= bar->button_count) return nullptr;
    return &bar->buttons[which]->label.base;
}

namespace {

// Walked only while the strip shows inside the pane: the update walk skips
// it while it lies above the pane, clipped away.
GuiObject* strip_update(GuiObject* obj) {
    PaneStrip* strip = gui_cast<PaneStrip>(obj);
    // The count starts afresh whenever the pointer leaves the strip.
    if (obj->hovered || obj->child_hovered) {
        strip->hide_at = 0;
        return obj;
    }
    const int32_t now = int32_t(clock_ms());
    if (strip->hide_at == 0) {
        strip->hide_at = now + pane_strip_hide_ms;
        // 0 means "not counting": a clock at -1500 ms would read as such.
        if (strip->hide_at == 0) strip->hide_at = 1;
    } else if (now - strip->hide_at >= 0) {
        pane_strip_hide(pane_of(obj->parent));
        return obj;
    }
    gui_want_pass_at(uint32_t(strip->hide_at));
    return obj;
}

void corner_tab_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t) {
    if (message == msg_pointer_enter && obj->parent) pane_strip_show(pane_of(obj->parent));
}

// A strip button's pane: button, toolbar, strip, pane.
Pane* pane_of_button(Button* button) { return pane_of(button->label.base.parent->parent->parent); }

// Every switch ends by asking for a new projection, so all panes redraw.
void switched(Pane* pane) {
    if (pane->view.model) pane->view.model->needs_transform = 1;
}

void redraw_after_recording(PaneView* view) { refresh_object(&pane_of_view(view)->base); }

// One pass of the current animation into anim.gif, drawn in the pane as it
// is taken; the status line says where it went, a notice why it failed.
void record_gif(Button* button) {
    Pane* pane = pane_of_button(button);
    if (!pane->view.model) return;
    pane_follow_object(pane);
    const char* failure = nullptr;
    if (record_animation(&pane->view, pane->base.client, redraw_after_recording, &failure))
        status_line_wrote("Animation saved as", recording_name);
    else if (failure)
        notice_show(failure);
}

void toggle_vertices(Button* button) {
    Pane* pane = pane_of_button(button);
    pane->view.show_vertex_markers = button->toggled;
    switched(pane);
}

void no_wireframe(Button* button) {
    Pane* pane = pane_of_button(button);
    pane->view.show_solid = 1;
    pane->view.show_wireframe = 0;
    switched(pane);
}

void overlay_wireframe(Button* button) {
    Pane* pane = pane_of_button(button);
    pane->view.show_solid = 1;
    pane->view.show_wireframe = 1;
    switched(pane);
}

void wireframe_only(Button* button) {
    Pane* pane = pane_of_button(button);
    pane->view.show_solid = 0;
    pane->view.show_wireframe = 1;
    switched(pane);
}

void toggle_translucency(Button* button) {
    Pane* pane = pane_of_button(button);
    pane->view.translucent = button->toggled;
    switched(pane);
}

// The strip's lighting buttons follow the table of lighting modes.
static_assert(pane_button_specular_lighting - pane_button_no_lighting + 1 == lighting_mode_count);
void choose_lighting(Button* button) {
    Pane* pane = pane_of_button(button);
    for (int32_t k = 0; k < lighting_mode_count; ++k)
        if (pane_strip_button(pane, pane_button_no_lighting + k) == &button->label.base)
            pane->view.lighting_mode = lighting_modes[k].id;
    switched(pane);
}

void reset_pane_view(Button* button) {
    Pane* pane = pane_of_button(button);
    reset_view(&pane->view);
    switched(pane);
}

// The pictures exist only between gui_init and gui_shutdown, so the table
// is filled when a pane is made; the tooltips are the literals themselves.
void fill_strip_table(ToolbarEntry* table) {
    int n = 0;
    table[n++] = toolbar_icon_entry(picture_record_gif, record_gif, "Record GIF");
    table[n++] = toolbar_gap_entry();
    table[n++] = toolbar_icon_entry(picture_vertices, toggle_vertices, "Toggle vertices", toolbar_toggle);
    table[n++] = toolbar_icon_entry(picture_no_wireframe, no_wireframe, "No wireframe");
    table[n++] = toolbar_icon_entry(picture_overlay_wireframe, overlay_wireframe, "Overlay wireframe");
    table[n++] = toolbar_icon_entry(picture_wireframe_only, wireframe_only, "Wireframe only");
    table[n++] = toolbar_icon_entry(picture_translucency, toggle_translucency, "Toggle translucency", toolbar_toggle);
    for (const LightingMode& mode : lighting_modes)
        table[n++] = toolbar_icon_entry(picture_named(mode.picture), choose_lighting, mode.tooltip);
    table[n++] = toolbar_gap_entry();
    table[n++] = toolbar_icon_entry(picture_reset_view, reset_pane_view, "Reset view");
    table[n++] = toolbar_gap_entry();
    table[n++] = toolbar_end_entry();
}
constexpr int strip_table_size = 14;

// ---------------------------------------------------------------------------
// Slots.

void pane_paint(GuiObject* obj) {
    Pane* pane = pane_of(obj);
    pane_follow_object(pane);
    if (!take_painted_ahead(pane)) draw_pane(&pane->view);
}

// set_rect has repainted the pane by now, and the paint has projected it at
// its new place; a hidden pane, or one outside the clip, was not painted and
// is projected here.
void pane_moved(GuiObject* obj) { pane_follow_object(pane_of(obj)); }

void pane_destroy(GuiObject* obj) { pane_release(&pane_of(obj)->view); }

void paint_held(Pane* pane);

// Beside painting a held first texel once its time has come, the drag
// preview: while a picture dragged over the model's window hovers over one
// of its objects, the model wears it as its skin three quarters of the time
// and its own skin for 128 ms of every 512.
GuiObject* pane_drag_preview(GuiObject* obj) {
    Pane* pane = pane_of(obj);
    Model* model = pane->view.model;
    if (pane->stroke_held && int32_t(clock_ms() - pane->held_until) >= 0) paint_held(pane);
    if (!model || !pane->drop_receiver || !*pane->drop_receiver || !drag_state.active ||
        drag_state.kind != drag_kind_picture || !drag_state.payload || drag_state.target != *pane->drop_receiver)
        return obj;
    Image* dragged = static_cast<Image*>(drag_state.payload);
    // A pass at each turn between the two skins (every 128 ms).
    gui_want_pass_at((clock_ms() | 0x7F) + 1);
    const bool own_skin_turn = (clock_ms() & 0x180) == 0;
    if (own_skin_turn && model->shown_skin == dragged) {
        select_skin(model, model->current_skin);
    } else if (!own_skin_turn && model->shown_skin != dragged) {
        model->shown_skin = dragged;
        model->needs_transform = 1;
        model->skin_changed = 1;
        pane_follow_object(pane);
        pane_project_alone(pane);
    }
    return obj;
}

// ---------------------------------------------------------------------------
// Gestures.

bool shift_held() { return (kbd_shift_flags() & shift_flags_shift) != 0; }
bool ctrl_held() { return (kbd_shift_flags() & shift_flags_ctrl) != 0; }
bool alt_held() { return (kbd_shift_flags() & shift_flags_alt) != 0; }

int32_t limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The history a pane's edits go into: its window's, null outside one.
EditHistory* history_of(const Pane* pane) { return quad_view_history_of(&pane->base); }

// Starts the step of a gesture unless it is being recorded already: a
// gesture cut in two by another button records two steps, never an edit
// outside the history.
void record_gesture(const Pane* pane, EditKind kind) {
    EditHistory* history = history_of(pane);
    if (!history_recording(history, kind)) history_begin(history, pane->view.model, kind);
}

// Whether triangle `to` shares a corner with triangle `from`.
bool neighbouring(const Model* model, int32_t from, int32_t to) {
    if (!model->vertex_triangles || from < 0 || from >= model->header.num_tris) return false;
    for (int32_t v : model->triangles[from].vertices) {
        if (v < 0 || v >= model->header.num_verts || !model->vertex_triangles[v]) continue;
        const VertexTriangles* list = model->vertex_triangles[v];
        for (int32_t i = 0; i < list->count; ++i)
            if (list->triangles[i] == to) return true;
    }
    return false;
}

/*
================
paint_step

One step of a stroke at the texel pick_texel found. Quake skins hold the
model's front in their left half and its back in the right half, so a
stroke connects successive texels only while the pointer stays on one half
and moves over the same or a neighbouring triangle; anything else starts
the line afresh at the texel, instead of drawing across the skin.
================
*/
void paint_step(Pane* pane, const PickedTexel& picked) {
    GuiObject* obj = &pane->base;
    Model* model = pane->view.model;
    int32_t index = -1;
    Image* skin = skin_to_edit(model, &index);
    if (!skin) return;

    const uint8_t picking = alt_held() ? 1 : 0;
    if (picking != pane->picking) {
        if (picking) {
            set_pointer_shape(&pointer_shape_dropper);
            pointer_shape_owner = obj;
        } else if (pointer_shape_owner == obj) {
            set_pointer_shape(&pointer_shape_brush);
        }
        pane->picking = picking;
    }
    const int32_t s = limit(picked.s, 0, skin->width - 1);
    const int32_t t = limit(picked.t, 0, skin->height - 1);
    if (picking) {
        set_current_colour(skin->pixels[size_t(t) * skin->width + size_t(s)]);
        return;
    }

    const int32_t half = skin->width / 2;
    bool new_stroke;
    if ((s < half) != (pane->last_s < half)) {
        new_stroke = true;
    } else if (picked.triangle != pane->last_triangle) {
        const int32_t old = pane->last_triangle;
        pane->last_triangle = picked.triangle;
        new_stroke = old == -1 || !neighbouring(model, old, picked.triangle) || pane->last_s == -1;
    } else {
        new_stroke = pane->last_s == -1;
    }
    const int32_t from_s = new_stroke ? s : pane->last_s;
    const int32_t from_t = new_stroke ? t : pane->last_t;
    pane->last_s = s;
    pane->last_t = t;
    record_gesture(pane, edit_kind_paint_stroke);
    const Rect line{from_s < s ? from_s : s, from_t < t ? from_t : t, from_s < s ? s : from_s, from_t < t ? t : from_t};
    history_note_skin_rect(history_of(pane), model, index, line);
    draw_on_skin(skin, from_s, from_t, s, t, current_colour);
    mark_skin_edited(model);
}

// The vertex whose marker-sized box holds the pointer: closer vertices have
// larger boxes; the nearest wins, and among equal depths the later one.
int32_t vertex_under(const Pane* pane, int32_t x, int32_t y) {
    const Model* model = pane->view.model;
    int32_t best = -1, best_depth = 0;
    for (int32_t v = 0; v < model->header.num_verts; ++v) {
        if (!model->vertex_in_scope[v]) continue;
        const ModelVertex& sv = pane->view.screen_vertices[v];
        if (sv.z <= 0) continue;
        const int64_t half = (0x2000000 / sv.z + 2) / 2;
        if (x < sv.x - half || x > sv.x + half || y < sv.y - half || y > sv.y + half) continue;
        if (best < 0 || sv.z <= best_depth) {
            best = v;
            best_depth = sv.z;
        }
    }
    return best;
}

void hover(Pane* pane, int32_t x, int32_t y) {
    Model* model = pane->view.model;
    const int32_t old = model->hovered_vertex;
    if (old >= 0 && old < model->header.num_verts) model->vertex_flags[old] &= uint8_t(~vertex_flag_highlighted);
    model->hovered_vertex = -1;
    const int32_t now = vertex_under(pane, x, y);
    if (now >= 0) {
        model->hovered_vertex = now;
        model->vertex_flags[now] |= vertex_flag_highlighted;
    }
    if (now != old) model->needs_transform = 1;
}

void forget_hover(Model* model) {
    const int32_t old = model->hovered_vertex;
    if (old < 0 || old >= model->header.num_verts) return;
    model->vertex_flags[old] &= uint8_t(~vertex_flag_highlighted);
    model->hovered_vertex = -1;
    // The marker and edges lose their highlight colour.
    model->needs_transform = 1;
}

void click_select(Pane* pane) {
    Model* model = pane->view.model;
    const int32_t verts = model->header.num_verts;
    if (!shift_held() && !ctrl_held()) {
        for (int32_t v = 0; v < verts; ++v) model->vertex_flags[v] &= uint8_t(~vertex_flag_selected);
        model->needs_transform = 1;
    }
    const int32_t h = model->hovered_vertex;
    if (h < 0 || h >= verts) return;
    const bool selected = (model->vertex_flags[h] & vertex_flag_selected) != 0;
    set_vertex_flags(model, h, selected ? 0 : vertex_flag_selected, selected ? vertex_flag_selected : 0);
}

void drag_band(Pane* pane, int32_t x, int32_t y) {
    Model* model = pane->view.model;
    Rect& b = pane->view.band;
    b = Rect{pane->drag_x < x ? pane->drag_x : x, pane->drag_y < y ? pane->drag_y : y,
             pane->drag_x < x ? x : pane->drag_x, pane->drag_y < y ? y : pane->drag_y};
    pane->view.band_active = 1;
    const int32_t verts = model->header.num_verts;
    for (int32_t v = 0; v < verts; ++v) model->vertex_flags[v] &= uint8_t(~vertex_flag_highlighted);
    for (int32_t v = 0; v < verts; ++v) {
        const ModelVertex& sv = pane->view.screen_vertices[v];
        if (sv.z > 0 && sv.x >= b.x1 && sv.x <= b.x2 && sv.y >= b.y1 && sv.y <= b.y2)
            set_vertex_flags(model, v, vertex_flag_highlighted, 0);
    }
    // The band is drawn over a fresh picture, never over the kept one.
    model->needs_transform = 1;
}

// A release ends whatever step the gesture was recording.
void end_gesture(Pane* pane) {
    GuiObject* obj = &pane->base;
    history_end(history_of(pane), pane->view.model);
    if (pane->painting) {
        if (pointer_shape_owner == obj) set_pointer_shape(&pointer_shape_arrow);
        pane->painting = 0;
    }
    if (pane->view.band_active) {
        Model* model = pane->view.model;
        pane->view.band_active = 0;
        for (int32_t v = 0; v < model->header.num_verts; ++v) {
            uint8_t& f = model->vertex_flags[v];
            if (f & vertex_flag_highlighted) f = uint8_t((f & ~vertex_flag_highlighted) | vertex_flag_selected);
        }
        model->needs_transform = 1;
    }
}

// The first texel of a stroke, held since the press, is painted now.
void paint_held(Pane* pane) {
    if (!pane->stroke_held) return;
    pane->stroke_held = 0;
    paint_step(pane, PickedTexel{pane->held_s, pane->held_t, pane->held_triangle});
}

// A right press while the first texel is held: the two buttons are the
// zoom, and the stroke never was.
void drop_held(Pane* pane) {
    GuiObject* obj = &pane->base;
    pane->stroke_held = 0;
    pane->painting = 0;
    if (pointer_shape_owner == obj) set_pointer_shape(&pointer_shape_arrow);
}

bool usable(const Pane* pane) {
    const Model* model = pane->view.model;
    return model && pane->view.screen_vertices && pane->view.triangle_order && model->vertex_flags && model->vertex_in_scope;
}

void pane_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    Pane* pane = pane_of(obj);
    if (pane->picture_drop_rule) pane->picture_drop_rule(obj, message);
    if (!usable(pane)) return;
    pane_follow_object(pane);
    Model* model = pane->view.model;
    PickedTexel picked;

    if (message == msg_click && button == int32_t(button_right)) {
        int32_t index = -1;
        Image* skin = skin_to_edit(model, &index);
        if (skin && pick_texel(&pane->view, x, y, &picked)) {
            // The fill may reach any texel: the whole skin is noted, and the
            // step keeps only what changed.
            EditHistory* history = history_of(pane);
            history_begin(history, model, edit_kind_flood_fill);
            history_note_skin(history, model, index);
            flood_fill(skin, picked.s, picked.t, current_colour);
            mark_skin_edited(model);
            history_end(history, model);
        }
    }

    if (message == msg_button_down) {
        pane->drag_x = x;
        pane->drag_y = y;
        // A Shift drag selects with the band: it never starts a stroke.
        if (model->hovered_vertex == -1 && obj->pressed_inside == int32_t(button_left) && pane->view.show_solid &&
            !shift_held() && pick_texel(&pane->view, x, y, &picked)) {
            set_pointer_shape(&pointer_shape_brush);
            pointer_shape_owner = obj;
            pane->painting = 1;
            pane->picking = 0;
            pane->last_s = pane->last_t = pane->last_triangle = -1;
            pane->stroke_held = 1;
            pane->held_s = picked.s;
            pane->held_t = picked.t;
            pane->held_triangle = picked.triangle;
            pane->held_until = clock_ms() + pane_stroke_hold_ms;
        } else if (button == int32_t(button_right) && pane->stroke_held) {
            drop_held(pane);
        }
    }

    if (message == msg_click && button == int32_t(button_left) && pane->view.show_vertex_markers) click_select(pane);

    if (message == msg_pointer_moved) {
        const bool left_alone = obj->pressed_inside == int32_t(button_left);
        if (pane->view.show_vertex_markers && obj->pressed_inside == 0 && obj->hovered) hover(pane, x, y);
        if (left_alone && model->hovered_vertex != -1) {
            // The frame the drag moves is noted before each move: a playing
            // animation may have gone on to another.
            record_gesture(pane, edit_kind_vertex_drag);
            history_note_frame(history_of(pane), model, model->current_frame);
            drag_vertices(model, &pane->view, x, y);
            model->needs_transform = 1;
            model->changed = 1;
        } else if (left_alone && shift_held()) {
            drag_band(pane, x, y);
        } else {
            if (pane->view.band_active) {
                // Shift was let go: the band ends, and a drag that goes on
                // turns the view from here rather than from the band's corner.
                pane_event(obj, msg_button_up, x, y, int32_t(button_left));
                pane->drag_x = x;
                pane->drag_y = y;
            }
            if (left_alone && pane->painting) {
                paint_held(pane);
                if (pick_texel(&pane->view, x, y, &picked)) {
                    paint_step(pane, picked);
                } else {
                    pane->last_s = pane->last_t = -1;
                }
            } else {
                if (pane->painting) pane_event(obj, msg_button_up, x, y, int32_t(button_left));
                if (obj->pressed_inside != 0) {
                    view_drag(&pane->view, x - pane->drag_x, y - pane->drag_y, uint8_t(button & 3));
                    pane->drag_x = x;
                    pane->drag_y = y;
                }
            }
        }
    }

    if (message == msg_button_up) {
        // A quick click on the model paints its one texel.
        paint_held(pane);
        end_gesture(pane);
    }

    if (message == msg_pointer_leave && obj->pressed_inside == 0) forget_hover(model);

    if (message == msg_wheel) view_wheel_zoom(&pane->view, button);
}

} // namespace

/*
================
pane_new

The strip starts just above the client area, clipped away, its toolbar at
(2, 2); the corner tab lies under it, so that the strip covers the tab
while it shows.
================
*/
const GuiKind Pane::gui_kind = {"pane", &GuiObject::gui_kind};

const GuiKind PaneStrip::gui_kind = {"pane strip", &GuiObject::gui_kind};

Pane* pane_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t view_kind, Model* model) {
    Pane* pane = static_cast<Pane*>(mem_alloc(sizeof(Pane)));
    std::memset(pane, 0, sizeof *pane);
    pane_init(&pane->view, x1, y1, x2, y2, view_kind, model);
    pane->drag_x = pane->drag_y = -1;
    pane->last_s = pane->last_t = pane->last_triangle = -1;
    GuiObject* obj = object_init(&pane->base, x1, y1, x2, y2);
    obj->kind = &Pane::gui_kind;
    obj->paint = pane_paint;
    obj->on_event = pane_event;
    obj->on_update = pane_drag_preview;
    obj->on_moved = pane_moved;
    obj->on_destroy = pane_destroy;
    pane->view.repaint = refresh_pane;

    const int32_t width = x2 - x1 + 1;
    PaneStrip* strip = static_cast<PaneStrip*>(mem_alloc(sizeof(PaneStrip)));
    object_init(&strip->base, 0, -pane_strip_height, width - 1, -1);
    strip->base.kind = &PaneStrip::gui_kind;
    strip->base.border = 2;
    strip->base.save_under = 1;
    strip->base.colour = gui_colour(gui_colour_window);
    strip->base.on_update = strip_update;
    strip->hide_at = 0;
    ToolbarEntry table[strip_table_size];
    fill_strip_table(table);
    Toolbar* toolbar = toolbar_new(2, 2, -1, 2 + 16, table);
    add_child_top(&toolbar->base, &strip->base);

    ImageWidget* tab = image_widget_new(0, 0, pane_corner_tab_size - 1, pane_corner_tab_size - 1, picture_corner_tab);
    tab->base.on_event = corner_tab_event;
    add_child_top(&tab->base, obj);
    add_child_top(&strip->base, obj);
    pane->strip = &strip->base;
    return pane;
}
