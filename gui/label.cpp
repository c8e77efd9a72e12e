#include "gui/label.h"

#include "core/memory.h"
#include "graphics/font.h"
#include "gui/spelling.h"

const GuiKind Label::gui_kind = {"label", &GuiObject::gui_kind};

Label* label_init(Label* label, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text) {
    object_init(&label->base, x1, y1, x2, y2);
    label->base.kind = &Label::gui_kind;
    label->text = text ? copy_with_spelling(text) : nullptr;
    label->h_align = align_start;
    label->v_align = align_start;
    label->text_colour = 0;
    label->base.paint = label_paint;
    label->base.on_destroy = label_destroy;
    return label;
}

Label* label_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text) {
    Label* label = static_cast<Label*>(mem_alloc(sizeof(Label)));
    return label_init(label, x1, y1, x2, y2, text);
}

// The old copy is freed before the new one is made, so text must not point into the label's own
// text.
void label_set_text(Label* label, const char* text) {
    mem_free(label->text);
    label->text = text ? copy_with_spelling(text) : nullptr;
}

// Positions use an arithmetic shift for the halves, so a text wider than
// its label overhangs both sides alike.
void label_paint(GuiObject* obj) {
    Label* label = gui_cast<Label>(obj);
    if (!label->text) return;
    const Rect& c = obj->client;
    const int32_t w = text_width(label->text);
    const int32_t h = text_height(label->text);
    int32_t x = c.x1, y = c.y1;
    if (label->h_align == align_end) x = c.x2 - w;
    else if (label->h_align == align_centre) x = (c.x2 - w + c.x1) >> 1;
    if (label->v_align == align_end) y = c.y2 - h;
    else if (label->v_align == align_centre) y = (c.y2 - h + c.y1) >> 1;
    set_text_colour(label->text_colour);
    draw_text(label->text, x, y);
}

void label_destroy(GuiObject* obj) {
    Label* label = gui_cast<Label>(obj);
    mem_free(label->text);
    label->text = nullptr;
}
