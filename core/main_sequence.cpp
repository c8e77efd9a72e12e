// The main sequence: every subsystem is started once, in a fixed order, the
// main loop runs until the user quits, and everything is torn down again in
// a fixed order.
#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "devices/timer.h"
#include "devices/windows_host.h"
#include "files/file_access.h"
#include "files/quake_location.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "platform/input_backend.h"
#include "render/lighting.h"

void parse_command_line() {
    const char* p = command_tail;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (*start == '-' || *start == '/') continue;
        const size_t n = size_t(p - start);
        char* word = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
        std::memcpy(word, start, n);
        word[n] = 0;
        mem_free(defaultmodel);
        defaultmodel = word;
    }
}

bool main_loop_pass() {
    input_backend->pump();
    if (kbd_key_ready()) {
        const uint16_t key = kbd_read_key();
        const uint8_t c = uint8_t(key);
        if (c == 0x1B) return false;
    }
    // The interface's pass (measure, read the mouse, dispatch, redraw) ends
    // by showing the back buffer.
    present();
    return !quit_requested;
}

bool main_sequence() {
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
    start_video();
    load_lighting_map();
    select_back_buffer();
    clear_target();

    timer_install();

    while (main_loop_pass()) {
    }

    mouse_shutdown();
    fonts_free();
    restore_text_mode();
    timer_remove();
    colour_tables_free();
    free_lighting_map();
    files_shutdown();
    settings_free();
    return true;
}
