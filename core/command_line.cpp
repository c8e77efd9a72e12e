#include "core/command_line.h"

#include <cstring>

#include "platform/screen_size.h"

namespace {

// "window", or a size within the screen's limits.
bool screen_value_acceptable(const char* value) {
    int32_t w = 0, h = 0;
    return !std::strcmp(value, "window") || parse_screen_size(value, &w, &h);
}

} // namespace

CommandLine command_line = {CommandLineAction::run, false, true, false, false, false, nullptr, nullptr, nullptr, nullptr};

const char* const usage_text =
    "Usage: tarn [OPTION]... [FILE]\n"
    "Starts the Quake model editor. The last word that is not an option names the\n"
    "model or picture to open (it replaces the defaultmodel setting of TARN.INI).\n"
    "Only words beginning with -- are options; a word beginning with / is a path.\n"
    "\n"
    "  --headless       no window: the screen in memory, input from a script\n"
    "  --script=FILE    with --headless: the input script\n"
    "  --no-mouse       with --headless: behave as if no mouse were present\n"
    "  --no-prompt      when no quakedir is set, start without Quake instead of\n"
    "                   asking for its location on the console\n"
    "  --screen=WxH     a screen of W x H pixels (320x200 to 7680x4320), or\n"
    "  --screen=window  the screen as large as the window (the screen setting)\n"
    "  --fullscreen     start in full screen (F11 toggles it)\n"
    "  --debug-leak     keep one memory block alive at exit, to show the leak report\n"
    "  --help           show this text and exit\n"
    "  --version        show the name and version and exit\n"
    "  --               every later word names a file, even one beginning with -\n";

// TARN_VERSION must be a string literal, since it is joined to its neighbours at compile time.
const char* const version_text = "tarn " TARN_VERSION " (TARN - the Quake model editor)\n";

CommandLine parse_arguments(int argc, const char* const* argv) {
    CommandLine line = {CommandLineAction::run, false, true, false, false, false, nullptr, nullptr, nullptr, nullptr};
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // An empty word (tarn "") names no file.
        if (!word || !*word) continue;
        if (options_ended || word[0] != '-') {
            line.model = word;
            continue;
        }
        if (!std::strcmp(word, "--"))
            options_ended = true;
        else if (!std::strcmp(word, "--headless"))
            line.headless = true;
        else if (!std::strncmp(word, "--script=", 9))
            line.script = word + 9;
        else if (!std::strcmp(word, "--no-mouse"))
            line.mouse = false;
        else if (!std::strcmp(word, "--no-prompt"))
            line.no_prompt = true;
        else if (!std::strcmp(word, "--debug-leak"))
            line.leak = true;
        else if (!std::strcmp(word, "--fullscreen"))
            line.fullscreen = true;
        else if (!std::strncmp(word, "--screen=", 9) && screen_value_acceptable(word + 9))
            line.screen = word + 9;
        else {
            if (!std::strcmp(word, "--help"))
                line.action = CommandLineAction::show_help;
            else if (!std::strcmp(word, "--version"))
                line.action = CommandLineAction::show_version;
            else {
                // Any other word beginning with "-" is unknown, a lone "-"
                // too: it would stand for standard input, and no model is
                // read from there.
                line.action = CommandLineAction::refuse;
                line.bad_option = word;
            }
            return line;
        }
    }
    return line;
}
