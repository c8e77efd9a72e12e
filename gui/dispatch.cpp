// Pointer dispatch. The walk is post-order, the highest child first, so the
// object that ends up hovered is the highest one under the pointer that is
// not mouse_transparent; everything it covers is told so through `covered`.
#include "gui/dispatch.h"

#include "devices/timer.h"
#include "devices/video.h"
#include "gui/drag_drop.h"
#include "gui/gui_step.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "graphics/font.h"

Rect dispatch_clip = {0, 0, -1, -1};

namespace {

int32_t now() { return int32_t(clock_ms()); }

void send(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    obj->on_event(obj, message, x, y, button);
}

Rect intersect(const Rect& a, const Rect& b) {
    return Rect{a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
                a.y2 < b.y2 ? a.y2 : b.y2};
}

// The tooltip is a Label on the desktop, below the pointer, or above it
// where it would run past the bottom of the screen.
void tooltip_show(GuiObject* obj, int32_t px, int32_t py) {
    const char* text = obj->tooltip_text;
    Label* tip = label_new(0, 0, 0, 0, text);
    // Measured as shown, spelling variants included.
    const int32_t w = text_width(tip->text ? tip->text : "");
    const int32_t h = text_height(tip->text ? tip->text : "");
    int32_t x1 = px, y1 = py + tooltip_offset_y;
    int32_t x2 = x1 + w + 2, y2 = y1 + h + 2;
    if (x1 < 0) {
        x2 -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        y2 -= y1;
        y1 = 0;
    }
    if (x2 >= screen_width) {
        x1 -= x2 - (screen_width - 1);
        x2 = screen_width - 1;
    }
    if (y2 >= screen_height) {
        y2 = py - 6;
        y1 = y2 - (h + 2);
    }
    GuiObject* t = &tip->base;
    t->outer = t->client = Rect{x1, y1, x2, y2};
    t->on_top = 1;
    t->save_under = 1;
    tip->h_align = align_centre;
    tip->v_align = align_centre;
    tip->text_colour = 0;
    t->border = 2;
    t->colour = 154;
    t->animated_fill = 1;
    desktop_add(t);
    refresh_object(t);
    obj->tooltip_object = t;
    obj->tooltip_shown = 1;
}

// Moves the focus chain to obj: every object of the old chain loses the
// focus (from the deepest up), then obj and its ancestors gain it.
void move_focus(GuiObject* obj, int32_t x, int32_t y, int32_t b) {
    for (GuiObject* o = focused_object; o && o->focused; o = o->parent) {
        o->focused = 0;
        send(o, msg_focus_lost, x, y, b);
    }
    focused_object = obj;
    for (GuiObject* o = obj; o && !o->focused; o = o->parent) {
        o->focused = 1;
        send(o, msg_focus_gained, x, y, b);
    }
}

void button_step(GuiObject* obj, int32_t b, int32_t* phase, int32_t x, int32_t y, uint32_t buttons) {
    const int32_t was = obj->last_buttons & b;
    const int32_t is = int32_t(buttons) & b;
    // A click that waited for a second press that never came.
    if (*phase == 2 && now() >= obj->double_click_due) {
        send(obj, msg_click, x, y, is);
        *phase = 0;
    }
    if (was == is) return;
    if (is) {
        // Only the object under the pointer takes a press.
        if (!obj->hovered) return;
        if (!obj->focused) move_focus(obj, x, y, b);
        obj->pressed_inside |= b;
        send(obj, msg_button_down, x, y, b);
        if (*phase == 0) obj->double_click_due = now() + double_click_ms;
        if (++*phase == 3) {
            *phase = 0;
            send(obj, msg_double_click, x, y, b);
        }
        return;
    }
    if (drag_state.active && obj->hovered) {
        send(obj, msg_drop, x, y, int32_t(buttons));
        drag_finish();
    }
    if (obj->pressed_inside & b) {
        obj->pressed_inside &= ~b;
        send(obj, msg_button_up, x, y, b);
        if (*phase != 0) {
            ++*phase;
            if (!obj->want_double_click) {
                *phase = 0;
                if (obj->hovered) send(obj, msg_click, x, y, b);
            }
        }
    }
}

} // namespace

void tooltip_remove(GuiObject* obj) {
    if (!obj->tooltip_shown) return;
    GuiObject* tip = obj->tooltip_object;
    obj->tooltip_shown = 0;
    obj->tooltip_object = nullptr;
    if (tip) object_destroy(tip);
}

GuiObject* hovered_object(GuiObject* obj) {
    while (obj && !obj->hovered) {
        GuiObject* below = nullptr;
        if (obj->child_hovered)
            for (GuiObject* c = obj->first_child; c && !below; c = c->next_sibling)
                if (!c->hidden && (c->hovered || c->child_hovered)) below = c;
        obj = below;
    }
    return obj;
}

void dispatch_pointer(GuiObject* obj, int32_t x, int32_t y, uint32_t buttons) {
    if (obj->hidden) {
        obj->hovered = obj->child_hovered = obj->focused = 0;
        return;
    }
    const Rect saved_clip = dispatch_clip;
    dispatch_clip = intersect(dispatch_clip, obj->client);
    int32_t claimed = obj->covered;
    int32_t below = 0;
    GuiObject* child = obj->first_child;
    while (child && child->next_sibling) child = child->next_sibling;
    while (child) {
        child->covered = claimed;
        dispatch_pointer(child, x, y, buttons);
        const int32_t under = child->hovered | child->child_hovered;
        claimed |= under;
        below |= under;
        child = child->prev_sibling;
    }
    dispatch_clip = saved_clip;
    obj->child_hovered = below;
    obj->covered = claimed;

    if (x != obj->last_x || y != obj->last_y) {
        int32_t inside = 0;
        if (!obj->covered && !obj->mouse_transparent) {
            const Rect r = intersect(obj->outer, dispatch_clip);
            inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
        }
        if (inside != obj->hovered) {
            if (!inside) {
                tooltip_remove(obj);
                send(obj, drag_state.active ? msg_drag_leave : msg_pointer_leave, x, y, int32_t(buttons));
            } else {
                send(obj, drag_state.active ? msg_drag_enter : msg_pointer_enter, x, y, int32_t(buttons));
                obj->tooltip_due = now() + tooltip_delay_ms;
            }
        }
        obj->hovered = inside;
        // Any movement cancels pending clicks and double clicks.
        obj->click_phase_left = obj->click_phase_right = 0;
        send(obj, msg_pointer_moved, x, y, int32_t(buttons));
    }

    if (obj->hovered && obj->tooltip_text && !obj->tooltip_shown && now() >= obj->tooltip_due)
        tooltip_show(obj, x, y);

    button_step(obj, int32_t(button_left), &obj->click_phase_left, x, y, buttons);
    button_step(obj, int32_t(button_right), &obj->click_phase_right, x, y, buttons);

    // The passes the tooltip and a waiting click need.
    if (obj->hovered && obj->tooltip_text && !obj->tooltip_shown && now() < obj->tooltip_due)
        gui_want_pass_at(uint32_t(obj->tooltip_due));
    if ((obj->click_phase_left == 2 || obj->click_phase_right == 2) && now() < obj->double_click_due)
        gui_want_pass_at(uint32_t(obj->double_click_due));

    obj->last_buttons = uint16_t(buttons);
    obj->last_x = x;
    obj->last_y = y;
    obj->covered = 0;
}
