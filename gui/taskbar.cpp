// The taskbar: one button per window, side by side in window order, each
// activating its window.
#include "gui/taskbar.h"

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

    // Side by side, each starting right after the one before.
    const int32_t x = previous ? button_object(previous->button)->outer.x2 + 1 - bar->base.client.x1 : 0;
    const char* caption = window->title_label && window->title_label->text ? window->title_label->text : "";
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
    clipped_refresh(obj);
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
    removed_obj->destroy_pending = 1;
    // The later buttons move left and the bar is drawn once: moving and
    // drawing each in turn made closing many windows grow with the square
    // of their number. While the bar itself goes (the program's end) it is
    // not drawn at all.
    const int32_t shift = removed_obj->outer.x2 - removed_obj->outer.x1 + 1;
    for (TaskbarEntry* later = entry->next; later; later = later->next) shift_left(button_object(later->button), shift);
    mem_free(entry);
    if (!object_being_destroyed(&bar->base)) clipped_refresh(&bar->base);
}

void taskbar_update_caption(Taskbar* bar, Window* window) {
    if (!bar || !window || !window->taskbar_entry || !window->taskbar_entry->button) return;
    TaskbarEntry* entry = window->taskbar_entry;
    GuiObject* obj = button_object(entry->button);
    const char* caption = window->title_label && window->title_label->text ? window->title_label->text : "";
    // The label is the button's second child, after the icon.
    GuiObject* label_obj = obj->first_child ? obj->first_child->next_sibling : nullptr;
    if (!label_obj) return;
    Label* label = gui_cast<Label>(label_obj);
    label_set_text(label, caption);
    const int32_t width = text_width(label->text ? label->text : "") + 19;
    const int32_t grow = width - (obj->outer.x2 - obj->outer.x1 + 1);
    const bool on_screen = linked_to_desktop(&bar->base);
    // The button takes its new width (its label with it) and the later
    // buttons move along.
    obj->outer.x2 += grow;
    obj->client.x2 += grow;
    label_obj->outer.x2 += grow;
    label_obj->client.x2 += grow;
    for (TaskbarEntry* later = entry->next; later; later = later->next) shift_left(button_object(later->button), -grow);
    if (on_screen) clipped_refresh(&bar->base);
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
