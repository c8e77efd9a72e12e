// Whole runs of the program without a display: start-up, the main loop under
// a script, shutdown and the exit report.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/main_sequence.h"
#include "core/command_line.h"
#include "core/memory.h"
#include "core/startup.h"
#include "files/settings.h"
#include "platform/console.h"
#include "support/test_support.h"

namespace {

// Starts the built program in a scratch folder with a chosen TARN.INI, then judges it by its exit
// code, its output and what became of the settings file. The Session tests go through run_tarn,
// which adds --headless and can supply a script; the CommandLine tests use run_plain, which passes
// the arguments as given and keeps standard error apart. The last test starts no program: it calls
// the argument parser in this process, so it has to put the shared globals back.
struct TarnRun {
    int code;
    std::string out;
};

// Runs the program in a fresh directory whose TARN.INI names a Quake
// directory (empty, so no question is asked) unless `settings` says
// otherwise.
TarnRun run_tarn(const std::string& flags, const std::string& script = "", const char* settings = nullptr,
                 std::string* settings_after = nullptr) {
    // The folder lives only as long as this call, so a caller who wants the settings file
    // afterwards must ask for its text through `settings_after`.
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), settings ? settings : "quakedir=" + dir.path() + "/id1/\r\n");
    // Null and empty settings differ: null gives the default file with a quakedir, while "" means
    // no TARN.INI at all, which brings up the Quake question.
    if (settings && !*settings) std::remove(dir.file("TARN.INI").c_str());
    std::string command = built_program("tarn") + " --headless " + flags;
    // An empty script adds no --script, which leaves `flags` free to name one of its own.
    if (!script.empty()) {
        write_file(dir.file("script.txt"), script);
        command += " --script=" + dir.file("script.txt");
    }
    TarnRun r;
    // With /dev/null as input, a question on the console meets the end of input at once instead of
    // hanging the test.
    r.code = run_command(command + " </dev/null", &r.out);
    // "(none)" tells a file that is missing from one that is there but empty.
    if (settings_after) *settings_after = file_exists(dir.file("TARN.INI")) ? read_file(dir.file("TARN.INI")) : "(none)";
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Session, EscapeEndsWithBannerAndFarewell) {
    const TarnRun r = run_tarn("", "wait 100\nkey esc\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "TARN - the Quake model editor")) << r.out;
    EXPECT_TRUE(contains(r.out, "Initialising the Linux platform layer"));
    EXPECT_TRUE(contains(r.out, "Happy Quaking!"));
    // The banner is shown again just before the farewell text.
    const size_t second_banner = r.out.find("TARN - the Quake model editor", 1);
    EXPECT_NE(second_banner, std::string::npos);
    EXPECT_LT(second_banner, r.out.find("Thank you for using TARN"));
}

TEST(Session, QuitCommandAndScriptEndAlsoEndTheRun) {
    // Three ways to end without Escape: a quit command, a script that runs out of lines, and a
    // headless run given no script at all.
    for (const char* script : {"quit\n", "move 5 5\n", ""}) {
        const TarnRun r = run_tarn("", script);
        EXPECT_EQ(r.code, 0) << script;
        EXPECT_TRUE(contains(r.out, "Happy Quaking!")) << script;
    }
}

TEST(Session, NoMouseStopsStartUpWithItsText) {
    // A missing mouse ends the run early but still with code 0, so only the text tells it from a
    // normal run.
    const TarnRun r = run_tarn("--no-mouse", "wait 10\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "No mousey... no worky!   I suggest installing a DOS mouse driver!\r\n\r\n"));
    EXPECT_FALSE(contains(r.out, "Happy Quaking!"));
}

TEST(Session, LeakIsReportedInsteadOfTheFarewell) {
    // The leak doesn't change the exit code either; the report takes the place of the farewell.
    const TarnRun r = run_tarn("--debug-leak", "key esc\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "Oh deary deary tut tut.   Not all of the memory was freed!\r\n"));
    EXPECT_TRUE(contains(r.out, "Solution: Apply shotgun to programmer's head ("));
    EXPECT_FALSE(contains(r.out, "Happy Quaking!"));
}

TEST(Session, EndOfInputAtTheQuakeQuestionAbortsQuietly) {
    std::string settings_after;
    // The empty settings leave no TARN.INI, so the program asks and reads the end of input. The
    // script's Escape is not what ends this run.
    const TarnRun r = run_tarn("", "key esc\n", "", &settings_after);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "Enter location of Quake: ")) << r.out;
    EXPECT_FALSE(contains(r.out, "Happy Quaking!"));
    EXPECT_FALSE(contains(r.out, "Oh deary")) << "Abort releases everything";
    EXPECT_EQ(settings_after, "(none)") << "the settings file is not written on Abort";
}

TEST(Session, SettingsAreRewrittenOnceTheQuakeDirectoryIsKnown) {
    std::string settings_after;
    const TarnRun r = run_tarn("", "key esc\n", "quakedir=/nowhere/id1/\nColour=red\n", &settings_after);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(settings_after, "quakedir=/nowhere/id1/\nColour=red\nanimateplasma=1\nstartinonepane=1\ndefaultlighting=2\n");
}

TEST(Session, BrokenScriptIsAPlatformFailure) {
    // Both a command the script reader doesn't know and a script file that can't be opened give
    // 255, unlike the 2 of a bad option.
    const TarnRun r = run_tarn("", "fly away\n");
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(run_tarn("--script=/nonexistent/x.txt").code, 255);
}

// Without a display (here: a video driver SDL does not have) the platform
// cannot start: its reason, then where to ask for help and the farewell of
// a failed start, exit code 255.
TEST(Session, AFatalStartUpFailureSaysWhyAndWhereToAskForHelp) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\n");
    std::string out;
    const int code = run_command("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=no-such-display timeout 20 " +
                                     built_program("tarn") + " </dev/null",
                                 &out);
    EXPECT_EQ(code, 255) << out;
    const size_t reason = out.find("The SDL platform layer cannot start: ");
    ASSERT_NE(reason, std::string::npos) << out;
    const std::string rest = out.substr(out.find("\r\n", reason));
    EXPECT_EQ(rest, "\r\n\nContact " TARN_SUPPORT_ADDRESS " for help\r\nBetter luck next time!\r\n");
}

TEST(Session, TheStartUpTextEndsEveryLineItBegins) {
    const TarnRun r = run_tarn("", "key esc\n");
    EXPECT_TRUE(contains(r.out, "Please wait while colour lookup tables are calculated...\r\n")) << r.out;
    const size_t second_banner = r.out.find("TARN - the Quake model editor", 1);
    // This has to stop the test: with npos the substr below would start past the end of the text
    // and throw.
    ASSERT_NE(second_banner, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(second_banner - 2, 2), "\r\n") << r.out;
}

// Runs the program in a fresh directory holding `settings` as TARN.INI,
// keeping standard output and standard error apart.
struct PlainRun {
    int code;
    std::string out, err, settings_after;
};

// Adds no --headless, so arguments that really start the program must include it. The settings are
// written exactly as given, which lets a caller compare them byte for byte afterwards.
PlainRun run_plain(const std::string& arguments, const std::string& settings) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), settings);
    PlainRun r;
    r.code = run_command(built_program("tarn") + " " + arguments + " </dev/null", &r.out, &r.err);
    r.settings_after = read_file(dir.file("TARN.INI"));
    return r;
}

// The quakedir avoids the question. Settings such as animateplasma are left out on purpose of the
// comparison: a rewrite would add them, so unchanged text shows that none took place.
const char* const located_settings = "quakedir=/nowhere/id1/\r\ndefaultmodel=from-settings.mdl\r\n";

TEST(CommandLine, HelpAndVersionAnswerAndStartNothing) {
    const PlainRun help = run_plain("--help", located_settings);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // The line break and two spaces before each option, and the space after it, match a whole
    // entry in the list rather than a mention elsewhere.
    for (const char* part : {"Usage: tarn", "\n  --headless ", "\n  --script=FILE ", "\n  --no-mouse ",
                             "\n  --debug-leak ", "\n  --help ", "\n  --version ", "model or picture"})
        EXPECT_TRUE(contains(help.out, part)) << part << " in:\n" << help.out;

    const PlainRun version = run_plain("--version", located_settings);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "tarn 0.1 (TARN - the Quake model editor)\n");
    EXPECT_EQ(version.err, "");

    for (const PlainRun* r : {&help, &version}) {
        // The version line holds the same words followed by ")", so only the form ending in \r\n
        // marks the banner.
        EXPECT_FALSE(contains(r->out, "TARN - the Quake model editor\r\n")) << "no banner";
        EXPECT_EQ(r->settings_after, located_settings) << "the settings are not rewritten";
    }
}

TEST(CommandLine, AnUnknownOptionEndsTheRunWithCode2) {
    // The bad word is caught after a valid option and between model words, a lone "-" counts as an
    // option, and a quoted word with a space is reported whole.
    const struct {
        const char* arguments;
        const char* complaint;
    } cases[] = {
        {"--bogus", "tarn: unknown option '--bogus' (try --help)\n"},
        {"--headless -x", "tarn: unknown option '-x' (try --help)\n"},
        {"--headless a.mdl - b.mdl", "tarn: unknown option '-' (try --help)\n"},
        {"'--x y'", "tarn: unknown option '--x y' (try --help)\n"},
    };
    for (const auto& c : cases) {
        const PlainRun r = run_plain(c.arguments, located_settings);
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_EQ(r.err, c.complaint) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments << ": nothing starts, not even the banner";
        EXPECT_EQ(r.settings_after, located_settings) << c.arguments << ": the settings are not rewritten";
    }
}

// Models do not open in windows yet: the settings file, rewritten at start,
// shows the defaultmodel the command line gave.
TEST(CommandLine, TheLastModelWordIsTheDefaultModel) {
    const struct {
        const char* arguments;
        const char* model;
    } cases[] = {
        {"'/abs/path with space/model.mdl'", "/abs/path with space/model.mdl"},
        {"a.mdl 'progs/b c.mdl'", "progs/b c.mdl"},
        {"'C:\\QUAKE\\ID1\\PROGS\\X.MDL'", "C:\\QUAKE\\ID1\\PROGS\\X.MDL"},
        {"-- -odd.mdl", "-odd.mdl"},
        {"", "from-settings.mdl"},
        {"pic.bmp", "from-settings.mdl"}, // a picture opens, but is no default model
    };
    for (const auto& c : cases) {
        const PlainRun r = run_plain(std::string("--headless ") + c.arguments, located_settings);
        EXPECT_EQ(r.code, 0) << c.arguments << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.settings_after, "\r\ndefaultmodel=" + std::string(c.model) + "\r\n"))
            << c.arguments << ":\n" << r.settings_after;
    }
}

TEST(CommandLine, TheModelWordReplacesTheSettingsDefaultModel) {
    const struct {
        std::vector<const char*> words;
        const char* settings_model;
        const char* model;
    } cases[] = {
        {{"tarn"}, nullptr, nullptr},
        {{"tarn"}, "from-settings.mdl", "from-settings.mdl"},
        {{"tarn", "x.mdl"}, nullptr, "x.mdl"},
        {{"tarn", "x.mdl"}, "from-settings.mdl", "x.mdl"},
        {{"tarn", "a.mdl", "--headless", "/q/my models/b.mdl"}, "from-settings.mdl", "/q/my models/b.mdl"},
        {{"tarn", "X.MDL"}, "from-settings.mdl", "X.MDL"},
        {{"tarn", "skin.pcx"}, "from-settings.mdl", "from-settings.mdl"},
        {{"tarn", "a.mdl", "sky.bmp"}, nullptr, nullptr},
        {{"tarn", "mdl"}, nullptr, nullptr},
    };
    const CommandLine before = command_line;
    for (const auto& c : cases) {
        defaultmodel = c.settings_model ? mem_strdup(c.settings_model) : nullptr;
        command_line = parse_arguments(int(c.words.size()), c.words.data());
        parse_command_line();
        if (c.model)
            EXPECT_STREQ(defaultmodel, c.model) << c.words.back();
        else
            EXPECT_EQ(defaultmodel, nullptr) << c.words.back();
        mem_free(defaultmodel);
        defaultmodel = nullptr;
    }
    command_line = before;
    EXPECT_TRUE(mem_all_released()) << "the replaced value is freed";
}

} // namespace
