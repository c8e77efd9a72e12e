// Check box: a small white box, ticked while checked, with its name beside
// it. A left click on the box or the name flips it and tells on_change.
#pragma once
#include <cstdint>

#include "gui/label.h"

struct CheckBox;
using CheckBoxChange = void (*)(CheckBox* box);

struct CheckBox {
    Label label;          // the name; the box is drawn left of it
    uint8_t checked;
    int32_t value;        // the owner's, passed through (a flag's bit, for example)
    CheckBoxChange on_change; // may be empty

    static const GuiKind gui_kind;
};

constexpr int32_t check_box_side = 10;

CheckBox* check_box_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text, int32_t value);
// Sets the state without telling on_change; the caller refreshes the box.
void check_box_set(CheckBox* box, bool checked);
