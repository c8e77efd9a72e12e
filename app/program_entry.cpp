// The program's entry: the arguments, the banner, the main sequence and the
// exit report with its exit codes.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/main_sequence.h"
#include "core/command_line.h"
#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "platform/console.h"
#include "platform/input_backend.h"

namespace {

void advance_manual_clock(uint32_t ticks) { timer_advance_ticks(ticks); }

} // namespace

int program_main(int argc, char** argv) {
    // A file-size limit makes a save fail and be reported like a full disk,
    // rather than end the program with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // --help, --version and a refused option end the run before anything
    // starts: no banner, no settings read.
    command_line = parse_arguments(argc, argv);
    switch (command_line.action) {
    case CommandLineAction::run:
        break;
    case CommandLineAction::show_help:
        console_write(usage_text, std::strlen(usage_text));
        return 0;
    case CommandLineAction::show_version:
        console_write(version_text, std::strlen(version_text));
        return 0;
    case CommandLineAction::refuse:
        std::fprintf(stderr, "tarn: unknown option '%s' (try --help)\n", command_line.bad_option);
        return 2;
    }

    con_print(banner_text);
    con_print(platform_line_text);

    input_hooks.request_quit = request_quit;
    input_hooks.advance_ticks = advance_manual_clock;
    if (command_line.headless) {
        timer_use_manual_clock(true);
        if (!input_select_headless(command_line.script, command_line.mouse)) return 255;
    } else {
        input_select_sdl();
    }

    if (!main_sequence()) platform_exit(0);

    // A diagnostic for the exit report: keep one block alive past shutdown.
    if (command_line.leak) mem_alloc(16);

    if (!mem_all_released()) {
        con_print(leak_text);
        mem_release_all();
        platform_exit(0);
    }
    con_print(banner_text);
    con_print(farewell_text);
    platform_exit(0);
}
