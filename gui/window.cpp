// Windows: the frame and its title bar, the cascade, moving by the title
// bar, resizing by the edges, maximise, restore, minimise, activation and
// closing.
#include "gui/window.h"

#include <climits>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "gui/button.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/taskbar.h"

Window* active_window = nullptr;

namespace {

constexpr int32_t cascade_start_x = 16, cascade_start_y = 32;
constexpr int32_t cascade_step = 16;
constexpr int32_t cascade_limit_y = 256, cascade_back = 224;
constexpr int32_t frame_inset = 2;
constexpr int32_t title_button_width = 12;
constexpr int32_t caption_left = 14; // the icon's columns come first

} // namespace

int32_t window_cascade_x = cascade_start_x, window_cascade_y = cascade_start_y;

void window_cascade_reset() {
    window_cascade_x = cascade_start_x;
    window_cascade_y = cascade_start_y;
}

namespace {

GuiObject* button_object(Button* button) { return &button->label.base; }

// Title-bar buttons sit in the title bar, which sits in the window.
Window* window_of_title_button(Button* button) {
    GuiObject* bar = button_object(button)->parent;
    return bar ? gui_cast<Window>(bar->parent) : nullptr;
}

void close_clicked(Button* button) {
    if (Window* w = window_of_title_button(button)) window_close_request(w);
}

void maximise_clicked(Button* button) {
    Window* w = window_of_title_button(button);
    if (!w) return;
    if (w->maximised) window_restore(w);
    else window_maximise(w);
}

void minimise_clicked(Button* button) {
    if (Window* w = window_of_title_button(button)) window_minimise(w);
}

// A title-bar button repaints itself when pressed and released; a narrow
// window's buttons reach past the window's client area, where they are cut
// off as the window's own draw cuts them off.
void title_button_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    if (message != msg_button_down && message != msg_button_up) {
        button_event(obj, message, x, y, button);
        return;
    }
    clip_push_ancestors(obj);
    button_event(obj, message, x, y, button);
    clip_pop();
}

Button* title_button_new(int32_t x1, int32_t x2, const Image* picture, ButtonAction action, GuiObject* bar) {
    Button* b = icon_button_new(x1, 1, x2, 13, picture);
    b->face_colour = gui_colour(title_colour_active);
    button_object(b)->colour = b->face_colour;
    button_object(b)->on_event = title_button_event;
    b->action = action;
    add_child_top(button_object(b), bar);
    return b;
}

// A step of d within [lo, hi]; a step that would not reach back into the
// range is still allowed as far as it goes towards it, but never away.
int32_t limit_step(int32_t d, int32_t lo, int32_t hi) {
    if (d < lo) d = lo < 0 ? lo : (d > 0 ? d : 0);
    if (d > hi) d = hi > 0 ? hi : (d < 0 ? d : 0);
    return d;
}

// The title bar stays reachable: it never goes under the top bar nor below
// the screen's bottom edge, and at least title_bar_height columns of its
// caption strip (between the icon and the buttons, the part that takes a
// press for moving) stay on the screen, or the whole strip when it is
// narrower than that.
void drag_window(Window* w, int32_t dx, int32_t dy) {
    const GuiObject* bar = w->title_bar;
    const int32_t strip_x1 = w->icon_widget ? w->icon_widget->base.outer.x2 + 1 : bar->outer.x1;
    const int32_t strip_x2 = w->minimise_button ? button_object(w->minimise_button)->outer.x1 - 1 : bar->outer.x2;
    int32_t need = strip_x2 - strip_x1 + 1;
    if (need > title_bar_height) need = title_bar_height;
    if (need < 0) need = 0;
    dx = limit_step(dx, need - 1 - strip_x2, screen_width - need - strip_x1);
    dy = limit_step(dy, top_bar_bottom + 1 - bar->outer.y1, screen_height - title_bar_height - bar->outer.y1);
    if (dx || dy) move_by(&w->base, dx, dy);
}

// Moving: a press in the title bar (not on one of its buttons) drags the
// window until the button is released.
void title_bar_event(GuiObject* bar, int32_t message, int32_t x, int32_t y, int32_t) {
    Window* w = gui_cast<Window>(bar->parent);
    if (!w) return;
    if (message == msg_focus_gained) {
        window_activate(w);
        return;
    }
    if (message != msg_pointer_moved) return;
    // Over one of its buttons: a press that started on a button never drags.
    if (bar->covered) {
        bar->pressed_inside &= ~int32_t(button_left);
        return;
    }
    if (!(bar->pressed_inside & int32_t(button_left)) || w->maximised) return;
    drag_window(w, x - bar->last_x, y - bar->last_y);
}

void set_shape(Window* w, const PointerShape* shape) {
    set_pointer_shape(shape);
    pointer_shape_owner = &w->base;
}

void restore_arrow(Window* w) {
    if (pointer_shape_owner == &w->base) set_pointer_shape(&pointer_shape_arrow);
}

// The window itself is under the pointer only on its frame, where no child
// covers it; which edges the pointer is on decides the pointer's shape.
void track_edges(Window* w, int32_t x, int32_t y) {
    const Rect& c = w->base.client;
    int32_t edges = 0;
    if (x < c.x1) edges |= window_edge_left;
    else if (x > c.x2) edges |= window_edge_right;
    if (y < c.y1) edges |= window_edge_top;
    else if (y > c.y2) edges |= window_edge_bottom;
    w->resize_edges = edges;
    const bool horizontal = edges & (window_edge_left | window_edge_right);
    const bool vertical = edges & (window_edge_top | window_edge_bottom);
    if (horizontal && vertical) {
        const bool falling = edges == (window_edge_left | window_edge_top) ||
                             edges == (window_edge_right | window_edge_bottom);
        set_shape(w, falling ? &pointer_shape_diag_down : &pointer_shape_diag_up);
    } else if (horizontal) {
        set_shape(w, &pointer_shape_h_arrows);
    } else if (vertical) {
        set_shape(w, &pointer_shape_v_arrows);
    } else {
        restore_arrow(w);
    }
}

// A dragged edge follows the pointer until the window is as small as it may
// be; a dragged left or top edge then stops where it is, the opposite edge
// never moves. A top edge also stops below the top bar, so the title bar
// stays reachable.
void resize_by_edges(Window* w, int32_t dx, int32_t dy) {
    GuiObject* obj = &w->base;
    const Rect r = obj->outer;
    const int32_t edges = w->resize_edges;
    const bool left = edges & window_edge_left, right = edges & window_edge_right;
    const bool top = edges & window_edge_top, bottom = edges & window_edge_bottom;
    if (left || right) {
        const int32_t width = r.x2 - r.x1 + 1 + (left ? -dx : dx);
        if (width < obj->min_width) dx += left ? width - obj->min_width : obj->min_width - width;
    } else {
        dx = 0;
    }
    if (top || bottom) {
        const int32_t height = r.y2 - r.y1 + 1 + (top ? -dy : dy);
        if (height < obj->min_height) dy += top ? height - obj->min_height : obj->min_height - height;
        if (top && w->title_bar) dy = limit_step(dy, top_bar_bottom + 1 - w->title_bar->outer.y1, INT32_MAX);
    } else {
        dy = 0;
    }
    if (!dx && !dy) return;
    set_rect(obj, r.x1 + (left ? dx : 0), r.y1 + (top ? dy : 0), r.x2 + (right ? dx : 0), r.y2 + (bottom ? dy : 0));
}

void place_title_button(Button* button, int32_t right, bool* changed) {
    GuiObject* o = button_object(button);
    const int32_t left = right - title_button_width + 1;
    if (o->outer.x1 == left && o->outer.x2 == right) return;
    o->outer.x1 = left;
    o->outer.x2 = right;
    o->client.x1 = left + 1;
    o->client.x2 = right - 1;
    *changed = true;
}

} // namespace

const GuiKind Window::gui_kind = {"window", &GuiObject::gui_kind};

Window* window_init(Window* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                    const Image* icon) {
    if (x1 == -1 && y1 == -1) {
        // The cascade starts again from its first place when the window's
        // title bar would leave the bottom of the screen there.
        if (window_cascade_y + frame_inset + title_bar_height > screen_height - 1) window_cascade_reset();
        x1 = window_cascade_x;
        y1 = window_cascade_y;
        // A window wider than the rest of the screen row keeps its close
        // button on the screen; the steps down still set the title bars apart.
        if (x1 + x2 > screen_width - 1) x1 = screen_width - 1 - x2 < 0 ? 0 : screen_width - 1 - x2;
        x2 += x1;
        y2 += y1;
        window_cascade_x += cascade_step;
        window_cascade_y += cascade_step;
        if (window_cascade_y >= cascade_limit_y) {
            window_cascade_x -= cascade_back;
            window_cascade_y -= cascade_back;
        }
    }
    GuiObject* obj = object_init(&w->base, x1, y1, x2, y2);
    obj->kind = &Window::gui_kind;
    obj->save_under = 1;
    obj->border = 2;
    obj->colour = gui_colour(gui_colour_window);
    obj->client = Rect{x1 + frame_inset, y1 + frame_inset, x2 - frame_inset, y2 - frame_inset};
    obj->min_width = 32;
    obj->min_height = 20;
    obj->on_event = window_event;
    obj->on_destroy = window_destroy;
    obj->on_moved = window_layout_title_bar;
    w->close_query = nullptr;
    w->resize_edges = 0;
    w->on_resized = nullptr;
    w->resizable = 1;
    w->taskbar_entry = nullptr;
    w->maximised = 0;
    w->restore_rect = obj->outer;

    // Relative to the client area; the layout on the first move puts the
    // buttons one pixel further right, each 12 wide.
    const int32_t width = obj->client.x2 - obj->client.x1 + 1;
    GuiObject* bar = object_new(0, 0, width - 1, title_bar_height - 1);
    bar->colour = gui_colour(title_colour_active);
    bar->on_event = title_bar_event;
    add_child_top(bar, obj);
    w->title_bar = bar;

    Label* label = label_new(caption_left, 0, width - 1, title_bar_height - 1, caption);
    label->base.mouse_transparent = 1;
    label->text_colour = title_text_colour;
    label->h_align = align_start;
    label->v_align = align_centre;
    add_child_top(&label->base, bar);
    w->title_label = label;

    w->icon_widget = image_widget_new(0, 0, caption_left - 1, title_bar_height - 1, icon);
    add_child_top(&w->icon_widget->base, bar);

    w->close_button = title_button_new(width - 14, width - 2, picture_close, close_clicked, bar);
    w->maximise_button = title_button_new(width - 26, width - 15, picture_maximise, maximise_clicked, bar);
    w->minimise_button = title_button_new(width - 38, width - 27, picture_minimise, minimise_clicked, bar);

    taskbar_add(taskbar, w);

    Window* previous = active_window;
    active_window = w;
    if (previous && previous != w) window_deactivate(previous);
    return w;
}

Window* window_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption, const Image* icon) {
    Window* w = static_cast<Window*>(mem_alloc(sizeof(Window)));
    return window_init(w, x1, y1, x2, y2, caption, icon);
}

// The title bar spans the client width from its left edge (one column more
// than at creation, cut off by the client area); the buttons stand at its
// right end, close rightmost.
void window_layout_title_bar(GuiObject* obj) {
    Window* w = gui_cast<Window>(obj);
    bool changed = false;
    if (GuiObject* bar = w->title_bar) {
        const int32_t right = bar->outer.x1 + (obj->client.x2 - obj->client.x1 + 1);
        if (bar->outer.x2 != right || bar->client.x2 != right) {
            bar->outer.x2 = right;
            bar->client.x2 = right;
            changed = true;
        }
        int32_t edge = right - 1;
        Button* const buttons[] = {w->close_button, w->maximise_button, w->minimise_button};
        for (Button* b : buttons) {
            if (!b) continue;
            place_title_button(b, edge, &changed);
            edge = button_object(b)->outer.x1 - 1;
        }
    }
    if (w->on_resized) w->on_resized(w);
    // set_rect has already drawn the window where it is; only a changed
    // layout needs the window drawn again.
    if (changed || w->on_resized) repaint_object(obj);
}

void window_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    Window* w = gui_cast<Window>(obj);
    if (message == msg_focus_gained) {
        window_activate(w);
        return;
    }
    if (!w->resizable) return;
    const bool left_held = obj->pressed_inside & int32_t(button_left);
    switch (message) {
    case msg_pointer_enter:
        if (button == 0 && !left_held) track_edges(w, x, y);
        break;
    case msg_pointer_moved:
        if (left_held && w->resize_edges) resize_by_edges(w, x - obj->last_x, y - obj->last_y);
        if (button == 0 && obj->hovered) track_edges(w, x, y);
        break;
    case msg_pointer_leave:
        if (w->resize_edges && !left_held) restore_arrow(w);
        break;
    case msg_button_up:
        if (w->resize_edges) restore_arrow(w);
        break;
    default:
        break;
    }
}

// The children are gone already; only the window's place on the taskbar
// and the globals that point at it are left to clear.
void window_destroy(GuiObject* obj) {
    Window* w = gui_cast<Window>(obj);
    if (active_window == w) active_window = nullptr;
    restore_arrow(w);
    taskbar_remove(taskbar, w);
    w->title_bar = nullptr;
    w->title_label = nullptr;
    w->icon_widget = nullptr;
    w->minimise_button = w->maximise_button = w->close_button = nullptr;
}

void window_close_request(Window* w) {
    if (w->close_query && !w->close_query(w)) return;
    w->base.destroy_pending = 1;
}

bool object_is_window(const GuiObject* obj) { return obj && gui_is(obj, Window::gui_kind); }

namespace {

// How far one side moves back: what the new edge cuts off beyond what the
// old one did, but never past `least` (the left edge, or under the top bar).
int32_t pull_back(int32_t low, int32_t high, int32_t old_size, int32_t new_size, int32_t least) {
    const int32_t old_over = high - (old_size - 1) > 0 ? high - (old_size - 1) : 0;
    const int32_t excess = high - (new_size - 1) - old_over;
    if (excess <= 0) return 0;
    const int32_t room = low - least > 0 ? low - least : 0;
    return excess < room ? excess : room;
}

// The outer rectangle pulled back onto a screen that shrank, with the
// caption strip of its title bar left reachable.
Rect pulled_onto_screen(Rect r, int32_t old_width, int32_t old_height) {
    const int32_t dx = pull_back(r.x1, r.x2, old_width, screen_width, 0);
    const int32_t dy = pull_back(r.y1, r.y2, old_height, screen_height, top_bar_bottom - 1);
    r.x1 -= dx;
    r.x2 -= dx;
    r.y1 -= dy;
    r.y2 -= dy;
    // The frame, the icon and title_bar_height columns of the strip.
    const int32_t reach_x = screen_width - (frame_inset + caption_left + title_bar_height);
    const int32_t reach_y = screen_height - (frame_inset + title_bar_height);
    if (r.x1 > reach_x) {
        r.x2 -= r.x1 - reach_x;
        r.x1 = reach_x;
    }
    if (r.y1 > reach_y) {
        r.y2 -= r.y1 - reach_y;
        r.y1 = reach_y;
    }
    return r;
}

} // namespace

void window_fit_screen(Window* w, int32_t old_width, int32_t old_height) {
    w->restore_rect = pulled_onto_screen(w->restore_rect, old_width, old_height);
    if (w->maximised) {
        set_rect(&w->base, -2, top_bar_bottom - 1, screen_width + 1, screen_height + 1);
        return;
    }
    const Rect r = pulled_onto_screen(w->base.outer, old_width, old_height);
    const Rect& o = w->base.outer;
    if (r.x1 != o.x1 || r.y1 != o.y1) set_rect(&w->base, r.x1, r.y1, r.x2, r.y2);
}

// The frame lies just outside the left, right and bottom screen edges and
// its top under the top bar, so the title bar starts on row 20.
void window_maximise(Window* w) {
    if (w->maximised) return;
    if (w->maximise_button) w->maximise_button->icon = picture_restore;
    w->maximised = 1;
    w->restore_rect = w->base.outer;
    set_rect(&w->base, -2, top_bar_bottom - 1, screen_width + 1, screen_height + 1);
}

void window_restore(Window* w) {
    if (!w->maximised) return;
    if (w->maximise_button) w->maximise_button->icon = picture_maximise;
    w->maximised = 0;
    const Rect r = w->restore_rect;
    set_rect(&w->base, r.x1, r.y1, r.x2, r.y2);
}

// A minimised window stays the active window if it was; its taskbar button
// brings it back.
void window_minimise(Window* w) {
    if (w->base.hidden) return;
    erase_object(&w->base);
    w->base.hidden = 1;
}

void window_set_caption(Window* window, const char* caption) {
    if (!window->title_label) return;
    label_set_text(window->title_label, caption);
    // The label has no background of its own: the title bar behind it is
    // drawn again, so a shorter caption leaves nothing of the longer one.
    GuiObject* bar = window->title_label->base.parent;
    refresh_object(bar ? bar : &window->title_label->base);
    taskbar_update_caption(taskbar, window);
}

void window_activate(Window* w) {
    if (active_window && active_window != w) window_deactivate(active_window);
    active_window = w;
    GuiObject* obj = &w->base;
    if (obj->hidden) {
        // What lay under the window when it was minimised is long stale: it
        // must not be put back when the window is brought to the front.
        mem_free(obj->save_image);
        obj->save_image = nullptr;
        obj->hidden = 0;
    }
    const uint8_t colour = gui_colour(title_colour_active);
    if (w->title_bar) w->title_bar->colour = colour;
    taskbar_button_set_colour(w, colour);
    if (linked_to_desktop(obj)) bring_to_front(obj);
}

namespace {

// A window is activated by the focus it gains from a press inside it. When
// another window becomes active without a press (made anew, or through its
// taskbar button while the focus stayed put), the focus leaves the old one,
// so the next press inside it activates it again.
void drop_focus_within(Window* w) {
    if (!w->base.focused) return;
    for (GuiObject* o = focused_object; o && o->focused; o = o->parent) {
        o->focused = 0;
        o->on_event(o, msg_focus_lost, o->last_x, o->last_y, 0);
    }
    focused_object = nullptr;
}

} // namespace

// A minimised window is recoloured too (it shows the active colours when it
// comes back anyway), so that its taskbar button no longer looks active.
void window_deactivate(Window* w) {
    drop_focus_within(w);
    const uint8_t colour = gui_colour(title_colour_inactive);
    if (GuiObject* bar = w->title_bar) {
        bar->colour = colour;
        if (!w->base.hidden && linked_to_desktop(bar)) {
            clip_push_ancestors(bar);
            refresh_object(bar);
            clip_pop();
        }
    }
    taskbar_button_set_colour(w, colour);
}
