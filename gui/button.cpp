#include "gui/button.h"

#include "core/memory.h"
#include "gui/image_widget.h"

const GuiKind Button::gui_kind = {"button", &Label::gui_kind};

Button* button_init(Button* button, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text,
                    const Image* icon) {
    label_init(&button->label, x1, y1, x2, y2, text);
    button->label.base.kind = &Button::gui_kind;
    GuiObject* obj = &button->label.base;
    button->enabled = 1;
    button->is_toggle = 0;
    button->toggled = 0;
    button->icon = icon;
    button->dimmed_icon = nullptr;
    button->press_offset = 0;
    button->action = nullptr;
    button->face_colour = gui_colour(gui_colour_window);
    obj->colour = button->face_colour;
    obj->border = 2;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    button->label.h_align = align_centre;
    button->label.v_align = align_centre;
    obj->paint = button_paint;
    obj->on_event = button_event;
    obj->on_destroy = button_destroy;
    return button;
}

Button* button_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text) {
    Button* button = static_cast<Button*>(mem_alloc(sizeof(Button)));
    return button_init(button, x1, y1, x2, y2, text, nullptr);
}

Button* icon_button_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Image* icon) {
    Button* button = static_cast<Button*>(mem_alloc(sizeof(Button)));
    return button_init(button, x1, y1, x2, y2, nullptr, icon);
}

void button_enable(Button* button) {
    GuiObject* obj = &button->label.base;
    obj->border = 2;
    button->enabled = 1;
    obj->colour = button->face_colour;
}

void button_disable(Button* button) {
    GuiObject* obj = &button->label.base;
    obj->border = 0;
    button->enabled = 0;
    obj->colour = 255;
}

void button_toggle(Button* button) {
    GuiObject* obj = &button->label.base;
    button->toggled = uint8_t(1 - button->toggled);
    if (button->toggled) {
        obj->border = 1;
        obj->colour = gui_colour(gui_colour_toggled);
    } else {
        obj->colour = gui_colour(gui_colour_window);
        obj->border = 2;
    }
}

void button_paint(GuiObject* obj) {
    Button* button = gui_cast<Button>(obj);
    if (!button->icon) {
        label_paint(obj);
        return;
    }
    int32_t x, y;
    centre_in_rect(obj->client, button->icon->width, button->icon->height, &x, &y);
    // Held down or toggled on, the icon sinks with the face.
    const int32_t sink = button->press_offset + button->toggled;
    if (button->enabled) {
        blit_image(button->icon, x + sink, y + sink);
        return;
    }
    if (!button->dimmed_icon) button->dimmed_icon = blend_image_copy(button->icon, 0);
    if (button->dimmed_icon) blit_image(button->dimmed_icon, x + sink, y + sink);
}

// Only a completed click changes a toggle: pressing and releasing off the
// button puts back the look it had.
void button_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t which) {
    Button* button = gui_cast<Button>(obj);
    if (!button->enabled) return;
    switch (message) {
    case msg_pointer_enter:
        obj->animated_fill = 1;
        break;
    case msg_pointer_leave:
        obj->animated_fill = 0;
        break;
    case msg_button_down:
        if (which != int32_t(button_left)) break;
        obj->colour = button->face_colour;
        ++button->press_offset;
        obj->border = 1;
        repaint_object(obj);
        break;
    case msg_button_up:
        if (which != int32_t(button_left)) break;
        obj->border = 2;
        if (button->is_toggle && button->toggled) {
            obj->border = 1;
            obj->colour = gui_colour(gui_colour_toggled);
        }
        // A button enabled while the left button was held saw no press.
        if (button->press_offset) --button->press_offset;
        repaint_object(obj);
        break;
    case msg_click:
        if (which != int32_t(button_left)) break;
        if (button->is_toggle) {
            button_toggle(button);
            repaint_object(obj);
        }
        if (button->action) button->action(button);
        break;
    default:
        break;
    }
}

void button_destroy(GuiObject* obj) {
    Button* button = gui_cast<Button>(obj);
    mem_free(button->dimmed_icon);
    button->dimmed_icon = nullptr;
    label_destroy(obj);
}
