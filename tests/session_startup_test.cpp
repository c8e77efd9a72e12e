// Whole runs of the program without a display: start-up, the main loop under
// a script, shutdown and the exit report.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "files/settings.h"
#include "support/test_support.h"

namespace {

struct TarnRun {
    int code;
    std::string out;
};

// Runs the program in a fresh directory whose TARN.INI names a Quake
// directory (empty, so no question is asked) unless `settings` says
// otherwise.
TarnRun run_tarn(const std::string& flags, const std::string& script = "", const char* settings = nullptr,
                 std::string* settings_after = nullptr) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), settings ? settings : "quakedir=" + dir.path() + "/id1/\r\n");
    if (settings && !*settings) std::remove(dir.file("TARN.INI").c_str());
    std::string command = built_program("tarn") + " --headless " + flags;
    if (!script.empty()) {
        write_file(dir.file("script.txt"), script);
        command += " --script=" + dir.file("script.txt");
    }
    TarnRun r;
    r.code = run_command(command + " </dev/null", &r.out);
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
    for (const char* script : {"quit\n", "move 5 5\n", ""}) {
        const TarnRun r = run_tarn("", script);
        EXPECT_EQ(r.code, 0) << script;
        EXPECT_TRUE(contains(r.out, "Happy Quaking!")) << script;
    }
}

TEST(Session, NoMouseStopsStartUpWithItsText) {
    const TarnRun r = run_tarn("--no-mouse", "wait 10\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "No mousey... no worky!   I suggest installing a DOS mouse driver!\r\n\r\n"));
    EXPECT_FALSE(contains(r.out, "Happy Quaking!"));
}

TEST(Session, LeakIsReportedInsteadOfTheFarewell) {
    const TarnRun r = run_tarn("--debug-leak", "key esc\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "Oh deary deary tut tut.   Not all of the memory was freed!\r\n"));
    EXPECT_TRUE(contains(r.out, "Solution: Apply shotgun to programmer's head ("));
    EXPECT_FALSE(contains(r.out, "Happy Quaking!"));
}

TEST(Session, EndOfInputAtTheQuakeQuestionAbortsQuietly) {
    std::string settings_after;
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
    EXPECT_EQ(settings_after, "quakedir=/nowhere/id1/\nColour=red\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n");
}

TEST(Session, BrokenScriptIsAPlatformFailure) {
    const TarnRun r = run_tarn("", "fly away\n");
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(run_tarn("--script=/nonexistent/x.txt").code, 255);
}

TEST(CommandLine, TheLastWordThatIsNoFlagBecomesTheDefaultModel) {
    const struct {
        const char* tail;
        const char* model;
    } cases[] = {
        {"a.mdl -x b.mdl", "b.mdl"},
        {"a.mdl -x", "a.mdl"},
        {"--headless /q  progs/ogre.mdl  ", "progs/ogre.mdl"},
        {"", nullptr},
        {"-a /b --c=d", nullptr},
    };
    for (const auto& c : cases) {
        defaultmodel = nullptr;
        std::strcpy(command_tail, c.tail);
        parse_command_line();
        if (c.model)
            EXPECT_STREQ(defaultmodel, c.model) << c.tail;
        else
            EXPECT_EQ(defaultmodel, nullptr) << c.tail;
        mem_free(defaultmodel);
    }
    // A model named on the command line replaces the settings file's.
    defaultmodel = mem_strdup("from-settings.mdl");
    std::strcpy(command_tail, "");
    parse_command_line();
    EXPECT_STREQ(defaultmodel, "from-settings.mdl");
    std::strcpy(command_tail, "x.mdl");
    parse_command_line();
    EXPECT_STREQ(defaultmodel, "x.mdl");
    mem_free(defaultmodel);
    defaultmodel = nullptr;
    EXPECT_TRUE(mem_all_released());
}

} // namespace
