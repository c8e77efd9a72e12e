#include "gui/check_box.h"

#include "core/memory.h"
#include "graphics/draw.h"
#include "graphics/font.h"

namespace {

constexpr uint8_t box_face = 15; // white
constexpr uint8_t box_ink = 0;   // black

void check_box_paint(GuiObject* obj) {
    CheckBox* box = gui_cast<CheckBox>(obj);
    const Rect& c = obj->client;
    const int32_t y = (c.y1 + c.y2 + 1 - check_box_side) / 2;
    const int32_t x = c.x1;
    fill_rect(x, y, x + check_box_side - 1, y + check_box_side - 1, box_face);
    draw_frame(x, y, x + check_box_side - 1, y + check_box_side - 1, box_ink);
    if (box->checked) {
        // A tick: down to the bottom third, then up to the top right.
        draw_line(x + 2, y + 5, x + 4, y + 7, box_ink);
        draw_line(x + 2, y + 4, x + 4, y + 6, box_ink);
        draw_line(x + 4, y + 7, x + 8, y + 2, box_ink);
        draw_line(x + 4, y + 6, x + 7, y + 2, box_ink);
    }
    if (box->label.text) {
        set_text_colour(box->label.text_colour);
        draw_text(box->label.text, x + check_box_side + 4, (c.y1 + c.y2 + 1 - text_height(box->label.text)) / 2);
    }
}

void check_box_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t button) {
    CheckBox* box = gui_cast<CheckBox>(obj);
    if (message != msg_click || button != int32_t(button_left)) return;
    box->checked = box->checked ? 0 : 1;
    refresh_object(obj);
    if (box->on_change) box->on_change(box);
}

} // namespace

CheckBox* check_box_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text, int32_t value) {
    CheckBox* box = static_cast<CheckBox*>(mem_alloc(sizeof(CheckBox)));
    label_init(&box->label, x1, y1, x2, y2, text);
    box->label.base.kind = &CheckBox::gui_kind;
    box->checked = 0;
    box->value = value;
    box->on_change = nullptr;
    box->label.base.paint = check_box_paint;
    box->label.base.on_event = check_box_event;
    return box;
}

void check_box_set(CheckBox* box, bool checked) { box->checked = checked ? 1 : 0; }

const GuiKind CheckBox::gui_kind = {"check box", &Label::gui_kind};
