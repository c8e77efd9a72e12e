// Button: a face with a text or a 12 × 12 icon that runs an action when
// clicked with the left button; plain or toggle, enabled or disabled.
//
// States: normal (raised border, face colour), pressed while the left button
// is held (sunken, the icon one pixel right and down), a toggle that is on
// (sunken, the toggled colour, the icon moved likewise), disabled (no face,
// no border, the icon dimmed).
#pragma once
#include <cstdint>

#include "gui/label.h"

struct Button;
using ButtonAction = void (*)(Button* button);

struct Button {
    Label label;
    uint8_t enabled;     // default 1
    uint8_t is_toggle;   // default 0
    uint8_t toggled;     // state of a toggle button
    const Image* icon;   // not owned; null = the label's text is shown
    Image* dimmed_icon;  // owned; made the first time the button is drawn disabled
    uint8_t press_offset; // 1 while the left button is held on it
    ButtonAction action;  // run on a left click; may be empty
    uint8_t face_colour;  // palette index of the normal face

    static const GuiKind gui_kind;
};

Button* button_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text);
Button* icon_button_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Image* icon);
// Sets up a Button record (or the Button at the start of a larger record);
// text and icon may be null.
Button* button_init(Button* button, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text,
                    const Image* icon);

// These change the look only; the caller refreshes the button afterwards.
void button_enable(Button* button);
void button_disable(Button* button);
void button_toggle(Button* button);

// The button's routines, for widgets built on a Button that chain to them.
void button_paint(GuiObject* obj);
void button_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);
void button_destroy(GuiObject* obj);
