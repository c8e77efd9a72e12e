#include "gui/gui_step.h"

#include <cstdio>

#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "gui/dispatch.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"
#include "gui/window.h"
#include "platform/input_backend.h"

Label* fps_label = nullptr;
Window* (*input_owner)() = nullptr;
int32_t frame_rate_average = 10;

namespace {

uint32_t previous_ms = 0;

// Samples are 1000 / dt frames per second, averaged with the old value
// weighing 9 to 1; the first sample spans the whole time since the clock
// started and so starts the average near 0.
void measure_frame_rate() {
    const uint32_t t = clock_ms();
    const uint32_t dt = t - previous_ms;
    previous_ms = t;
    const int64_t sample = dt == 0 ? 1000 : 1000 / int64_t(dt);
    frame_rate_average = int32_t((9 * int64_t(frame_rate_average) + sample * 65536) / 10);
}

} // namespace

void gui_reset_frame_rate() {
    previous_ms = 0;
    frame_rate_average = 10;
}

namespace {

bool walked(const GuiObject* obj) { return !obj->hidden && !outside_clip(obj->outer); }

} // namespace

// Objects flagged for destruction are destroyed by their parent's loop, which
// then goes on from the sibling below: destroying an object also destroys
// its descendants' tooltips, which may be any later sibling on the desktop,
// so no pointer to a later sibling is kept across a destruction.
void update_walk(GuiObject* obj) {
    if (!walked(obj)) return;
    if (obj->destroy_pending) {
        object_destroy(obj);
        return;
    }
    if (obj->textured_fill && obj->animated_fill && animateplasma) repaint_object(obj);
    if (obj->on_update && !obj->on_update(obj)) return;
    clip_push_client(obj);
    for (GuiObject* c = obj->first_child; c;) {
        if (c->destroy_pending && walked(c)) {
            GuiObject* below = c->prev_sibling;
            object_destroy(c);
            c = below ? below->next_sibling : obj->first_child;
            continue;
        }
        update_walk(c);
        c = c->next_sibling;
    }
    clip_pop();
}

namespace {

uint32_t buttons_seen = 0; // the buttons as the last pass had them
uint32_t held_back = 0;    // pressed outside the window that takes the input

// The button step's part in a question: a press outside the window that
// takes the input goes nowhere, and neither does its release.
uint32_t buttons_for_owner(int32_t x, int32_t y, uint32_t buttons) {
    const uint32_t pressed = buttons & ~buttons_seen;
    buttons_seen = buttons;
    held_back &= buttons;
    Window* owner = input_owner ? input_owner() : nullptr;
    if (owner && pressed) {
        const Rect& r = owner->base.outer;
        if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) {
            held_back |= pressed;
            window_activate(owner);
        }
    }
    return buttons & ~held_back;
}

} // namespace

void gui_step() {
    dispatch_clip = draw_context.clip;
    measure_frame_rate();
    if (fps_label) {
        char text[24];
        std::snprintf(text, sizeof text, "%d fps", int(frame_rate_average >> 16));
        label_set_text(fps_label, text);
        refresh_object(&fps_label->base);
    }
    if (desktop) update_walk(desktop);
    int32_t x, y;
    uint32_t buttons;
    mouse_read(&x, &y, &buttons);
    const int32_t notches = input_backend && input_backend->mouse_wheel ? input_backend->mouse_wheel() : 0;
    buttons = buttons_for_owner(x, y, buttons & (button_left | button_right));
    if (desktop) dispatch_pointer(desktop, x, y, buttons);
    // The wheel goes to what the pointer is over now that dispatch has seen it:
    // the nearest scrolled object scrolls, or else the object itself is told.
    if (notches != 0 && desktop) {
        GuiObject* under = hovered_object(desktop);
        if (!scroll_by_wheel(under, notches) && under) under->on_event(under, msg_wheel, x, y, notches);
    }
    present();
}

void gui_shutdown() {
    if (desktop) object_destroy(desktop);
    desktop = nullptr;
    fps_label = nullptr;
    input_owner = nullptr;
    buttons_seen = held_back = 0;
    pictures_free();
}
