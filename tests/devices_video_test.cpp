#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "files/settings.h"
#include "platform/input_backend.h"
#include "platform/screen.h"
#include "platform/sdl_screen.h"
#include "support/test_support.h"

namespace {

// Values outside 1 to 3, negative ones included, fall back to 640 × 480.
TEST(VideoModes, VidmodeChoosesTheModeAndSize) {
    const struct {
        int32_t vidmode;
        uint16_t mode;
        int32_t width, height;
    } cases[] = {
        {0, 0x101, 640, 480},  {4, 0x101, 640, 480},   {-1, 0x101, 640, 480}, {99, 0x101, 640, 480},
        {1, 0x13, 320, 200},   {2, 0x103, 800, 600},   {3, 0x105, 1024, 768},
    };
    for (const auto& c : cases) {
        const VideoModeChoice m = video_mode_for(c.vidmode);
        EXPECT_EQ(m.mode_number, c.mode) << c.vidmode;
        EXPECT_EQ(m.width, c.width) << c.vidmode;
        EXPECT_EQ(m.height, c.height) << c.vidmode;
    }
}

// The shift is the number of times the granularity in KB must double to reach 64: 4, 8, 16, 32, 64
// makes four doublings.
TEST(VideoModes, BankShiftCountsDoublingsUpTo64KB) {
    EXPECT_EQ(bank_shift_for_granularity(64), 0);
    EXPECT_EQ(bank_shift_for_granularity(4), 4);
    EXPECT_EQ(bank_shift_for_granularity(16), 2);
    EXPECT_EQ(bank_shift_for_granularity(1), 6);
}

// The window: the mode enlarged by the largest whole factor that fits the
// desktop, and pointer positions carried between window and mode pixels.
TEST(VideoWindow, ScaleFactorIsTheLargestWholeFitAtLeastOne) {
    // The smaller of the two whole quotients decides: 1280 / 320 is 4 and 1024 / 240 is 4.27, so
    // the factor is 4. A desktop smaller than the mode, or one of size 0, still gives 1.
    const struct {
        int32_t width, shown_height, desktop_width, desktop_height, factor;
    } cases[] = {
        {640, 480, 1280, 1024, 2}, {320, 240, 1280, 1024, 4}, {1024, 768, 1280, 1024, 1},
        {800, 600, 1920, 1080, 1}, {640, 480, 1920, 1080, 2}, {1024, 768, 800, 600, 1},
        {320, 240, 0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdl_screen_scale_factor(c.width, c.shown_height, c.desktop_width, c.desktop_height), c.factor)
            << c.width << "x" << c.shown_height << " on " << c.desktop_width << "x" << c.desktop_height;
}

// A screen in a drawable area: whole scales only, centred, a scale asked
// for taken as far as it fits, and a picture too large for the area
// overhanging it evenly.
TEST(VideoWindow, PlacementIsAWholeScaleCentredOnBlack) {
    const struct {
        int32_t width, shown_height, scale, area_width, area_height;
        ScreenPlacement want;
    } cases[] = {
        {640, 480, 0, 1920, 1080, {2, 320, 60, 1280, 960}},   // 640 × 480 on 1080p
        {640, 480, 0, 3840, 2160, {4, 640, 120, 2560, 1920}}, // and on 4K
        {640, 480, 3, 3840, 2160, {3, 960, 360, 1920, 1440}},
        {640, 480, 9, 1500, 1000, {2, 110, 20, 1280, 960}},   // as far as it fits
        {1920, 1080, 0, 1920, 1080, {1, 0, 0, 1920, 1080}},
        {1920, 1080, 0, 1921, 1083, {1, 0, 1, 1920, 1080}},
        {320, 240, 0, 1920, 1080, {4, 320, 60, 1280, 960}},   // 320 × 200 shown 4:3
        {1024, 768, 0, 800, 600, {1, -112, -84, 1024, 768}},
    };
    for (const auto& c : cases) {
        const ScreenPlacement p = sdl_screen_place(c.width, c.shown_height, c.scale, c.area_width, c.area_height);
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.shown_height) + " in " +
                                  std::to_string(c.area_width) + "x" + std::to_string(c.area_height);
        EXPECT_EQ(p.scale, c.want.scale) << label;
        EXPECT_EQ(p.x, c.want.x) << label;
        EXPECT_EQ(p.y, c.want.y) << label;
        EXPECT_EQ(p.width, c.want.width) << label;
        EXPECT_EQ(p.height, c.want.height) << label;
    }
}

TEST(VideoWindow, PointerPositionsSurviveTheTripThroughTheWindow) {
    // 320 × 200 shown at 4:3 four times enlarged: rows 4.8 window pixels tall.
    const struct {
        int32_t mode_size, window_size;
    } axes[] = {{320, 1280}, {200, 960}, {640, 1280}, {1024, 1024}, {480, 960}};
    for (const auto& a : axes) {
        for (int32_t v = 0; v < a.mode_size; ++v) {
            // Each mode position must map to a window pixel that maps back to the same position;
            // otherwise a pointer set by the program would read back shifted.
            const int32_t w = sdl_screen_window_coordinate(v, a.mode_size, a.window_size);
            ASSERT_GE(w, 0);
            ASSERT_LT(w, a.window_size);
            ASSERT_EQ(sdl_screen_mode_coordinate(w, a.window_size, a.mode_size), v) << a.mode_size << " " << v;
        }
        // Positions outside the window, as when the pointer is dragged past its edge, are held to
        // the first or last mode pixel.
        EXPECT_EQ(sdl_screen_mode_coordinate(-7, a.window_size, a.mode_size), 0);
        EXPECT_EQ(sdl_screen_mode_coordinate(a.window_size + 40, a.window_size, a.mode_size), a.mode_size - 1);
    }
    EXPECT_EQ(sdl_screen_mode_coordinate(959, 960, 200), 199);
    // Row 1 begins at window pixel 4.8, so pixel 4 still belongs to row 0 and pixel 5 is the first
    // that belongs to row 1.
    EXPECT_EQ(sdl_screen_mode_coordinate(4, 960, 200), 0);
    EXPECT_EQ(sdl_screen_mode_coordinate(5, 960, 200), 1);
}

TEST(Palette, BuiltInIsQuakesPaletteDividedByFour) {
    const std::string lmp = read_file(test_data_path("quake-palette.lmp"));
    ASSERT_EQ(lmp.size(), 768u);
    // The cast comes before the shift because char may be signed: a byte of 255 would otherwise be
    // -1 and stay -1 instead of becoming 63.
    for (int i = 0; i < 768; ++i) EXPECT_EQ(default_palette[i], uint8_t(lmp[i]) >> 2) << i;
    const struct {
        int index;
        uint8_t r, g, b;
    } rows[] = {{0, 0, 0, 0},  {1, 3, 3, 3},     {2, 7, 7, 7},       {3, 11, 11, 11},
                {4, 15, 15, 15}, {5, 18, 18, 18}, {16, 3, 2, 1}, {254, 63, 63, 63}, {255, 39, 22, 20}};
    for (const auto& r : rows) {
        EXPECT_EQ(default_palette[r.index * 3 + 0], r.r) << r.index;
        EXPECT_EQ(default_palette[r.index * 3 + 1], r.g) << r.index;
        EXPECT_EQ(default_palette[r.index * 3 + 2], r.b) << r.index;
    }
}

class LoadPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(palette, default_palette, sizeof palette);
        saved_quakedir = quakedir;
        // Without a game directory set, the outcome depends on the files a test writes and not on
        // the user's settings.
        quakedir = nullptr;
    }
    void TearDown() override {
        std::memcpy(palette, default_palette, sizeof palette);
        quakedir = saved_quakedir;
    }
    ScratchDir dir;
    char* saved_quakedir;
};

TEST_F(LoadPaletteTest, DividesEachComponentByFour) {
    // The bytes test that the division cuts off: 3 gives 0, 4 gives 1 and 255 gives 63. 129 gives
    // 32 only if the byte is read as unsigned.
    std::string bytes(768, char(255));
    bytes[3] = char(2);
    bytes[4] = char(3);
    bytes[5] = char(4);
    bytes[6] = char(129);
    write_file("palette.lmp", bytes);
    ASSERT_TRUE(load_palette());
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[767], 63);
    EXPECT_EQ(palette[3], 0);
    EXPECT_EQ(palette[4], 0);
    EXPECT_EQ(palette[5], 1);
    EXPECT_EQ(palette[6], 32);
}

TEST_F(LoadPaletteTest, PrefersTheGamesPaletteAndReadsOnly768Bytes) {
    mkdir("gfx", 0755);
    write_file("gfx/palette.lmp", std::string(768, char(40)) + "trailing bytes");
    // The two files hold different values, so the result names its source: 40 / 4 is 10 from the
    // game's palette, 200 / 4 would be 50 from this one.
    write_file("palette.lmp", std::string(768, char(200)));
    ASSERT_TRUE(load_palette());
    EXPECT_EQ(palette[0], 10);
    EXPECT_EQ(palette[767], 10);
}

TEST_F(LoadPaletteTest, MissingOrShortFilesLeaveThePaletteAsItWas) {
    EXPECT_FALSE(load_palette());
    EXPECT_EQ(std::memcmp(palette, default_palette, 768), 0);

    // A damaged (short) file is no palette: the built-in one stays whole.
    write_file("palette.lmp", std::string(700, char(255)));
    EXPECT_FALSE(load_palette());
    EXPECT_EQ(std::memcmp(palette, default_palette, 768), 0);
    EXPECT_EQ(palette[255 * 3], 39);

    // A short game palette gives way to a whole one beside the program.
    mkdir("gfx", 0755);
    write_file("gfx/palette.lmp", std::string(10, char(255)));
    write_file("palette.lmp", std::string(768, char(8)));
    EXPECT_TRUE(load_palette());
    // 8 / 4 is 2, the whole file's value; a byte of the short game palette would have given 63.
    EXPECT_EQ(palette[100], 2);
}

} // namespace
