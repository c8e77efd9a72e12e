// A whole run of the program draws its desktop and the mouse pointer, and
// moving the mouse repaints the pointer's two places and nothing else (but
// the frame rate in the status panel).
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

constexpr int width = 640, height = 480;
constexpr size_t bmp_pixels = 1080; // where the pixels of an 8-bit BMP start, as TARN writes it

// The pixel at (x, y) of an 8-bit BMP of the screen (rows bottom-up).
uint8_t at(const std::string& bmp, int x, int y) {
    return uint8_t(bmp[bmp_pixels + size_t(height - 1 - y) * width + size_t(x)]);
}

TEST(SessionDesktop, ThePointerFollowsTheMouseAndOnlyItsPlacesChange) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\n");
    write_file(dir.file("script.txt"), "move 100 100\nwait 20\nshot a.bmp\nmove 300 200\nwait 20\nshot b.bmp\n");
    std::string out;
    ASSERT_EQ(run_command(built_program("tarn") + " --headless --script=script.txt </dev/null", &out), 0) << out;
    const std::string a = read_file(dir.file("a.bmp")), b = read_file(dir.file("b.bmp"));
    ASSERT_EQ(a.size(), bmp_pixels + size_t(width) * height);
    ASSERT_EQ(b.size(), a.size());
    // The arrow's hot spot (1, 1) is the mouse position: its 16 × 16 object
    // starts one pixel up and left of it.
    const auto in_pointer = [](int x, int y, int mx, int my) {
        return x >= mx - 1 && x < mx + 15 && y >= my - 1 && y < my + 15;
    };
    int changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (at(a, x, y) == at(b, x, y)) continue;
            const bool frame_rate = x >= width - 69 && y >= height - 20;
            if (frame_rate) continue;
            ++changed;
            ASSERT_TRUE(in_pointer(x, y, 100, 100) || in_pointer(x, y, 300, 200)) << x << "," << y;
        }
    EXPECT_GT(changed, 40); // the arrow is drawn, and was taken away
    // The arrow's tip is at the hot spot: the pixel there is the arrow's, not
    // the background shown at the same place in the other shot.
    EXPECT_NE(at(a, 100, 100), at(b, 100, 100));
    EXPECT_NE(at(a, 300, 200), at(b, 300, 200));
}

TEST(SessionDesktop, ExitTarnEndsTheRunWithTheFarewell) {
    ScratchDir dir;
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\n");
    // "Exit TARN" is the last button of the right toolbar, (W - 50, 2) onwards.
    write_file(dir.file("script.txt"), "move 630 10\nwait 20\ndown left\nup left\nwait 5000\nshot late.bmp\n");
    std::string out;
    ASSERT_EQ(run_command(built_program("tarn") + " --headless --script=script.txt </dev/null", &out), 0) << out;
    EXPECT_NE(out.find("Happy Quaking!"), std::string::npos) << out;
    EXPECT_FALSE(file_exists(dir.file("late.bmp"))) << "the run ended at the click";
}

} // namespace
