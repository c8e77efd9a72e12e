// Label: a line of text in the built-in font, aligned in the client area.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct Label {
    GuiObject base;
    char* text;         // owned; made by copy_with_spelling; null = no text
    uint8_t h_align;    // 0 left, 1 centre, 2 right
    uint8_t v_align;    // 0 top, 1 centre, 2 bottom
    uint8_t text_colour; // colour number for set_text_colour

    static const GuiKind gui_kind;
};

enum : uint8_t { align_start = 0, align_centre = 1, align_end = 2 };

// text may be null.
Label* label_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text);
// Sets up a Label record (or the Label at the start of a larger record).
Label* label_init(Label* label, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text);
// Replaces the text; the caller refreshes the label.
void label_set_text(Label* label, const char* text);
void label_paint(GuiObject* obj);
void label_destroy(GuiObject* obj);
