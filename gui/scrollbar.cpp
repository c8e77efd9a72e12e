#include "gui/scrollbar.h"

#include "core/memory.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/pictures.h"

namespace {

int32_t width_of(const Rect& r) { return r.x2 - r.x1 + 1; }
int32_t height_of(const Rect& r) { return r.y2 - r.y1 + 1; }

// a × b / c in 64 bits, truncated towards zero as the integer division of
// the bar's arithmetic; 0 where the divisor is 0 (a bar too small to have a
// track, or an empty range).
int32_t mul_div(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t q = a * b / c;
    if (q > INT32_MAX) return INT32_MAX;
    if (q < INT32_MIN) return INT32_MIN;
    return int32_t(q);
}

void shift_subtree(GuiObject* obj, int32_t dx, int32_t dy) {
    obj->outer.x1 += dx;
    obj->outer.x2 += dx;
    obj->outer.y1 += dy;
    obj->outer.y2 += dy;
    obj->client.x1 += dx;
    obj->client.x2 += dx;
    obj->client.y1 += dy;
    obj->client.y2 += dy;
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) shift_subtree(c, dx, dy);
}

// Thickness minus one (t) and length minus one (S) of the bar's client area.
int32_t bar_t(const Scrollbar* bar) {
    const Rect& c = bar->base.client;
    return bar->horizontal ? c.y2 - c.y1 : c.x2 - c.x1;
}
int32_t bar_s(const Scrollbar* bar) {
    const Rect& c = bar->base.client;
    return bar->horizontal ? c.x2 - c.x1 : c.y2 - c.y1;
}

int32_t thumb_start(const Scrollbar* bar) {
    return mul_div(bar->position, bar->travel, int64_t(bar->maximum) - bar->minimum) + bar_t(bar) + 1;
}

// The thumb's rectangle for its start along the bar and its length: it
// spans length + 1 pixels from there and the bar's whole thickness.
Rect thumb_rect(const Scrollbar* bar, int32_t start, int32_t length) {
    const Rect& c = bar->base.client;
    if (bar->horizontal) return Rect{c.x1 + start, c.y1, c.x1 + start + length, c.y2};
    return Rect{c.x1, c.y1 + start, c.x2, c.y1 + start + length};
}

int32_t thumb_length(const Scrollbar* bar) {
    const int32_t t = bar_t(bar);
    const int32_t track = bar_s(bar) - 2 * t - 2;
    return mul_div(track, bar->visible, int64_t(bar->maximum) - bar->minimum + bar->visible);
}

void place_rect(GuiObject* obj, const Rect& r) { place_object(obj, r.x1, r.y1, r.x2, r.y2); }

// The two arrow buttons, square, at the two ends of the bar.
void button_rects(const Scrollbar* bar, Rect* decrease, Rect* increase) {
    const Rect& c = bar->base.client;
    const int32_t t = bar_t(bar), s = bar_s(bar);
    *decrease = Rect{c.x1, c.y1, c.x1 + t, c.y1 + t};
    *increase = bar->horizontal ? Rect{c.x1 + s - t, c.y1, c.x1 + s, c.y1 + t}
                                : Rect{c.x1, c.y1 + s - t, c.x1 + t, c.y1 + s};
}

void arrow_action(Button* button) {
    Scrollbar* bar = gui_cast<Scrollbar>(button->label.base.parent);
    if (!bar) return;
    scrollbar_step(bar, button == bar->decrease_button ? -bar->small_step : bar->small_step);
}

// A click on the track pages towards the side of the thumb it was on.
void track_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t) {
    Scrollbar* bar = gui_cast<Scrollbar>(obj);
    switch (message) {
    case msg_pointer_enter:
        obj->animated_fill = 1;
        break;
    case msg_pointer_leave:
        obj->animated_fill = 0;
        break;
    case msg_click: {
        const GuiObject* thumb = bar->thumb;
        const int32_t along = bar->horizontal ? x : y;
        const int32_t start = bar->horizontal ? thumb->client.x1 : thumb->client.y1;
        scrollbar_step(bar, along > start ? bar->page_step : -bar->page_step);
        break;
    }
    case msg_button_down:
        obj->colour = gui_colour(gui_colour_window);
        refresh_object(obj);
        break;
    case msg_button_up:
        obj->colour = gui_colour(gui_colour_dark);
        refresh_object(obj);
        break;
    default:
        break;
    }
}

// The thumb turns the pointer's movement along the bar into a step of the
// position in proportion to the range over the travel.
void thumb_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t buttons) {
    Scrollbar* bar = gui_cast<Scrollbar>(obj->parent);
    switch (message) {
    case msg_pointer_enter:
        obj->animated_fill = 1;
        break;
    case msg_pointer_leave:
        obj->animated_fill = 0;
        break;
    case msg_pointer_moved: {
        if (!bar || !(obj->pressed_inside & buttons) || bar->travel == 0) break;
        const int32_t moved = bar->horizontal ? x - obj->last_x : y - obj->last_y;
        scrollbar_step(bar, mul_div(moved, int64_t(bar->maximum) - bar->minimum, bar->travel));
        break;
    }
    default:
        break;
    }
}

// An owner destroyed with its bars, or a bar destroyed by itself, leaves no
// pointer to the bar behind.
void bar_destroy(GuiObject* obj) {
    GuiObject* owner = obj->parent;
    if (!owner) return;
    if (owner->hscrollbar == obj) owner->hscrollbar = nullptr;
    if (owner->vscrollbar == obj) owner->vscrollbar = nullptr;
}

// The bars made by layout_scrollbars keep their owner's scroll offset.
void scroll_owner(Scrollbar* bar, int32_t position) {
    GuiObject* owner = bar->base.parent;
    if (!owner) return;
    if (owner->hscrollbar == &bar->base) owner->scroll_x = position;
    else if (owner->vscrollbar == &bar->base) owner->scroll_y = position;
    else return;
    refresh_if_shown(owner);
}

void layout_axis(GuiObject* obj, bool horizontal, bool needed) {
    if (!(horizontal ? obj->want_hscroll : obj->want_vscroll)) return;
    const int32_t w = width_of(obj->client), h = height_of(obj->client);
    const int32_t content = horizontal ? obj->content_width : obj->content_height;
    GuiObject*& slot = horizontal ? obj->hscrollbar : obj->vscrollbar;
    int32_t& scroll = horizontal ? obj->scroll_x : obj->scroll_y;
    if (needed) {
        // Relative to the client area; the two bars meet without overlapping.
        const int32_t k = scrollbar_thickness;
        const Rect r = horizontal ? Rect{0, h - k, obj->vscrollbar ? w - k - 1 : w - 1, h - 1}
                                  : Rect{w - k, 0, w - 1, obj->hscrollbar ? h - k - 1 : h - 1};
        const bool made = slot == nullptr;
        if (made) {
            Scrollbar* fresh = scrollbar_new(r.x1, r.y1, r.x2, r.y2);
            fresh->position = scroll;
            add_child_bottom(&fresh->base, obj);
            slot = &fresh->base;
        } else {
            place_object(slot, obj->client.x1 + r.x1, obj->client.y1 + r.y1, obj->client.x1 + r.x2,
                         obj->client.y1 + r.y2);
        }
        Scrollbar* bar = gui_cast<Scrollbar>(slot);
        const int32_t length = horizontal ? width_of(slot->outer) : height_of(slot->outer);
        bar->minimum = 0;
        bar->maximum = content - length;
        bar->visible = length;
        bar->page_step = length - 4;
        bar->small_step = font_height;
        bar->on_change = scroll_owner;
        scrollbar_layout(bar);
        // Linking draws nothing: the new track needs drawing under its parts.
        if (made) refresh_if_shown(slot);
        return;
    }
    if (!slot) return;
    object_destroy(slot);
    slot = nullptr;
    if (scroll != 0) {
        scroll = 0;
        refresh_if_shown(obj);
    }
}

} // namespace

bool object_on_desktop(const GuiObject* obj) {
    if (!desktop) return false;
    while (obj->parent) obj = obj->parent;
    return obj == desktop;
}

void place_object(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (object_on_desktop(obj)) {
        set_rect(obj, x1, y1, x2, y2);
        return;
    }
    const int32_t dx = x1 - obj->outer.x1, dy = y1 - obj->outer.y1;
    if (dx || dy) shift_subtree(obj, dx, dy);
    const int32_t gx = x2 - obj->outer.x2, gy = y2 - obj->outer.y2;
    if (gx || gy) {
        obj->outer.x2 += gx;
        obj->outer.y2 += gy;
        obj->client.x2 += gx;
        obj->client.y2 += gy;
        layout_scrollbars(obj);
    }
    if (obj->on_moved) obj->on_moved(obj);
}

void refresh_if_shown(GuiObject* obj) {
    if (object_on_desktop(obj)) refresh_object(obj);
}

void layout_scrollbars(GuiObject* obj) {
    // A bar lies over the content's edge, so with one bar the content must
    // fit in what that bar leaves across: otherwise its last rows (or
    // columns) could never be brought into view.
    const int32_t w = width_of(obj->client), h = height_of(obj->client);
    const int32_t room = scrollbar_thickness + 1;
    bool horizontal = obj->want_hscroll && w < obj->content_width;
    bool vertical = obj->want_vscroll && h < obj->content_height;
    if (horizontal && !vertical) vertical = obj->want_vscroll && h - room < obj->content_height;
    if (vertical && !horizontal) horizontal = obj->want_hscroll && w - room < obj->content_width;
    // The vertical bar first, so the horizontal one knows where to end.
    layout_axis(obj, false, vertical);
    layout_axis(obj, true, horizontal);
    layout_axis(obj, false, vertical);
}

namespace {

// set_rect lays out a resized object's scrollbars through this slot
// (gui/gui_object.h), filled as the program starts whenever the scrollbar
// code is part of it.
struct LayoutSlot {
    LayoutSlot() { layout_scrollbars_routine = layout_scrollbars; }
} layout_slot;

} // namespace

const GuiKind Scrollbar::gui_kind = {"scrollbar", &GuiObject::gui_kind};

Scrollbar* scrollbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Scrollbar* bar = static_cast<Scrollbar*>(mem_alloc(sizeof(Scrollbar)));
    GuiObject* obj = &bar->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &Scrollbar::gui_kind;
    obj->colour = gui_colour(gui_colour_dark);
    obj->on_event = track_event;
    obj->on_destroy = bar_destroy;
    bar->horizontal = width_of(obj->client) >= height_of(obj->client) ? 1 : 0;
    bar->position = 0;
    bar->minimum = 0;
    bar->maximum = 100;
    bar->small_step = 5;
    bar->page_step = 25;
    bar->visible = 20;
    bar->on_change = nullptr;

    // Made relative to the bar, which is not linked yet.
    const int32_t t = bar_t(bar), s = bar_s(bar);
    const Rect increase = bar->horizontal ? Rect{s - t, 0, s, t} : Rect{0, s - t, t, s};
    bar->decrease_button =
        icon_button_new(0, 0, t, t, bar->horizontal ? picture_arrow_left : picture_arrow_up);
    bar->increase_button = icon_button_new(increase.x1, increase.y1, increase.x2, increase.y2,
                                           bar->horizontal ? picture_arrow_right : picture_arrow_down);
    bar->decrease_button->action = arrow_action;
    bar->increase_button->action = arrow_action;
    add_child_top(&bar->decrease_button->label.base, obj);
    add_child_top(&bar->increase_button->label.base, obj);

    // Highest of the bar's children, so nothing above it needs taking away
    // when it moves over its save-under.
    GuiObject* thumb = object_new(0, 0, 0, 0);
    thumb->save_under = 1;
    thumb->border = 2;
    thumb->colour = gui_colour(gui_colour_window);
    thumb->on_event = thumb_event;
    bar->thumb = thumb;
    const int32_t length = thumb_length(bar);
    bar->travel = (s - 2 * t - 2) - length;
    const Rect r = thumb_rect(bar, thumb_start(bar), length);
    thumb->outer = r;
    thumb->client = Rect{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1};
    // Placed in the bar's own frame already: undo the shift linking applies.
    shift_subtree(thumb, -obj->client.x1, -obj->client.y1);
    add_child_top(thumb, obj);
    return bar;
}

void scrollbar_layout(Scrollbar* bar) {
    const int32_t t = bar_t(bar);
    const int32_t track = bar_s(bar) - 2 * t - 2;
    const int32_t length = thumb_length(bar);
    bar->travel = track - length;
    const int32_t before = bar->position;
    if (bar->position > bar->maximum) bar->position = bar->maximum;
    else if (bar->position < bar->minimum) bar->position = bar->minimum;
    if (bar->position != before && bar->on_change) bar->on_change(bar, bar->position);
    place_rect(bar->thumb, thumb_rect(bar, thumb_start(bar), length));
    Rect decrease, increase;
    button_rects(bar, &decrease, &increase);
    place_rect(&bar->decrease_button->label.base, decrease);
    place_rect(&bar->increase_button->label.base, increase);
}

void scrollbar_step(Scrollbar* bar, int32_t delta) {
    int64_t p = int64_t(bar->position) + delta;
    if (p > bar->maximum) p = bar->maximum;
    if (p < bar->minimum) p = bar->minimum;
    bar->position = int32_t(p);
    GuiObject* thumb = bar->thumb;
    const Rect& c = bar->base.client;
    const int32_t target = (bar->horizontal ? c.x1 : c.y1) + thumb_start(bar);
    const int32_t shift = target - (bar->horizontal ? thumb->outer.x1 : thumb->outer.y1);
    const int32_t dx = bar->horizontal ? shift : 0, dy = bar->horizontal ? 0 : shift;
    const Rect& r = thumb->outer;
    place_object(thumb, r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy);
    if (bar->on_change) bar->on_change(bar, bar->position);
}

bool scroll_by_wheel(GuiObject* obj, int32_t notches) {
    for (GuiObject* o = obj; o; o = o->parent) {
        if (!o->vscrollbar) continue;
        Scrollbar* bar = gui_cast<Scrollbar>(o->vscrollbar);
        const int64_t delta = int64_t(notches) * wheel_rows_per_notch * bar->small_step;
        scrollbar_step(bar, delta > INT32_MAX ? INT32_MAX : delta < INT32_MIN ? INT32_MIN : int32_t(delta));
        return true;
    }
    return false;
}
