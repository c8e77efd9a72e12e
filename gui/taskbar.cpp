// The taskbar: one button per window, side by side in window order, each
// activating its window.
#include "gui/taskbar.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/font.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/window.h"

Taskbar* taskbar = nullptr;

namespace {

GuiObject* button_object(TaskbarButton* button) { return &button->button.label.base; }

// Windows outlive their buttons only while they are being destroyed, and
// then the button no longer knows its window.
void taskbar_button_clicked(Button* button) {
    TaskbarButton* tb = gui_cast<TaskbarButton>(&button->label.base);
    if (tb->window) window_activate(tb->window);
}

// Pressed and released, a button repaints itself; one that runs on past the
// taskbar's right end is cut off there. The click's action draws a window
// and so runs with the clip as it is.
void taskbar_button_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    if (message != msg_button_down && message != msg_button_up) {
        button_event(obj, message, x, y, button);
        return;
    }
    clip_push_ancestors(obj);
    button_event(obj, message, x, y, button);
    clip_pop();
}

void clipped_refresh(GuiObject* obj) {
    if (!linked_to_desktop(obj)) return;
    clip_push_ancestors(obj);
    refresh_object(obj);
    clip_pop();
}

// Off the screen a button is only moved, not drawn.
void shift_left(GuiObject* obj, int32_t dx) {
    obj->outer.x1 -= dx;
    obj->outer.x2 -= dx;
    obj->client.x1 -= dx;
    obj->client.x2 -= dx;
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) shift_left(c, dx);
}

constexpr int32_t caption_room = 19;    // icon and margins beside the caption
constexpr int32_t narrowest_button = 14; // the icon alone

const char* caption_of(const Window* window) {
    return window && window->title_label && window->title_label->text ? window->title_label->text : "";
}

Label* label_of(TaskbarButton* button) {
    // The label is the button's second child, after the icon.
    GuiObject* obj = button_object(button);
    return obj->first_child && obj->first_child->next_sibling ? gui_cast<Label>(obj->first_child->next_sibling)
                                                              : nullptr;
}

// The caption as it fits in `width` pixels: whole, or cut and ending in
// "..." (nothing at all when not even that fits).
char* fitted_caption(const char* caption, int32_t width) {
    const size_t n = std::strlen(caption);
    char* text = static_cast<char*>(mem_alloc(uint32_t(n + 4)));
    std::memcpy(text, caption, n + 1);
    if (text_width(text) <= width) return text;
    for (size_t keep = n; keep-- > 0;) {
        std::memcpy(text + keep, "...", 4);
        if (text_width(text) <= width) return text;
    }
    text[0] = 0;
    return text;
}

// Every button at its place: side by side in window order, each as wide as
// its caption while they all fit, otherwise sharing the width out (the
// captions cut to fit), so that no window is without its button.
void lay_out(Taskbar* bar) {
    const int32_t room = bar->base.client.x2 - bar->base.client.x1 + 1;
    int32_t count = 0, natural = 0;
    for (TaskbarEntry* e = bar->entries; e; e = e->next) {
        ++count;
        natural += text_width(caption_of(e->window)) + caption_room;
    }
    if (count == 0) {
        clipped_refresh(&bar->base);
        return;
    }
    const bool shared = natural > room;
    int32_t share = room / count;
    if (share < narrowest_button) share = narrowest_button;
    int32_t x = bar->base.client.x1;
    for (TaskbarEntry* e = bar->entries; e; e = e->next) {
        GuiObject* obj = button_object(e->button);
        const char* caption = caption_of(e->window);
        const int32_t width = shared ? share : text_width(caption) + caption_room;
        if (Label* label = label_of(e->button)) {
            char* text = fitted_caption(caption, width - caption_room);
            label_set_text(label, text);
            mem_free(text);
            // The label's client area keeps its margin to the new right
            // edge, so a caption grown since (" *") is not cut off.
            GuiObject* l = &label->base;
            const int32_t margin = l->outer.x2 - l->client.x2;
            l->outer.x2 = obj->outer.x1 + width - 1;
            l->client.x2 = l->outer.x2 - margin;
        }
        const int32_t grow = width - (obj->outer.x2 - obj->outer.x1 + 1);
        obj->outer.x2 += grow;
        obj->client.x2 += grow;
        shift_left(obj, obj->outer.x1 - x);
        x += width;
    }
    clipped_refresh(&bar->base);
}

// The buttons of closed windows, hidden since, are taken away.
GuiObject* taskbar_update(GuiObject* obj) {
    for (GuiObject* c = obj->first_child; c;) {
        GuiObject* next = c->next_sibling;
        if (c->destroy_pending) object_destroy(c);
        c = next;
    }
    return obj;
}

// Its buttons, being children, are gone already.
void taskbar_destroy(GuiObject* obj) {
    Taskbar* bar = gui_cast<Taskbar>(obj);
    for (TaskbarEntry* e = bar->entries; e;) {
        TaskbarEntry* next = e->next;
        if (e->window && e->window->taskbar_entry == e) e->window->taskbar_entry = nullptr;
        mem_free(e);
        e = next;
    }
    bar->entries = nullptr;
    if (taskbar == bar) taskbar = nullptr;
}

} // namespace

const GuiKind Taskbar::gui_kind = {"taskbar", &GuiObject::gui_kind};

const GuiKind TaskbarButton::gui_kind = {"taskbar button", &Button::gui_kind};

Taskbar* taskbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Taskbar* bar = static_cast<Taskbar*>(mem_alloc(sizeof(Taskbar)));
    GuiObject* obj = object_init(&bar->base, x1, y1, x2, y2);
    obj->kind = &Taskbar::gui_kind;
    bar->entries = nullptr;
    obj->colour = gui_colour(gui_colour_dark);
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->on_destroy = taskbar_destroy;
    obj->on_update = taskbar_update;
    return bar;
}

void taskbar_add(Taskbar* bar, Window* window) {
    if (!bar || !window) return;
    TaskbarEntry* entry = static_cast<TaskbarEntry*>(mem_alloc(sizeof(TaskbarEntry)));
    entry->window = window;
    entry->button = nullptr;
    entry->next = nullptr;
    window->taskbar_entry = entry;
    TaskbarEntry* previous = bar->entries;
    while (previous && previous->next) previous = previous->next;
    if (previous) previous->next = entry;
    else bar->entries = entry;

    // Side by side, each starting right after the one before; the layout
    // then gives every button its share.
    const int32_t x = previous ? button_object(previous->button)->outer.x2 + 1 - bar->base.client.x1 : 0;
    const char* caption = caption_of(window);
    const int32_t w = text_width(caption);
    TaskbarButton* tb = static_cast<TaskbarButton*>(mem_alloc(sizeof(TaskbarButton)));
    button_init(&tb->button, x, 0, x + w + 18, 15, nullptr, nullptr);
    tb->button.label.base.kind = &TaskbarButton::gui_kind;
    tb->window = window;
    GuiObject* obj = button_object(tb);
    obj->save_under = 1;
    tb->button.face_colour = gui_colour(title_colour_active);
    obj->colour = tb->button.face_colour;
    obj->on_event = taskbar_button_event;
    tb->button.action = taskbar_button_clicked;

    const int32_t button_width = obj->outer.x2 - obj->outer.x1 + 1;
    ImageWidget* icon = image_widget_new(1, 1, 12, 12, window->icon_widget ? window->icon_widget->image : nullptr);
    icon->base.mouse_transparent = 1;
    add_child_top(&icon->base, obj);
    Label* label = label_new(15, 0, button_width, 15, caption);
    label->base.mouse_transparent = 1;
    add_child_top(&label->base, obj);

    add_child_bottom(obj, &bar->base);
    entry->button = tb;
    lay_out(bar);
}

// The removed button goes at the next update walk; until then it no longer
// activates anything. The later buttons close the gap.
void taskbar_remove(Taskbar* bar, Window* window) {
    if (!bar || !window) return;
    TaskbarEntry* previous = nullptr;
    TaskbarEntry* entry = bar->entries;
    while (entry && entry->window != window) {
        previous = entry;
        entry = entry->next;
    }
    if (!entry) return;
    if (previous) previous->next = entry->next;
    else bar->entries = entry->next;
    if (window->taskbar_entry == entry) window->taskbar_entry = nullptr;

    TaskbarButton* removed = entry->button;
    GuiObject* removed_obj = button_object(removed);
    removed->window = nullptr;
    mem_free(entry);
    // The button goes at the taskbar's next update; until then it is
    // hidden, and nothing under it is put back over the other buttons.
    removed_obj->destroy_pending = 1;
    removed_obj->hidden = 1;
    removed_obj->save_under = 0;
    mem_free(removed_obj->save_image);
    removed_obj->save_image = nullptr;
    // The others take their places and the bar is drawn once; while the bar
    // itself goes (the program's end) nothing is laid out or drawn.
    if (!object_being_destroyed(&bar->base)) lay_out(bar);
}

void taskbar_update_caption(Taskbar* bar, Window* window) {
    if (!bar || !window || !window->taskbar_entry || !window->taskbar_entry->button) return;
    lay_out(bar);
}

void taskbar_button_set_colour(Window* window, uint8_t colour) {
    if (!window->taskbar_entry || !window->taskbar_entry->button) return;
    TaskbarButton* tb = window->taskbar_entry->button;
    GuiObject* obj = button_object(tb);
    tb->button.face_colour = colour;
    obj->colour = colour;
    if (!linked_to_desktop(obj)) return;
    clip_push_ancestors(obj);
    repaint_object(obj);
    clip_pop();
}
