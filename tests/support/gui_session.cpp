#include "support/gui_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/bmp_writer.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "gui/dispatch.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/pictures.h"
#include "platform/input_backend.h"
#include "platform/screen.h"
#include "platform/sdl_screen.h"

void (*gui_session_real_desktop)() = nullptr;
bool (*gui_session_main_loop_step)() = nullptr;

GuiSession::GuiSession(int32_t mode, bool real_desktop) : saved_vidmode_(vidmode), saved_animateplasma_(animateplasma) {
    vidmode = mode;
    // Pictures and backgrounds stay still unless a test turns this on.
    animateplasma = 0;
    input_hooks = InputHooks{nullptr, timer_advance_ticks, nullptr, nullptr, nullptr};
    // The scripted mouse outlives a session: every button starts released.
    write_file(dir_.file("release.txt"), "up left\nup right\nup middle\n");
    input_select_headless(dir_.file("release.txt").c_str(), true);
    for (int i = 0; i < 3; ++i) input_backend->pump();
    input_select_headless(nullptr, true);
    timer_use_manual_clock(true);
    fonts_init();
    select_font(0);
    colour_tables_make();
    start_video();
    select_back_buffer();
    clear_target();
    gui_reset_frame_rate();
    if (real_desktop) {
        // Only a test program that links the editor can build it.
        if (!gui_session_real_desktop) std::abort();
        gui_session_real_desktop();
    } else {
        pictures_init();
        desktop = object_new(0, 0, screen_width - 1, screen_height - 1);
        desktop->colour = 0;
        desktop->textured_fill = 0;
        draw_object(desktop);
    }
    timer_install();
    // Every session's clock starts at 0, whatever earlier sessions did.
    clock_set_ms(0);
}

GuiSession::~GuiSession() {
    gui_shutdown();
    timer_remove();
    restore_text_mode();
    colour_tables_free();
    fonts_free();
    // These globals can still refer to objects of the finished session, so they are cleared before
    // the next one starts.
    drag_state = DragState{};
    focused_object = nullptr;
    pointer_shape_owner = nullptr;
    input_backend->stop();
    input_backend = nullptr;
    vidmode = saved_vidmode_;
    animateplasma = saved_animateplasma_;
}

void GuiSession::play(const std::string& script) {
    write_file(dir_.file("script.txt"), script + "\n");
    input_select_headless(dir_.file("script.txt").c_str(), true);
    for (int guard = 0; guard < 1000000; ++guard) {
        input_backend->pump();
        if (input_backend->key_ready() && input_backend->read_key() == key_escape) break;
        step();
    }
}

void GuiSession::load_with_modifiers_released(const std::string& script) {
    write_file(dir_.file("script.txt"), "shift off\nctrl off\nalt off\n" + script + "\n");
    input_select_headless(dir_.file("script.txt").c_str(), true);
}

void GuiSession::play_keys(const std::string& script) {
    load_with_modifiers_released(script);
    // The ESC that ends a script is left unread: it would answer a question
    // the test is about to look at.
    for (int guard = 0; guard < 1000000; ++guard) {
        input_backend->pump();
        // Only a test program that links the main loop can play keys.
        if (!gui_session_main_loop_step) std::abort();
        if (input_backend->input_ended() || !gui_session_main_loop_step()) break;
    }
}

void GuiSession::run(const std::string& script) {
    load_with_modifiers_released(script);
    // The main loop's pass, except that it stops where the script ends,
    // before the ESC a finished script reports.
    for (int guard = 0; guard < 1000000; ++guard) {
        input_backend->pump();
        if (input_backend->input_ended()) break;
        if (kbd_key_ready()) {
            const uint16_t key = kbd_read_key();
            if (!(key_hook && key_hook(key, kbd_shift_flags())) && key == key_escape) break;
        }
        step();
    }
    quit_requested = 0;
}

void GuiSession::passes(int count) {
    for (int i = 0; i < count; ++i) step();
}

// After every pass the screen holds the whole back buffer, though each pass
// sends only what it drew: whatever was drawn and not marked shows here.
// A screen in a window is read back and held to the back buffer through
// the palette. The first difference of a session is reported.
void GuiSession::step() {
    gui_step();
    ++passes_run_;
    if (screen_fault_reported_) return;
    const Image* back = draw_context.back_buffer;
    const Image* screen = screen_surface();
    if (!back || !screen || draw_context.target_pixels != back->pixels) return;
    const size_t count = size_t(back->width) * back->height;
    if (screen_is_window()) {
        std::vector<uint32_t> window(count);
        if (!sdl_screen_read_window(window.data())) {
            ADD_FAILURE() << "the window cannot be read back";
            screen_fault_reported_ = true;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            if (window[i] != sdl_screen_colour(back->pixels[i])) {
                ADD_FAILURE() << "after pass " << passes_run_ << " the window differs from the back buffer at "
                              << i % back->width << "," << i / back->width;
                screen_fault_reported_ = true;
                return;
            }
    }
    for (size_t i = 0; i < count; ++i)
        if (screen->pixels[i] != back->pixels[i]) {
            ADD_FAILURE() << "after pass " << passes_run_ << " the screen differs from the back buffer at "
                          << i % back->width << "," << i / back->width;
            screen_fault_reported_ = true;
            return;
        }
}

uint8_t GuiSession::pixel(int32_t x, int32_t y) const {
    const Image* b = draw_context.back_buffer;
    // Rows lie end to end: at width 640, x 3 and y 2 give index 1283. The caller keeps x and y
    // inside the buffer.
    return b->pixels[size_t(y) * b->width + size_t(x)];
}

std::vector<uint8_t> GuiSession::back_buffer() const {
    const Image* b = draw_context.back_buffer;
    return std::vector<uint8_t>(b->pixels, b->pixels + size_t(b->width) * b->height);
}

// The redraw stays in the back buffer, so a second call straight afterwards no longer sees the
// original difference.
int32_t GuiSession::differs_from_redraw() const {
    const std::vector<uint8_t> before = back_buffer();
    draw_object(desktop);
    const std::vector<uint8_t> after = back_buffer();
    int32_t n = 0;
    for (size_t i = 0; i < before.size(); ++i) n += before[i] != after[i];
    return n;
}

void GuiSession::save(const std::string& path) const { bmp_write(path.c_str(), draw_context.back_buffer); }

std::string EventLog::joined() const {
    std::string s;
    for (const std::string& e : events) s += (s.empty() ? "" : ", ") + e;
    return s;
}

const char* message_name(int32_t message) {
    static const char* const names[] = {"?",     "down",   "up",       "click",       "double",     "moved",     "enter",
                                        "leave", "gained", "lost",     "drag-enter",  "drag-leave", "drop"};
    // Entry 0 is a filler, which lets message numbers 1 to 12 index the table directly.
    return message >= 1 && message <= 12 ? names[message] : "?";
}

namespace {

struct Recording {
    EventLog* log;
    bool with_moves;
};
// Holds the log pointers without owning them, so a log must outlive its recorded object.
std::map<const GuiObject*, Recording> recordings;

void record_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t button) {
    const auto it = recordings.find(obj);
    if (it == recordings.end()) return;
    if (message == msg_pointer_moved && !it->second.with_moves) return;
    it->second.log->events.push_back(std::string(message_name(message)) + " " + std::to_string(button));
}

// Without this, a later object allocated at the same address could find the old entry and write to
// its log.
void forget_recording(GuiObject* obj) { recordings.erase(obj); }

} // namespace

GuiObject* recording_object(int32_t x1, int32_t y1, int32_t x2, int32_t y2, EventLog* log, bool with_moves) {
    GuiObject* obj = object_new(x1, y1, x2, y2);
    obj->on_event = record_event;
    obj->on_destroy = forget_recording;
    recordings[obj] = Recording{log, with_moves};
    return obj;
}
