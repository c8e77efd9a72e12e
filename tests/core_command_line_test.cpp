// The program's arguments: options, the model word, and what the program
// does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace {

// Checks parse_arguments through tables of argument lists and expected results, and checks the
// usage text against the parser. parse() puts a program name in front, as main would receive it,
// so the tables hold only the words after it. It works on its own copy of the list, which leaves
// the table row unchanged for the failure messages. The shown() helpers turn results into text,
// both for comparing and for those messages.
CommandLine parse(std::vector<const char*> words) {
    words.insert(words.begin(), "tarn");
    return parse_arguments(int(words.size()), words.data());
}

// Appended piece by piece: g++ 12 at -O3 takes "literal" + std::string for
// an overlapping copy (-Wrestrict).
std::string shown(const char* text) { return text ? std::string("'").append(text).append("'") : "(none)"; }

// Brackets keep word boundaries and blanks visible in a failure message: "c d.mdl" prints as [c
// d.mdl], two separate words as [c][d.mdl].
std::string shown(const std::vector<const char*>& words) {
    std::string s;
    for (const char* w : words) s.append("[").append(w).append("]");
    return s;
}

constexpr CommandLineAction run = CommandLineAction::run;
constexpr CommandLineAction help = CommandLineAction::show_help;
constexpr CommandLineAction version = CommandLineAction::show_version;
constexpr CommandLineAction refuse = CommandLineAction::refuse;

TEST(ParseArguments, WordsAreTheShellsWords) {
    const struct {
        std::vector<const char*> words;
        CommandLineAction action;
        const char* model;
        const char* bad_option;
    } cases[] = {
        {{}, run, nullptr, nullptr},
        {{"progs/ogre.mdl"}, run, "progs/ogre.mdl", nullptr},
        {{"/home/me/my models/ogre.mdl"}, run, "/home/me/my models/ogre.mdl", nullptr},
        {{"/q"}, run, "/q", nullptr},
        {{"C:\\QUAKE\\ID1\\PROGS\\X.MDL"}, run, "C:\\QUAKE\\ID1\\PROGS\\X.MDL", nullptr},
        {{"  leading blank.mdl "}, run, "  leading blank.mdl ", nullptr},
        // Several model words: the last wins, options between them or not.
        {{"a.mdl", "b.mdl", "c d.mdl"}, run, "c d.mdl", nullptr},
        {{"a.mdl", "--headless", "b.mdl", "--no-mouse"}, run, "b.mdl", nullptr},
        {{"", "a.mdl", ""}, run, "a.mdl", nullptr},
        // Unknown options, whatever comes after them.
        {{"--x"}, refuse, nullptr, "--x"},
        {{"-x"}, refuse, nullptr, "-x"},
        {{"a.mdl", "-x", "b.mdl"}, refuse, nullptr, "-x"},
        {{"-"}, refuse, nullptr, "-"},
        {{"--script"}, refuse, nullptr, "--script"},
        {{"--headless=1"}, refuse, nullptr, "--headless=1"},
        {{"--HELP"}, refuse, nullptr, "--HELP"},
        // A screen size outside 320 × 200 to 7680 × 4320, or no size at all.
        {{"--screen=319x200"}, refuse, nullptr, "--screen=319x200"},
        {{"--screen=7681x4320"}, refuse, nullptr, "--screen=7681x4320"},
        {{"--screen=640x4321"}, refuse, nullptr, "--screen=640x4321"},
        {{"--screen=640x"}, refuse, nullptr, "--screen=640x"},
        {{"--screen=640x480x"}, refuse, nullptr, "--screen=640x480x"},
        {{"--screen=Window"}, refuse, nullptr, "--screen=Window"},
        {{"--screen="}, refuse, nullptr, "--screen="},
        {{"--bogus", "--help"}, refuse, nullptr, "--bogus"},
        // --help and --version: the first deciding word wins.
        {{"--help"}, help, nullptr, nullptr},
        {{"a.mdl", "--help", "--bogus"}, help, nullptr, nullptr},
        {{"--version"}, version, nullptr, nullptr},
        {{"--version", "--help"}, version, nullptr, nullptr},
        // After "--" every word names a file.
        {{"--", "-odd.mdl"}, run, "-odd.mdl", nullptr},
        {{"--", "--help", "a.mdl", "--"}, run, "--", nullptr},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.words);
        EXPECT_EQ(line.action, c.action) << shown(c.words);
        if (c.action == run) {
            EXPECT_EQ(shown(line.model), shown(c.model)) << shown(c.words);
        }
        EXPECT_EQ(shown(line.bad_option), shown(c.bad_option)) << shown(c.words);
    }
}

// The empty row pins the defaults: mouse on, everything else off, no script. The last row expects
// an empty script name, not a null one, from "--script=".
TEST(ParseArguments, FlagsOfTheLinuxBuild) {
    const struct {
        std::vector<const char*> words;
        bool headless, mouse, leak;
        const char* script;
    } cases[] = {
        {{}, false, true, false, nullptr},
        {{"--headless"}, true, true, false, nullptr},
        {{"--no-mouse", "--debug-leak"}, false, false, true, nullptr},
        {{"--headless", "--script=a b.txt"}, true, true, false, "a b.txt"},
        {{"--script=/tmp/one.txt", "--script=two.txt"}, false, true, false, "two.txt"},
        {{"--script="}, false, true, false, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.words);
        EXPECT_EQ(line.action, run) << shown(c.words);
        EXPECT_EQ(line.headless, c.headless) << shown(c.words);
        EXPECT_EQ(line.mouse, c.mouse) << shown(c.words);
        EXPECT_EQ(line.leak, c.leak) << shown(c.words);
        EXPECT_EQ(shown(line.script), shown(c.script)) << shown(c.words);
        // No row holds a model word, so an option's value such as "a b.txt" must not end up as the
        // model.
        EXPECT_EQ(line.model, nullptr) << shown(c.words);
    }
}

TEST(ParseArguments, ScreenAndFullScreen) {
    const struct {
        std::vector<const char*> words;
        const char* screen;
        bool fullscreen;
    } cases[] = {
        {{}, nullptr, false},
        {{"--screen=1920x1080"}, "1920x1080", false},
        {{"--screen=320x200", "--fullscreen"}, "320x200", true},
        {{"--screen=7680X4320"}, "7680X4320", false},
        {{"--fullscreen", "--screen=window"}, "window", true},
        {{"--screen=800x600", "--screen=window"}, "window", false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.words);
        EXPECT_EQ(line.action, run) << shown(c.words);
        EXPECT_EQ(shown(line.screen), shown(c.screen)) << shown(c.words);
        EXPECT_EQ(line.fullscreen, c.fullscreen) << shown(c.words);
    }
}

// Every option the usage text lists is one the parser knows, and each of
// the parser's options is listed.
TEST(ParseArguments, UsageListsExactlyTheKnownOptions) {
    std::istringstream lines(usage_text);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        std::string option = line.substr(2, line.find(' ', 2) - 2);
        const size_t file = option.find("=FILE");
        if (file != std::string::npos) option.replace(file + 1, 4, "x.txt");
        const size_t size = option.find("=WxH");
        if (size != std::string::npos) option.replace(size + 1, 3, "1920x1080");
        listed.push_back(option);
        EXPECT_NE(parse({option.c_str()}).action, refuse) << option;
    }
    for (const char* option : {"--headless", "--script=x.txt", "--no-mouse", "--debug-leak", "--help", "--version", "--",
                               "--screen=1920x1080", "--screen=window", "--fullscreen"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), option), listed.end()) << option << " is not in the usage";
}

} // namespace
