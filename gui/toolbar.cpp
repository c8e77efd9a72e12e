#include "gui/toolbar.h"

#include "core/memory.h"
#include "graphics/font.h"

namespace {

// The whole value is compared, not single bits: 0x06 is a toggle button, not a gap.
bool is_button(uint32_t flags) { return flags != toolbar_gap && flags != toolbar_end; }

void toolbar_destroy(GuiObject* obj) {
    Toolbar* bar = gui_cast<Toolbar>(obj);
    // The buttons are children and go with the tree.
    mem_free(bar->buttons);
    bar->buttons = nullptr;
    bar->button_count = 0;
}

} // namespace

const GuiKind Toolbar::gui_kind = {"toolbar", &GuiObject::gui_kind};

Toolbar* toolbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ToolbarEntry* entries) {
    Toolbar* bar = static_cast<Toolbar*>(mem_alloc(sizeof(Toolbar)));
    GuiObject* obj = &bar->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &Toolbar::gui_kind;
    obj->mouse_transparent = 1;
    obj->on_destroy = toolbar_destroy;

    int32_t count = 0;
    for (const ToolbarEntry* e = entries; e && e->flags != toolbar_end; ++e)
        if (is_button(e->flags)) ++count;
    bar->buttons = static_cast<Button**>(mem_alloc(uint32_t(count) * uint32_t(sizeof(Button*))));
    bar->button_count = count;

    int32_t x = 0, y = 0, n = 0;
    for (const ToolbarEntry* e = entries; e && e->flags != toolbar_end; ++e) {
        if (e->flags == toolbar_gap) {
            x += toolbar_gap_width;
            continue;
        }
        // A row never starts empty: a button wider than the toolbar stays
        // on the row it begins.
        if (x2 != -1 && x > 0 && x + 15 + obj->client.x1 > obj->client.x2) {
            x = 0;
            y += toolbar_row_height;
        }
        Button* button;
        if (e->flags & toolbar_text_button) {
            const int32_t w = e->text ? text_width(e->text) : 0;
            button = button_new(x, y, x + w + 4, y + 15, e->text);
        } else {
            button = icon_button_new(x, y, x + 15, y + 15, e->icon);
        }
        if (e->flags & toolbar_toggle) {
            button->is_toggle = 1;
            if (e->flags & toolbar_toggled_on) button_toggle(button);
        }
        if (e->flags & toolbar_disabled) button_disable(button);
        button->action = e->action;
        button->label.base.tooltip_text = e->tooltip;
        add_child_bottom(&button->label.base, obj);
        bar->buttons[n++] = button;
        x = button->label.base.outer.x2 - obj->client.x1 + 1;
    }

    if (x2 == -1) obj->outer.x2 = obj->client.x2 = x1 + x;
    if (y2 == -1) obj->outer.y2 = obj->client.y2 = y1 + y + 15;
    return bar;
}
