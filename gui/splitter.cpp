#include "gui/splitter.h"

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"

namespace {

int32_t client_width_of(const GuiObject* obj) { return obj->client.x2 - obj->client.x1 + 1; }

// Another object may have taken the pointer shape since; only the recorded owner may set it back.
void set_arrow_if_owner(GuiObject* obj) {
    if (pointer_shape_owner == obj) set_pointer_shape(&pointer_shape_arrow);
}

// The drag moves the bar and the two facing edges by the same amount, cut
// so that the side it shrinks keeps its min_width; when the left side's
// limit cut the move, the right side's is not looked at.
void drag_bar(Splitter* splitter, int32_t dx) {
    GuiObject* left = splitter->left;
    GuiObject* right = splitter->right;
    if (!left || !right) return;
    const int32_t left_width = client_width_of(left);
    const int32_t right_width = client_width_of(right);
    // With a left width of 100, a minimum of 60 and dx = -50, the left side would end at 50, so dx
    // becomes 60 - 100 = -40.
    if (left_width + dx < left->min_width) dx = left->min_width - left_width;
    else if (right_width - dx < right->min_width) dx = right_width - right->min_width;
    if (dx == 0) return;
    place_object(right, right->outer.x1 + dx, right->outer.y1, right->outer.x2, right->outer.y2);
    place_object(left, left->outer.x1, left->outer.y1, left->outer.x2 + dx, left->outer.y2);
    const Rect& r = splitter->base.outer;
    place_object(&splitter->base, r.x1 + dx, r.y1, r.x2 + dx, r.y2);
}

void hide_bar(Splitter* splitter) {
    GuiObject* obj = &splitter->base;
    obj->hidden = 1;
    // Hidden, it hears no leave: give the pointer back now.
    splitter->armed = 0;
    set_arrow_if_owner(obj);
}

} // namespace

void splitter_event(GuiObject* obj, int32_t message, int32_t x, int32_t, int32_t buttons) {
    Splitter* splitter = gui_cast<Splitter>(obj);
    const bool held_here = (obj->pressed_inside & int32_t(button_left)) != 0;
    const bool no_buttons = buttons == 0;
    if ((message == msg_pointer_enter && no_buttons && !held_here) ||
        (message == msg_pointer_moved && no_buttons && obj->hovered)) {
        splitter->armed = 1;
        set_pointer_shape(&pointer_shape_h_arrows);
        pointer_shape_owner = obj;
    } else if ((message == msg_pointer_leave && no_buttons && !held_here) ||
               (message == msg_button_up && !obj->hovered)) {
        splitter->armed = 0;
        set_arrow_if_owner(obj);
    } else if (message == msg_pointer_moved && held_here && splitter->armed) {
        const int32_t dx = x - obj->last_x;
        if (dx != 0) drag_bar(splitter, dx);
    }
}

const GuiKind Splitter::gui_kind = {"splitter", &GuiObject::gui_kind};

Splitter* splitter_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GuiObject* left, GuiObject* right) {
    Splitter* splitter = static_cast<Splitter*>(mem_alloc(sizeof(Splitter)));
    GuiObject* obj = &splitter->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &Splitter::gui_kind;
    obj->colour = gui_colour(gui_colour_window);
    obj->on_event = splitter_event;
    splitter->left = left;
    splitter->right = right;
    splitter->armed = 0;
    splitter->keep_right = 0;
    return splitter;
}

void splitter_set_area(Splitter* splitter, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GuiObject* obj = &splitter->base;
    GuiObject* left = splitter->left;
    GuiObject* right = splitter->right;
    if (!left || !right) return;
    if (left->hidden) {
        hide_bar(splitter);
        place_object(right, x1, y1, x2, y2);
        return;
    }
    if (right->hidden) {
        hide_bar(splitter);
        place_object(left, x1, y1, x2, y2);
        return;
    }
    // Both sides show again, so this undoes an earlier hide_bar.
    obj->hidden = 0;
    const int32_t bar = obj->outer.x2 - obj->outer.x1 + 1;
    // How much wider the area is than the two sides and the bar were.
    const int32_t delta = (x2 - x1) - (right->outer.x2 - left->outer.x1);
    int32_t split = obj->outer.x2 + 1;
    if (!splitter->keep_right) {
        // The right side takes the difference: at width 120, minimum 100 and delta -50 it would
        // get 70, so the split moves 30 to the left.
        const int32_t shortfall = right->min_width - (client_width_of(right) + delta);
        if (shortfall > 0) split -= shortfall;
    } else {
        // Moving the split by delta leaves the right side's width alone; the left side takes the
        // difference.
        split += delta;
        const int32_t shortfall = left->min_width - (client_width_of(left) + delta);
        if (shortfall > 0) split += shortfall;
    }
    place_object(right, split, y1, x2, y2);
    place_object(obj, split - bar, y1, split - 1, y2);
    place_object(left, x1, y1, split - bar - 1, y2);
}
