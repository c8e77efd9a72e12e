// The main sequence: every subsystem is started once, in a fixed order, the
// main loop runs until the user quits, and everything is torn down again in
// a fixed order.
#include "app/main_sequence.h"

#include "core/command_line.h"
#include "core/memory.h"
#include "core/startup.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "devices/timer.h"
#include "devices/windows_host.h"
#include "editor/desktop.h"
#include "editor/farewell_effect.h"
#include "editor/notice.h"
#include "files/file_access.h"
#include "files/quake_location.h"
#include "files/settings.h"
#include "files/user_places.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/screenshot.h"
#include "gui/gui_step.h"
#include "platform/input_backend.h"
#include "platform/screen.h"
#include "platform/screen_size.h"
#include "render/lighting.h"

#include <cstring>
#include <string>

namespace {

// A model is a file whose name ends in .mdl, in any letter case.
bool names_a_model(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'm' && (name[n - 2] | 0x20) == 'd' &&
           (name[n - 1] | 0x20) == 'l';
}

} // namespace

// A model named on the command line replaces the settings file's; since
// the settings are saved after this step, a defaultmodel line of the file
// takes it too. Any other file (a picture) opens in this run only.
void parse_command_line() {
    if (!command_line.model || !names_a_model(command_line.model)) return;
    mem_free(defaultmodel);
    defaultmodel = mem_strdup(command_line.model);
}

namespace {

// The end may be held up by the editor's questions, unless no more input
// can come to answer them.
bool may_quit() {
    if (!quit_guard) return true;
    if (input_backend->input_ended && input_backend->input_ended()) return true;
    return quit_guard();
}

// On a desktop the loop does not spin: a pass that asked for no pass soon
// waits for input, or until the earliest pass asked for (half a second at
// most, when the frame-rate readout is brought up to date). A script's
// backend has no wait, so its passes stay as they are.
constexpr int32_t longest_wait_ms = 1000;

void wait_for_next_pass() {
    // Button transitions that came together run their passes at once.
    if (!input_backend->wait_for_input || kbd_key_ready() || mouse_input_pending()) return;
    int32_t ms = gui_wait_ms();
    if (ms == 0) return;
    if (ms < 0 || ms > longest_wait_ms) ms = longest_wait_ms;
    // Clock units are 980 to the real second: one more covers the rounding.
    input_backend->wait_for_input(uint32_t(ms) + 1);
}

} // namespace

namespace {

// With --no-prompt and no quakedir the run has no Quake installation; the
// desktop says so, and where the setting goes.
void tell_no_quake() {
    std::string text = "No Quake installation is set, so only plain files can be opened. To use Quake's "
                       "files, add a line quakedir=/path/to/quake/id1/ to ";
    text += settings_file_path();
    text += ", or start tarn once from a terminal and type the location of Quake.";
    notice_show(text.c_str());
}

// The window's size, when the run changed it, goes into the settings
// (windowsize=) by the same safe rewrite as at start; a failed write is
// told on the console, the old file staying as it was.
void remember_window_size() {
    int32_t w = 0, h = 0;
    if (!screen_window_size(&w, &h)) return;
    char text[24];
    format_size_text(w, h, text);
    mem_free(windowsize);
    windowsize = mem_strdup(text);
    if (!settings_save_at_exit()) {
        con_print("Cannot write the window's size into ");
        con_print(settings_file_path());
        con_print("\r\n");
    }
}

} // namespace

bool main_loop_pass() {
    input_backend->pump();
    return main_loop_step();
}

bool main_loop_step() {
    if (kbd_key_ready()) {
        const uint16_t key = kbd_read_key();
        const uint8_t c = uint8_t(key);
        if (key_hook && key_hook(key, kbd_shift_flags())) {
            // The interface took it.
        } else if (c == 0x1B && may_quit()) {
            return false;
        } else if (c == 's' || c == 'S') {
            const char* failure = nullptr;
            // The one place a failed screenshot is told: the interface's
            // notice, through the hook it sets.
            if (!save_screenshot(&failure)) {
                if (screenshot_failed) screenshot_failed(failure);
            } else if (screenshot_saved) {
                screenshot_saved(screenshot_name);
            }
        }
    }
    gui_step();
    if (!quit_requested) {
        wait_for_next_pass();
        return true;
    }
    if (may_quit()) return false;
    quit_requested = 0;
    return true;
}

bool main_sequence() {
    user_places_choose();
    settings_load();
    detect_windows();
    detect_lfn();
    parse_command_line();
    if (!locate_quake()) {
        mem_release_all();
        return false;
    }
    settings_save();

    if (!mouse_init()) {
        con_print(mouse_failure_text);
        mem_release_all();
        return false;
    }
    fonts_init();
    select_font(0);
    load_palette();
    con_print("Please wait while colour lookup tables are calculated...");
    colour_tables_make();
    con_print("\r\n");
    start_video();
    load_lighting_map();
    select_back_buffer();
    clear_target();
    gui_init();
    if (command_line.no_prompt && !quakedir) tell_no_quake();
    timer_install();

    while (main_loop_pass()) {
    }

    gui_shutdown();
    mouse_shutdown();
    fonts_free();
    remember_window_size();
    restore_text_mode();
    if (tmodeshambler) farewell_effect();
    timer_remove();
    colour_tables_free();
    free_lighting_map();
    files_shutdown();
    settings_free();
    return true;
}
