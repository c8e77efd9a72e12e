// Toolbar: a row of buttons (wrapping to more rows of 16 pixels) built from
// a constant table of entries. The toolbar itself takes no pointer and has
// no background; the buttons are its children.
#pragma once
#include <cstdint>

#include "gui/button.h"

// Entry flags. Exactly toolbar_end ends the table and exactly toolbar_gap
// is a gap of 4 pixels; any other value is a button with these bits.
enum : uint32_t {
    toolbar_text_button = 0x01,
    toolbar_gap = 0x02,
    toolbar_toggle = 0x04,
    toolbar_end = 0x08,
    toolbar_toggled_on = 0x10, // with toolbar_toggle
    toolbar_disabled = 0x20,
};

// One entry of a toolbar table. A table is an array of entries ending with
// the end marker; it is a constant of the caller, and the buttons' tooltips
// point into it. An icon button uses `icon`, a text button `text`.
struct ToolbarEntry {
    uint32_t flags;
    const Image* icon;
    const char* text;
    ButtonAction action;  // may be null
    const char* tooltip;  // may be null
};

constexpr ToolbarEntry toolbar_icon_entry(const Image* icon, ButtonAction action, const char* tooltip,
                                          uint32_t flags = 0) {
    return ToolbarEntry{flags & ~toolbar_text_button, icon, nullptr, action, tooltip};
}
constexpr ToolbarEntry toolbar_text_entry(const char* text, ButtonAction action, const char* tooltip,
                                          uint32_t flags = 0) {
    return ToolbarEntry{flags | toolbar_text_button, nullptr, text, action, tooltip};
}
constexpr ToolbarEntry toolbar_gap_entry() { return ToolbarEntry{toolbar_gap, nullptr, nullptr, nullptr, nullptr}; }
constexpr ToolbarEntry toolbar_end_entry() { return ToolbarEntry{toolbar_end, nullptr, nullptr, nullptr, nullptr}; }

constexpr int32_t toolbar_gap_width = 4;
constexpr int32_t toolbar_row_height = 16;

struct Toolbar {
    GuiObject base;
    Button** buttons;     // owned array (not the buttons) in table order
    int32_t button_count;

    static const GuiKind gui_kind;
};

// x2 and y2 may be -1: the toolbar then fits its buttons.
Toolbar* toolbar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ToolbarEntry* entries);
