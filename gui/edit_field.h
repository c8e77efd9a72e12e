// Edit field: one line of text typed in place, at most `capacity` bytes.
// While a field is active it takes every key of the keyboard (no other
// key binding sees one): characters are typed at the cursor, Backspace and
// Delete remove, Left, Right, Home and End move the cursor, Enter confirms
// and ESC cancels; Tab moves to the next field when one is named. A press on a field makes it the active one.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"
#include "platform/input_backend.h"

struct EditField;
// Told when the field is confirmed (Enter) or cancelled (ESC); the field
// is no longer active then.
using EditFieldDone = void (*)(EditField* field, bool confirmed);

constexpr int32_t edit_field_largest = 255;

struct EditField {
    GuiObject base;
    char text[edit_field_largest + 1]; // NUL-terminated
    int32_t capacity;                  // bytes the text may hold, 1 to edit_field_largest
    int32_t cursor;                    // byte position, 0 to the text's length
    int32_t first_shown;               // the first byte drawn, so that the cursor stays in view
    EditField* next_field;             // where Tab goes, or null
    EditFieldDone on_done;             // may be empty
    void* context;                     // for on_done's owner

    static const GuiKind gui_kind;
};

// The field that takes the keys, or null.
extern EditField* edit_field_active;

EditField* edit_field_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text, int32_t capacity);
// Replaces the text (cut to the capacity) and puts the cursor at its end;
// the caller refreshes the field.
void edit_field_set_text(EditField* field, const char* text);
// Makes the field the active one (another active field stops being so,
// unconfirmed) and refreshes both.
void edit_field_activate(EditField* field);
// The field stops taking keys without confirming or cancelling.
void edit_field_deactivate(EditField* field);
// Gives a key word (character low, scan code high) to the active field;
// false when no field is active.
bool edit_field_key(uint16_t key);

