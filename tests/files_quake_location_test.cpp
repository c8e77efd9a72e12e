// The Quake location step with scripted console input: every answer to its
// questions, the end of the input, and the texts it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/quake_location.h"
#include "support/files_fixture.h"
#include "support/pak_builder.h"

namespace {

// Runs the step with standard input read from `input` and standard output
// caught; returns the step's result.
bool run_with_console(const std::string& scratch, const std::string& input, std::string* output) {
    const std::string in_path = scratch + "/console.in";
    const std::string out_path = scratch + "/console.out";
    write_file(in_path, input);
    std::fflush(stdout);
    const int saved_in = dup(STDIN_FILENO);
    const int saved_out = dup(STDOUT_FILENO);
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(in);
    close(out);
    const bool result = locate_quake();
    std::fflush(stdout);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    *output = read_file(out_path);
    std::filesystem::remove(in_path);
    std::filesystem::remove(out_path);
    return result;
}

const std::string prompt = std::string("\r\n") + quake_location_prompt_text;
const std::string accepted = std::string("\n") + quake_location_accepted_text + "\r\n";
const std::string question = std::string(quake_location_question_text) + "\r\n";

class QuakeLocationTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        std::filesystem::create_directories(dir.file("Quake/id1"));
        std::filesystem::create_directories(dir.file("empty/id1"));
        write_file(dir.file("Quake/id1/pak0.pak"), pak_bytes({{"gfx/palette.lmp", "pal"}}));
        std::filesystem::create_directories(dir.file("pak1only/id1"));
        write_file(dir.file("pak1only/id1/pak1.pak"), pak_bytes({{"progs/player.mdl", "x"}}));
        quake = dir.path() + "/Quake";
        empty = dir.path() + "/empty";
    }
    std::string quake, empty;
};

TEST_F(QuakeLocationTest, AKnownQuakeDirectoryAsksNothing) {
    quakedir = mem_strdup((quake + "/id1/").c_str());
    std::string out;
    EXPECT_TRUE(run_with_console(dir.path(), "", &out));
    EXPECT_EQ(out, "");
    EXPECT_NE(pak0_archive, nullptr);
    EXPECT_NE(vhandle_table, nullptr);
    // Even a directory without archives is taken as it is.
    files_shutdown();
    mem_free(quakedir);
    quakedir = mem_strdup((empty + "/id1/").c_str());
    EXPECT_TRUE(run_with_console(dir.path(), "", &out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(pak0_archive, nullptr);
    EXPECT_NE(vhandle_table, nullptr);
}

TEST_F(QuakeLocationTest, AnAcceptedLocation) {
    for (const std::string& typed : {quake, quake + "\\"}) {
        std::string out;
        EXPECT_TRUE(run_with_console(dir.path(), typed + "\nk", &out));
        EXPECT_EQ(out, prompt + typed + "\r\n" + accepted);
        EXPECT_STREQ(quakedir, (quake + "\\id1\\").c_str());
        ASSERT_NE(pak0_archive, nullptr);
        EXPECT_NE(vhandle_table, nullptr);
        // The archive's entries now open by name.
        FileHandle h;
        ASSERT_TRUE(vf_open("gfx/palette.lmp", &h));
        vf_close(h);
        files_shutdown();
        settings_free();
    }
}

TEST_F(QuakeLocationTest, TheAnswersToContinueAnyway) {
    const std::string missing = std::string(quake_location_missing_text);
    const struct {
        std::string input;
        bool result;
        std::string quakedir; // the setting afterwards
        std::string output;
    } cases[] = {
        // N asks for the location again.
        {empty + "\nN" + quake + "\n ", true, quake + "\\id1\\",
         prompt + empty + "\r\n" + missing + question + prompt + quake + "\r\n" + accepted},
        {empty + "\nn" + quake + "\n ", true, quake + "\\id1\\",
         prompt + empty + "\r\n" + missing + question + prompt + quake + "\r\n" + accepted},
        // Any other key asks only the question again; Y goes on without archives.
        {empty + "\nxqy", true, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question + question + question},
        {empty + "\nY", true, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question},
        // A CR LF line end is one Enter, not an answer.
        {empty + "\r\nY", true, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question},
        // A ends the start-up, and so does the end of the input.
        {empty + "\nA", false, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question},
        {empty + "\na", false, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question},
        {empty + "\n", false, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question},
        {empty + "\nx", false, empty + "\\id1\\", prompt + empty + "\r\n" + missing + question + question},
        {"", false, "", prompt + "\r\n"},
        {quake, false, "", prompt + quake + "\r\n"},
        // An empty line means the root of the current drive.
        {"\na", false, "\\id1\\", prompt + "\r\n" + missing + question},
        // Only pak0 decides: pak1 alone is opened but still asked about.
        {dir.path() + "/pak1only\ny", true, dir.path() + "/pak1only\\id1\\",
         prompt + dir.path() + "/pak1only\r\n" + missing + question},
        // The input ending after an accepted location only skips the pause.
        {quake + "\n", true, quake + "\\id1\\", prompt + quake + "\r\n" + accepted},
        // Backspace takes back what was typed.
        {quake + "xy\b\x7f\nk", true, quake + "\\id1\\", prompt + quake + "xy\b \b\b \b\r\n" + accepted},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(run_with_console(dir.path(), c.input, &out), c.result) << c.input;
        EXPECT_EQ(out, c.output) << c.input;
        EXPECT_EQ(std::string(quakedir ? quakedir : ""), c.quakedir) << c.input;
        if (c.result) {
            EXPECT_NE(vhandle_table, nullptr);
        } else {
            // After Abort nothing is left open but the typed setting.
            EXPECT_EQ(vhandle_table, nullptr) << c.input;
            EXPECT_EQ(pak0_archive, nullptr) << c.input;
            EXPECT_EQ(pak1_archive, nullptr) << c.input;
            EXPECT_EQ(dosfs_handles_in_use(), 0) << c.input;
        }
        if (c.input.rfind(dir.path() + "/pak1only", 0) == 0) {
            EXPECT_NE(pak1_archive, nullptr);
        }
        files_shutdown();
        settings_free();
        EXPECT_FALSE(file_exists(dir.file("TARN.INI")));
    }
}

TEST_F(QuakeLocationTest, ALineHoldsAtMostTwoHundredFiftyFourCharacters) {
    const std::string typed(300, 'x');
    std::string out;
    EXPECT_TRUE(run_with_console(dir.path(), typed + "\ny", &out));
    EXPECT_EQ(std::string(quakedir), std::string(254, 'x') + "\\id1\\");
}

} // namespace
