// ListBox: a sunken black box of text lines, one font line a row, with a
// vertical scrollbar when the lines do not fit. Pressing a row selects it,
// and dragging with the left button held moves the selection row by row;
// the selected row lies on a plasma bar in the highlight colour, which moves
// when the animateplasma setting is on.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct ListBox;

// Draws one item at (x, y) in place of its text (the text colour is already
// set: 0 on the selection bar, 14 elsewhere).
using ListDrawItem = void (*)(ListBox* list, int32_t row, int32_t x, int32_t y);
// Called after every message with the current row (-1 = none) and the message.
using ListChange = void (*)(ListBox* list, int32_t row, int32_t message);

struct ListBox {
    GuiObject base;
    int32_t current;    // selected row, -1 = none
    uint8_t* selected;  // owned; one byte per item, 1 = selected
    int32_t count;      // number of items
    const char* const* items; // null-terminated; owned by the list's user
    int32_t row_height; // 14
    ListDrawItem draw_item; // optional
    ListChange on_change;   // optional

    static const GuiKind gui_kind;
};

constexpr int32_t listbox_row_height = 14;

ListBox* listbox_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Shows a new array of items (null-terminated; it must outlive its use by
// the list): nothing is selected, and the scrollbar is laid out for the
// new number of rows. The caller refreshes the list.
void listbox_set_items(ListBox* list, const char* const* items);
// Selects a row and refreshes the list; a row that is already current, or
// is not a row of the list (negative ones included), changes nothing.
void listbox_select(ListBox* list, int32_t row);

// The list's own message handling, for users that chain to it.
void listbox_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);

// The bar behind a selected row of a list or the selected node of a tree:
// a still plasma in the highlight colour, a fresh one every time it is drawn
// with animateplasma on, so that it moves from pass to pass.
void draw_selection_bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
