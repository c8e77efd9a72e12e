// The screen's size in a whole run of the program: from the screen setting
// and the --screen flag, or following the window through the script's
// resize; the screenshots (S and shot) have the screen's size, the Exit
// button is at the new right end, and the window's size is remembered at
// exit in the settings, which keep screen= and scale= as written.
#include <gtest/gtest.h>

#include <string>

#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

constexpr size_t bmp_pixels = 1080;

struct BmpSize {
    int32_t width, height;
};

BmpSize size_of_bmp(const std::string& bmp) {
    if (bmp.size() < 26) return {0, 0};
    const auto word = [&](size_t at) {
        return int32_t(uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
                       uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24);
    };
    return {word(18), word(22)};
}

TEST(SessionScreen, TheScreenHasTheSizeAskedForAndTheShotsHaveItToo) {
    const struct {
        const char* settings; // beyond quakedir
        const char* flags;
        const char* script;   // before the shots
        int32_t width, height;
        const char* remembered; // the settings file's windowsize line at the end, or ""
    } cases[] = {
        {"screen=1920x1080\r\n", "", "", 1920, 1080, ""},
        {"vidmode=3\r\n", "--screen=2560x1440", "", 2560, 1440, ""},
        {"screen=window\r\n", "", "resize 1920 1080\nwait 7\n", 1920, 1080, "windowsize=1920x1080\r\n"},
        {"screen=window\r\nwindowsize=1000x700\r\n", "", "", 1000, 700, "windowsize=1000x700\r\n"},
        {"screen=window\r\nwindowsize=1000x700\r\n", "", "resize 900 800\nwait 7\n", 900, 800,
         "windowsize=900x800\r\n"},
        // A fixed screen only shows at another scale: the size stays.
        {"screen=800x600\r\nscale=2\r\n", "", "resize 1920 1080\nwait 7\n", 800, 600, "windowsize=1920x1080\r\n"},
        // An unreadable size leaves the choice to vidmode.
        {"screen=huge\r\nvidmode=2\r\n", "", "", 800, 600, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + c.flags + c.script);
        ScratchDir dir;
        const std::string settings = "quakedir=" + dir.path() + "/id1/\r\n" + c.settings;
        write_file(dir.file("TARN.INI"), settings);
        write_file(dir.file("script.txt"), std::string(c.script) + "move 300 200\nwait 30\nshot screen.bmp\nkey s\nwait 7\n");
        std::string out;
        ASSERT_EQ(run_command(built_program("tarn") + " --headless --script=script.txt " + c.flags + " </dev/null", &out),
                  0)
            << out;
        const std::string shot = read_file(dir.file("screen.bmp"));
        const BmpSize bmp = size_of_bmp(shot);
        EXPECT_EQ(bmp.width, c.width);
        EXPECT_EQ(bmp.height, c.height);
        EXPECT_EQ(shot.size(), bmp_pixels + size_t(c.width) * size_t(c.height));
        const GifRead gif = read_gif_with_giflib(dir.file("tarnpic.gif"));
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);

        // The rewrite at start appends the settings that start non-zero and
        // leaves screen= and scale= as they are; the one at exit touches only
        // windowsize=.
        const std::string ini = read_file(dir.file("TARN.INI"));
        const std::string given = c.settings;
        for (size_t at = 0; at < given.size();) {
            const size_t end = given.find("\r\n", at) + 2;
            const std::string own = given.substr(at, end - at);
            if (own.rfind("windowsize=", 0) != 0) {
                EXPECT_NE(ini.find(own), std::string::npos) << own << " in " << ini;
            }
            at = end;
        }
        const size_t line = ini.find("windowsize=");
        const std::string remembered = line == std::string::npos ? "" : ini.substr(line, ini.find("\r\n", line) + 2 - line);
        EXPECT_EQ(remembered, c.remembered) << ini;
        EXPECT_EQ(ini.find("windowsize=", line + 1), std::string::npos) << ini;
    }
}

// "Exit TARN" is the right toolbar's last button, at the right end of the
// top bar of whatever size the screen has now.
TEST(SessionScreen, ExitTarnIsAtTheRightEndOfTheResizedTopBar) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\nscreen=window\r\n");
    write_file(dir.file("script.txt"),
               "wait 20\nresize 1700 900\nwait 20\nmove 630 10\ndown left\nup left\nwait 20\nshot still.bmp\n"
               "move 1690 10\nwait 20\ndown left\nup left\nwait 5000\nshot late.bmp\n");
    std::string out;
    ASSERT_EQ(run_command(built_program("tarn") + " --headless --script=script.txt </dev/null", &out), 0) << out;
    EXPECT_TRUE(file_exists(dir.file("still.bmp"))) << "the old place of the button is no button now";
    EXPECT_FALSE(file_exists(dir.file("late.bmp"))) << "the run ended at the click";
    EXPECT_NE(out.find("Happy Quaking!"), std::string::npos) << out;
}

} // namespace
