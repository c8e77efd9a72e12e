#include "core/startup.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "devices/timer.h"
#include "platform/console.h"
#include "platform/input_backend.h"

uint8_t quit_requested = 0;
char command_tail[1024] = {};

#define TARN_SUPPORT_ADDRESS "tarn@example.org"
#define TARN_WEB_ADDRESS "https://tarn.example.org/"

const char* const banner_text =
    "TARN - the Quake model editor\r\n"
    "Version 0.1 beta (a beta copy: not for distribution), built " __DATE__ "\r\n"
    "\r\n"
    "Design and coding: the TARN developers\r\n"
    "Button graphics: the TARN developers\r\n"
    "\r\n";

const char* const platform_line_text = "Initialising the Linux platform layer (SDL2 and POSIX)...\r\n\r\n";

const char* const farewell_text =
    "Thank you for using TARN!  It is still being developed, and many more\r\n"
    "features are to come: watch the web page for new versions.  Mail me your\r\n"
    "bugs and ideas (the more mail I get, the less I spend on the phone bill).\r\n"
    "\r\n"
    "    Web page: " TARN_WEB_ADDRESS "\r\n"
    "    E-mail:   " TARN_SUPPORT_ADDRESS "\r\n"
    "\r\n"
    "Happy Quaking!\r\n";

const char* const leak_text =
    "Oh deary deary tut tut.   Not all of the memory was freed!\r\n"
    "Solution: Apply shotgun to programmer's head (" TARN_SUPPORT_ADDRESS ")\r\n"
    "\r\n";

void request_quit() { quit_requested = 1; }

void con_print(const char* text) {
    size_t n = 0;
    while (text[n] && text[n] != '$') ++n;
    console_write(text, n);
}

namespace {

struct ProgramFlags {
    bool headless = false;
    bool mouse = true;
    bool leak = false;
    const char* script = nullptr;
};

ProgramFlags read_flags(int argc, char** argv) {
    ProgramFlags flags;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--headless"))
            flags.headless = true;
        else if (!std::strncmp(a, "--script=", 9))
            flags.script = a + 9;
        else if (!std::strcmp(a, "--no-mouse"))
            flags.mouse = false;
        else if (!std::strcmp(a, "--debug-leak"))
            flags.leak = true;
    }
    return flags;
}

void join_command_tail(int argc, char** argv) {
    size_t n = 0;
    command_tail[0] = 0;
    for (int i = 1; i < argc; ++i) {
        const size_t len = std::strlen(argv[i]);
        if (n + len + 2 > sizeof command_tail) break;
        if (n) command_tail[n++] = ' ';
        std::memcpy(command_tail + n, argv[i], len);
        n += len;
        command_tail[n] = 0;
    }
}

void advance_manual_clock(uint32_t ticks) { timer_advance_ticks(ticks); }

} // namespace

int program_main(int argc, char** argv) {
    const ProgramFlags flags = read_flags(argc, argv);
    join_command_tail(argc, argv);

    con_print(banner_text);
    con_print(platform_line_text);

    input_hooks.request_quit = request_quit;
    input_hooks.advance_ticks = advance_manual_clock;
    if (flags.headless) {
        timer_use_manual_clock(true);
        if (!input_select_headless(flags.script, flags.mouse)) return 255;
    } else {
        input_select_sdl();
    }

    if (!main_sequence()) platform_exit(0);

    // A diagnostic for the exit report: keep one block alive past shutdown.
    if (flags.leak) mem_alloc(16);

    if (!mem_all_released()) {
        con_print(leak_text);
        mem_release_all();
        platform_exit(0);
    }
    con_print(banner_text);
    con_print(farewell_text);
    platform_exit(0);
}
