// The program's arguments, read as the shell delivered them: every word of
// argv is one word, blanks and all. Only words beginning with "--" are
// options; every other word names the model or picture to open.
#pragma once

#include <cstdint>

// What the program does with its arguments.
enum class CommandLineAction : uint8_t {
    run,          // start up and open the desktop
    show_help,    // print usage_text, exit 0
    show_version, // print version_text, exit 0
    refuse,       // an unknown option: complain on standard error, exit 2
};

struct CommandLine {
    CommandLineAction action;
    bool headless;          // --headless
    bool mouse;             // false with --no-mouse
    bool leak;              // --debug-leak
    bool no_prompt;         // --no-prompt: no console question about Quake's location
    bool fullscreen;        // --fullscreen
    const char* script;     // --script=FILE, or null
    const char* screen;     // --screen=WxH or --screen=window, or null
    const char* model;      // the last word that is no option, or null
    const char* bad_option; // the word refused, when action is refuse
};

// Reads argv[1] to argv[argc - 1]. The first --help, --version or unknown
// option decides the action, and no later word is looked at. After a lone
// "--" every word names a file, even one beginning with "-". The record
// points into argv; nothing is copied.
CommandLine parse_arguments(int argc, const char* const* argv);

// This run's arguments, read by program_main before anything starts.
extern CommandLine command_line;

// The answers to --help and --version, for standard output.
extern const char* const usage_text;
extern const char* const version_text;
