// The four panes' container: the layout, the dividers and their dragging,
// and the pass that plays the animation and projects the panes.
#include "editor/quad_view.h"

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/pane.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "gui/gui_step.h"
#include "gui/pictures.h"
#include "render/animation.h"
#include "render/view_transform.h"

uint8_t quad_view_draw_together = 1;
int32_t quad_view_panes_drawn_together = 0;

namespace {

QuadView* view_of(GuiObject* obj) { return gui_cast<QuadView>(obj); }
GuiObject* pane_object(const QuadView* view, int32_t which) { return &view->panes[which]->base; }

// The gaps between the panes, from where the panes are: the vertical one
// between the left and right panes, the horizontal one between the top and
// bottom panes, each across the whole client area.
Rect vertical_gap(const QuadView* view) {
    const Rect& c = view->base.client;
    return Rect{pane_object(view, quad_top_left)->outer.x2 + 1, c.y1, pane_object(view, quad_top_right)->outer.x1 - 1,
                c.y2};
}
Rect horizontal_gap(const QuadView* view) {
    const Rect& c = view->base.client;
    return Rect{c.x1, pane_object(view, quad_top_left)->outer.y2 + 1, c.x2,
                pane_object(view, quad_bottom_left)->outer.y1 - 1};
}

void draw_divider(const Rect& r, uint8_t colour) {
    if (r.x1 > r.x2 || r.y1 > r.y2) return;
    draw_bevel(r.x1, r.y1, r.x2, r.y2, colour);
    fill_plasma_rect(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1, colour);
}

void draw_dividers(const QuadView* view) {
    if (view->one_pane) return;
    const uint8_t colour = gui_colour(gui_colour_window);
    draw_divider(vertical_gap(view), colour);
    draw_divider(horizontal_gap(view), colour);
}

// The dividers, then, when the view is drawn with two or more of its panes
// due for drawing afresh (a window brought up while the model plays), those
// panes together, before draw_object comes to them.
void quad_view_paint(GuiObject* obj) {
    QuadView* view = view_of(obj);
    draw_dividers(view);
    if (!quad_view_draw_together) return;
    // In the order draw_object draws them; anything else between them would
    // be drawn over them, so then they are left to their own paint.
    Pane* panes[quad_pane_count];
    int32_t count = 0;
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) {
        Pane* found = nullptr;
        for (Pane* pane : view->panes)
            if (c == &pane->base) found = pane;
        if (!found || count == quad_pane_count) return;
        panes[count++] = found;
    }
    quad_view_panes_drawn_together += pane_paint_ahead(panes, count);
}

// The dividers alone, under what floats above the view.
void repaint_dividers(QuadView* view) {
    GuiObject* obj = &view->base;
    // Only what is on the screen: not before the view's window joins the
    // desktop (its save-under would keep the dividers), nor while it is
    // minimised, nor past its window's client area.
    if (view->one_pane || obj->hidden || !ancestors_shown(obj)) return;
    hide_above(obj);
    clip_push_ancestors(obj);
    clip_push_client(obj);
    draw_dividers(view);
    clip_pop();
    clip_pop();
    redraw_above(obj);
}

// Projects every pane; the repaints they ask for are carried out
// afterwards, together where they can be.
void project_panes(QuadView* view) {
    Model* model = view->model;
    PaneView* views[quad_pane_count];
    for (int32_t i = 0; i < quad_pane_count; ++i) views[i] = &view->panes[i]->view;
    if (!quad_view_draw_together) {
        project_model_panes(model, views, quad_pane_count);
        return;
    }
    PaneView* asking_views[quad_pane_count];
    const int32_t asked = project_model_panes_deferred(model, views, quad_pane_count, asking_views);
    Pane* asking[quad_pane_count];
    for (int32_t i = 0; i < asked; ++i) asking[i] = pane_of_view(asking_views[i]);
    quad_view_panes_drawn_together += pane_repaint_together(asking, asked);
}

// Every pass: the animation step, then, when the model or a view changed,
// every pane projected (hidden ones too) with the main pane first, which
// rotates the model once for all four.
GuiObject* quad_view_update(GuiObject* obj) {
    QuadView* view = view_of(obj);
    Model* model = view->model;
    if (!model) return obj;
    animation_tick(model);
    // Playback and spinning ask for every frame: the blend moves on, and
    // frames of a group and the pictures of a skin group change at their
    // own intervals (a pass that finds nothing changed sends nothing).
    if (model->spinning || model->playing) gui_want_frame();
    if (model->needs_transform) {
        for (Pane* pane : view->panes) pane_follow_object(pane);
        project_panes(view);
    }
    return obj;
}

// After the view was moved or resized: the bottom-right pane's top-left
// corner stays where it is (within the client area) and the others fit
// round it.
void quad_view_layout(GuiObject* obj) {
    QuadView* view = view_of(obj);
    const Rect c = obj->client;
    if (view->one_pane) {
        set_rect(pane_object(view, quad_top_left), c.x1, c.y1, c.x2, c.y2);
        return;
    }
    const Rect& split = pane_object(view, quad_bottom_right)->outer;
    const int32_t sx = split.x1 < c.x2 ? split.x1 : c.x2;
    const int32_t sy = split.y1 < c.y2 ? split.y1 : c.y2;
    const int32_t gap = quad_divider_width + 1;
    set_rect(pane_object(view, quad_bottom_right), sx, sy, c.x2, c.y2);
    set_rect(pane_object(view, quad_bottom_left), c.x1, sy, sx - gap, c.y2);
    set_rect(pane_object(view, quad_top_left), c.x1, c.y1, sx - gap, sy - gap);
    set_rect(pane_object(view, quad_top_right), sx, c.y1, c.x2, sy - gap);
    repaint_dividers(view);
}

// ---------------------------------------------------------------------------
// Divider dragging. The pointer reaches the view itself only between the
// panes (or on its border).

int32_t divider_at(const QuadView* view, int32_t x, int32_t y) {
    const Rect& tl = pane_object(view, quad_top_left)->client;
    if (x < tl.x2) return quad_divider_horizontal;
    if (y < tl.y2) return quad_divider_vertical;
    if (x > pane_object(view, quad_top_right)->client.x1) return quad_divider_horizontal;
    if (y > pane_object(view, quad_bottom_left)->client.y1) return quad_divider_vertical;
    return quad_divider_crossing;
}

bool in_rect(const Rect& r, int32_t x, int32_t y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

void leave_divider(QuadView* view) {
    if (pointer_shape_owner == &view->base) set_pointer_shape(&pointer_shape_arrow);
    view->divider = quad_divider_none;
}

void point_at_divider(QuadView* view, int32_t x, int32_t y) {
    if (view->one_pane || !in_rect(view->base.client, x, y)) {
        leave_divider(view);
        return;
    }
    view->divider = divider_at(view, x, y);
    static const PointerShape* const shapes[] = {&pointer_shape_four_way, &pointer_shape_h_arrows,
                                                 &pointer_shape_v_arrows};
    set_pointer_shape(shapes[view->divider]);
    pointer_shape_owner = &view->base;
}

int32_t width_of(const Rect& r) { return r.x2 - r.x1 + 1; }
int32_t height_of(const Rect& r) { return r.y2 - r.y1 + 1; }

// Moves the dividers by (dx, dy), no further than leaves every pane a size
// of at least 0.
void move_dividers(QuadView* view, int32_t dx, int32_t dy) {
    GuiObject* tl = pane_object(view, quad_top_left);
    GuiObject* tr = pane_object(view, quad_top_right);
    GuiObject* bl = pane_object(view, quad_bottom_left);
    GuiObject* br = pane_object(view, quad_bottom_right);
    if (dx < -width_of(tl->client)) dx = -width_of(tl->client);
    if (dx > width_of(tr->client)) dx = width_of(tr->client);
    if (dy < -height_of(tl->client)) dy = -height_of(tl->client);
    if (dy > height_of(bl->client)) dy = height_of(bl->client);
    if (!dx && !dy) return;
    const Rect a = tl->outer, b = tr->outer, c = bl->outer, d = br->outer;
    set_rect(tl, a.x1, a.y1, a.x2 + dx, a.y2 + dy);
    set_rect(tr, b.x1 + dx, b.y1, b.x2, b.y2 + dy);
    set_rect(bl, c.x1, c.y1 + dy, c.x2 + dx, c.y2);
    set_rect(br, d.x1 + dx, d.y1 + dy, d.x2, d.y2);
    repaint_dividers(view);
}

void quad_view_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    QuadView* view = view_of(obj);
    const bool no_button = (button & int32_t(button_left | button_right)) == 0;
    if ((message == msg_pointer_enter && no_button && !obj->pressed_inside) ||
        (message == msg_pointer_moved && no_button && obj->hovered)) {
        point_at_divider(view, x, y);
    } else if ((message == msg_pointer_leave && no_button && !obj->pressed_inside) ||
               (message == msg_button_up && !obj->hovered)) {
        leave_divider(view);
    } else if (message == msg_pointer_moved && (obj->pressed_inside & int32_t(button_left)) &&
               view->divider != quad_divider_none && !view->one_pane) {
        int32_t dx = x - obj->last_x, dy = y - obj->last_y;
        if (view->divider == quad_divider_horizontal) dx = 0;
        if (view->divider == quad_divider_vertical) dy = 0;
        if (dx || dy) move_dividers(view, dx, dy);
    }
}

} // namespace

/*
================
quad_view_new

Four panes share the client area with 4-pixel gaps between them, the left
and top ones (w + 1) × (h + 1) pixels; with one pane the first fills it
and the other three wait hidden.
================
*/
const GuiKind QuadView::gui_kind = {"quad view", &GuiObject::gui_kind};

QuadView* quad_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model) {
    QuadView* view = static_cast<QuadView*>(mem_alloc(sizeof(QuadView)));
    GuiObject* obj = object_init(&view->base, x1, y1, x2, y2);
    obj->kind = &QuadView::gui_kind;
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->min_width = 4;
    obj->min_height = 4;
    obj->paint = quad_view_paint;
    obj->on_event = quad_view_event;
    obj->on_update = quad_view_update;
    obj->on_moved = quad_view_layout;
    view->divider = quad_divider_none;
    view->model = model;
    view->history = nullptr;
    view->one_pane = startinonepane ? 1 : 0;

    const int32_t W = obj->client.x2 - obj->client.x1 + 1, H = obj->client.y2 - obj->client.y1 + 1;
    int32_t w = W - 2, h = H - 2;
    if (!view->one_pane) {
        w = (w - quad_divider_width) / 2;
        h = (h - quad_divider_width) / 2;
    }
    const int32_t gap = quad_divider_width + 1;
    struct Placement {
        Rect r;
        uint8_t kind;
    };
    const Placement placements[quad_pane_count] = {
        {view->one_pane ? Rect{0, 0, W - 1, H - 1} : Rect{0, 0, w, h}, view_kind_main},
        {Rect{w + gap, 0, W - 1, h}, view_kind_side},
        {Rect{0, h + gap, w, H - 1}, view_kind_top},
        {Rect{w + gap, h + gap, W - 1, H - 1}, view_kind_back},
    };
    for (int32_t i = 0; i < quad_pane_count; ++i) {
        const Placement& p = placements[i];
        Pane* pane = pane_new(p.r.x1, p.r.y1, p.r.x2, p.r.y2, p.kind, model);
        pane->base.hidden = view->one_pane && i != quad_top_left;
        add_child_bottom(&pane->base, obj);
        view->panes[i] = pane;
    }
    if (model) animation_tick(model);
    return view;
}

void quad_view_one_pane(QuadView* view) {
    for (int32_t i = quad_top_left + 1; i < quad_pane_count; ++i) pane_object(view, i)->hidden = 1;
    view->one_pane = 1;
    view->divider = quad_divider_none;
    const Rect c = view->base.client;
    set_rect(pane_object(view, quad_top_left), c.x1, c.y1, c.x2, c.y2);
    refresh_object(&view->base);
}

void quad_view_reset_views(QuadView* view) {
    for (int32_t i = 0; i < quad_pane_count; ++i) reset_view(&view->panes[i]->view);
    if (Model* model = view->panes[0]->view.model) {
        model->yaw = model_initial_yaw;
        model->pitch = model_initial_pitch;
        model->needs_transform = 1;
    }
}

void quad_view_four_panes(QuadView* view) {
    view->one_pane = 0;
    const Rect c = view->base.client;
    const int32_t sx = (c.x1 + c.x2 - quad_divider_width) / 2;
    const int32_t sy = (c.y1 + c.y2 - quad_divider_width) / 2;
    const int32_t gap = quad_divider_width + 1;
    const Rect rects[quad_pane_count] = {
        {c.x1, c.y1, sx, sy},
        {sx + gap, c.y1, c.x2, sy},
        {c.x1, sy + gap, sx, c.y2},
        {sx + gap, sy + gap, c.x2, c.y2},
    };
    for (int32_t i = 0; i < quad_pane_count; ++i) pane_object(view, i)->hidden = 0;
    for (int32_t i = 0; i < quad_pane_count; ++i) {
        const Rect& r = rects[i];
        set_rect(pane_object(view, i), r.x1, r.y1, r.x2, r.y2);
    }
    repaint_dividers(view);
}

void quad_view_set_drop_hooks(QuadView* view, void (*rule)(GuiObject* receiver, int32_t message),
                              GuiObject* const* receiver) {
    for (Pane* pane : view->panes) {
        pane->picture_drop_rule = rule;
        pane->drop_receiver = receiver;
    }
}

void quad_view_set_history(QuadView* view, EditHistory* history) { view->history = history; }

EditHistory* quad_view_history_of(const GuiObject* pane) {
    const GuiObject* parent = pane ? pane->parent : nullptr;
    if (!parent || !gui_is(parent, QuadView::gui_kind)) return nullptr;
    return gui_cast<QuadView>(parent)->history;
}
