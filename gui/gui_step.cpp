#include "gui/gui_step.h"

#include <cstdio>
#include <cstring>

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
#include "platform/screen.h"

Label* fps_label = nullptr;
Window* (*input_owner)() = nullptr;
int32_t frame_rate_average = 0;

namespace {

// The half second being counted: when it began and how many passes it had.
uint32_t window_start_ms = 0;
uint32_t window_passes = 0;
bool rate_shown = false;

// Passes asked for during the current pass: whether any, and the earliest.
bool pass_wanted = false;
uint32_t pass_wanted_at = 0;

// Counts the pass; once the window has lasted half a second its rate
// becomes the value shown and a new window starts. Until the first window
// ends the value is 0.
void measure_frame_rate() {
    const uint32_t t = clock_ms();
    ++window_passes;
    const uint32_t span = t - window_start_ms;
    if (span >= frame_rate_window_ms) {
        frame_rate_average = int32_t((int64_t(window_passes) * 1000 * 65536 + span / 2) / span);
        window_start_ms = t;
        window_passes = 0;
    }
    // The readout is brought up to date when the window ends, even on a
    // screen that has nothing else to do.
    gui_want_pass_at(window_start_ms + frame_rate_window_ms);
}

void show_frame_rate() {
    if (!fps_label) return;
    char text[24];
    std::snprintf(text, sizeof text, "%d fps", int(frame_rate_average >> 16));
    if (rate_shown && fps_label->text && !std::strcmp(fps_label->text, text)) return;
    label_set_text(fps_label, text);
    refresh_object(&fps_label->base);
    rate_shown = true;
}

} // namespace

void gui_reset_frame_rate() {
    window_start_ms = clock_ms();
    window_passes = 0;
    frame_rate_average = 0;
    rate_shown = false;
}

void gui_want_pass_at(uint32_t ms) {
    if (!pass_wanted || int32_t(ms - pass_wanted_at) < 0) pass_wanted_at = ms;
    pass_wanted = true;
}

void gui_want_frame() { gui_want_pass_at(clock_ms() + gui_frame_ms); }

int32_t gui_wait_ms() {
    if (!pass_wanted) return -1;
    const int32_t left = int32_t(pass_wanted_at - clock_ms());
    return left > 0 ? left : 0;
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
    if (obj->textured_fill && obj->animated_fill && animateplasma) {
        repaint_object(obj);
        gui_want_frame();
    }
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
    pass_wanted = false;
    measure_frame_rate();
    show_frame_rate();
    if (desktop) update_walk(desktop);
    int32_t x, y;
    uint32_t buttons;
    mouse_read(&x, &y, &buttons);
    const int32_t notches = input_backend && input_backend->mouse_wheel ? input_backend->mouse_wheel() : 0;
    buttons = buttons_for_owner(x, y, buttons & (button_left | button_right));
    if (desktop) dispatch_pointer(desktop, x, y, buttons);
    // The wheel goes to what the pointer is over now that dispatch has seen it:
    // the nearest scrolled object scrolls, or else the object itself is told
    // (first of all one that takes the wheel for itself).
    if (notches != 0 && desktop) {
        GuiObject* under = hovered_object(desktop);
        if (under && under->takes_wheel) under->on_event(under, msg_wheel, x, y, notches);
        else if (!scroll_by_wheel(under, notches) && under) under->on_event(under, msg_wheel, x, y, notches);
    }
    present();
    if (screen_pixels_sent() > 0) gui_want_pass_at(clock_ms());
}

void gui_shutdown() {
    if (desktop) object_destroy(desktop);
    desktop = nullptr;
    fps_label = nullptr;
    input_owner = nullptr;
    buttons_seen = held_back = 0;
    pictures_free();
}
