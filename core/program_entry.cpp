// The program's entry: platform flags, the banner, the main sequence and the
// exit report with its exit codes.
#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "platform/console.h"
#include "platform/input_backend.h"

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
