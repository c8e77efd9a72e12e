// The S key in a whole run of the program: "tarnpic.gif" shows the screen of
// that pass, and a screenshot that cannot be written opens a notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

// Runs the built program headless under a small script that takes a BMP shot and presses S, then
// compares the files left in the scratch folder. The shot is the reference: its pixels are turned
// the right way up and set against the GIF the key wrote, or against a second shot to see whether
// a notice opened. The file sizes have to be checked first, because the pixel helpers index by
// this offset without looking at the length.
constexpr size_t bmp_pixels = 1080;

// The pixels of a BMP shot of the screen, top row first.
std::vector<uint8_t> screen_of(const std::string& bmp, int width, int height) {
    // BMP rows are stored bottom first, so the last row in the file is copied first. Rows are
    // taken as exactly `width` bytes, which holds only for widths divisible by 4, such as 640;
    // other widths have padding.
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y) {
        const size_t at = bmp_pixels + size_t(y) * size_t(width);
        out.insert(out.end(), bmp.begin() + long(at), bmp.begin() + long(at + size_t(width)));
    }
    return out;
}

int run_tarn(const ScratchDir& dir, const std::string& script, std::string* out) {
    // A known quakedir keeps the run from stopping at the console question. The script is named
    // without its folder, so the scratch folder has to be the current directory.
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\n");
    write_file(dir.file("script.txt"), script);
    return run_command(built_program("tarn") + " --headless --script=script.txt </dev/null", out);
}

TEST(SessionScreenshot, TheSKeyWritesTheScreenOfThatPass) {
    const struct {
        const char* key;
        const char* script;
    } cases[] = {
        {"s", "move 200 150\nwait 50\nshot screen.bmp\nkey s\n"},
        {"S", "move 321 77\nwait 30\nshot screen.bmp\nkey S\nmove 10 10\nwait 20\n"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that a tarnpic.gif from the case before can't pass for
        // this one's.
        ScratchDir dir;
        std::string out;
        ASSERT_EQ(run_tarn(dir, c.script, &out), 0) << c.key << ": " << out;
        const std::string shot = read_file(dir.file("screen.bmp"));
        ASSERT_EQ(shot.size(), bmp_pixels + 640 * 480) << c.key;
        const GifRead read = read_gif_with_giflib(dir.file("tarnpic.gif"));
        ASSERT_TRUE(read.ok) << c.key << ": " << read.error;
        EXPECT_EQ(read.width, 640) << c.key;
        EXPECT_EQ(read.height, 480) << c.key;
        ASSERT_EQ(read.frames.size(), 1u) << c.key;
        EXPECT_EQ(read.frames[0].transparent, 255) << c.key;
        EXPECT_EQ(read.frames[0].delay, 0) << c.key;
        EXPECT_TRUE(read.frames[0].pixels == screen_of(shot, 640, 480)) << c.key << ": the screenshot is not the screen";
        // The colour table is the palette the shot's colour table was made from.
        for (int i = 0; i < 256; ++i) {
            // A GIF entry is three bytes with red first, a BMP entry four bytes with blue first.
            // For i = 10, red is byte 30 of the one and byte 96 of the shot.
            ASSERT_EQ(read.colours[size_t(i) * 3 + 0], uint8_t(shot[54 + i * 4 + 2])) << i;
            ASSERT_EQ(read.colours[size_t(i) * 3 + 2], uint8_t(shot[54 + i * 4 + 0])) << i;
        }
    }
}

// Pixels that differ between two shots in the middle of the screen, where a
// notice opens.
int changed_in_middle(const std::string& a, const std::string& b) {
    const std::vector<uint8_t> pa = screen_of(a, 640, 480), pb = screen_of(b, 640, 480);
    int changed = 0;
    // 80 rows of 200 columns, 16000 pixels in all. The pointer, moved to 5 5 by the script, is far
    // outside them.
    for (int y = 200; y < 280; ++y)
        for (int x = 220; x < 420; ++x) changed += pa[size_t(y) * 640 + size_t(x)] != pb[size_t(y) * 640 + size_t(x)];
    return changed;
}

TEST(SessionScreenshot, AScreenshotThatCannotBeWrittenShowsANoticeAndTheRunGoesOn) {
    const char* script = "move 5 5\nwait 20\nshot before.bmp\nkey s\nwait 20\nshot after.bmp\n";
    for (const bool writable : {true, false}) {
        ScratchDir dir;
        // A directory of that name makes the write fail whatever the user's rights are, which a
        // read-only file would not do for root.
        if (!writable) std::filesystem::create_directory(dir.file("tarnpic.gif"));
        // The plasma is held still because the two shots are taken at different times and must
        // match exactly when no notice opens.
        write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\nanimateplasma=0\r\n");
        write_file(dir.file("script.txt"), script);
        std::string out;
        ASSERT_EQ(run_command(built_program("tarn") + " --headless --script=script.txt </dev/null", &out), 0) << out;
        const std::string before = read_file(dir.file("before.bmp")), after = read_file(dir.file("after.bmp"));
        ASSERT_EQ(before.size(), bmp_pixels + 640 * 480);
        ASSERT_EQ(after.size(), before.size());
        if (writable) {
            EXPECT_EQ(changed_in_middle(before, after), 0);
            EXPECT_TRUE(read_gif_with_giflib(dir.file("tarnpic.gif")).ok);
        } else {
            EXPECT_GT(changed_in_middle(before, after), 1000) << "no notice";
            EXPECT_TRUE(std::filesystem::is_directory(dir.file("tarnpic.gif")));
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
    }
}

} // namespace
