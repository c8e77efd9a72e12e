// The S-key screenshot and the numbered model pictures, taken from the back
// buffer of a drawn screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/bmp_writer.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/screenshot.h"
#include "platform/input_backend.h"
#include "support/gif_reader.h"
#include "support/test_support.h"
#include "support/write_failures.h"

namespace {

// Offset of the first stored pixel row in the BMP files; bmp_rows starts reading here, and the
// file size check adds the padded rows to it.
constexpr size_t bmp_pixels = 1080;

// A 640 × 480 screen drawn as the interface draws: a plasma background,
// framed panels, text, lines, and a few transparent (255) pixels, which a
// screenshot keeps as they are.
class ScreenshotTest : public ::testing::Test {
protected:
    // The globals are saved before anything replaces them, as TearDown writes them all back. If
    // the headless input cannot be selected, the assertion leaves SetUp at once and gtest skips
    // the test body but still runs TearDown.
    void SetUp() override {
        std::memcpy(saved_palette, palette, sizeof palette);
        std::memcpy(palette, default_palette, sizeof palette);
        saved_vidmode = vidmode;
        saved_context = draw_context;
        saved_colormap = colormap;
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        build_colormap(colormap);
        fonts_init();
        select_font(0);
        ASSERT_TRUE(input_select_headless(nullptr, true));
        vidmode = 0;
        start_video();
        select_back_buffer();
        clear_target();
        // The counter is global and outlives a test, so it is set to 0 here for the first picture
        // to be mdlpic00.bmp whichever tests ran before.
        model_picture_counter = 0;
        draw_screen();
    }
    // The test's own colour table is freed while colormap still points to it; restoring the saved
    // pointer first would free the wrong table.
    void TearDown() override {
        restore_text_mode();
        fonts_free();
        mem_free(colormap);
        colormap = saved_colormap;
        vidmode = saved_vidmode;
        draw_context = saved_context;
        input_backend = nullptr;
        std::memcpy(palette, saved_palette, sizeof palette);
    }

    static void draw_screen() {
        fill_plasma_rect(0, 0, screen_width - 1, screen_height - 1, 72);
        fill_rect(40, 30, 400, 300, 11);
        draw_bevel(40, 30, 400, 300, 11);
        set_text_colour(15);
        draw_text("Open Model - progs/player.mdl", 50, 40);
        draw_text("TARN: frames 0 to 197, skins 1", 50, 60);
        // The colours run from 0 to 39 * 6 = 234, so no line draws in the transparent index 255.
        for (int32_t i = 0; i < 40; ++i) draw_line(420, 20 + i * 7, 630, 460 - i * 5, uint8_t(i * 6));
        // Both corners are included: 20 by 10 pixels.
        fill_rect(500, 400, 519, 409, transparent_index);
        draw_context.back_buffer->pixels[0] = transparent_index;
    }

    // Copies a rectangle of the back buffer, top row first, with both corners included:
    // (600,470)-(639,479) gives 40 * 10 = 400 bytes. Nothing is clipped, so the corners must lie
    // inside the buffer.
    static std::vector<uint8_t> area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        std::vector<uint8_t> out;
        const Image* b = draw_context.back_buffer;
        for (int32_t y = y1; y <= y2; ++y)
            out.insert(out.end(), b->pixels + size_t(y) * b->width + x1, b->pixels + size_t(y) * b->width + x2 + 1);
        return out;
    }

    // The pixels of an 8-bit BMP as TARN writes it, top row first.
    static std::vector<uint8_t> bmp_rows(const std::string& f) {
        // Only the low two bytes of each little-endian size are read, enough up to 65535. The
        // casts keep bytes above 127 from turning negative where char is signed.
        const int32_t w = int32_t(uint8_t(f[18]) | uint8_t(f[19]) << 8);
        const int32_t h = int32_t(uint8_t(f[22]) | uint8_t(f[23]) << 8);
        // Rows are stored in multiples of four bytes: a width of 361 takes 364, a width of 40
        // stays 40. The padding is left out of the result.
        const size_t padded = size_t(w + 3) & ~size_t(3);
        std::vector<uint8_t> out;
        // The bottom row is stored first, so counting down from the last stored row gives the top
        // row first, the order area() uses.
        for (int32_t y = h - 1; y >= 0; --y) {
            const size_t at = bmp_pixels + size_t(y) * padded;
            out.insert(out.end(), f.begin() + long(at), f.begin() + long(at + size_t(w)));
        }
        return out;
    }

    ScratchDir dir;
    uint8_t saved_palette[768];
    int32_t saved_vidmode;
    // A copy of the whole struct, so restoring it also puts back the earlier back_buffer pointer.
    DrawContext saved_context;
    uint8_t* saved_colormap;
};

TEST_F(ScreenshotTest, TheScreenshotIsTheBackBufferWith255Transparent) {
    const char* failure = "unset";
    ASSERT_TRUE(save_screenshot(&failure));
    EXPECT_STREQ(failure, "unset"); // left alone on success
    const GifRead read = read_gif_with_giflib("tarnpic.gif");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, 640);
    EXPECT_EQ(read.height, 480);
    EXPECT_EQ(read.loop_count, -1);
    ASSERT_EQ(read.frames.size(), 1u);
    const GifFrameRead& frame = read.frames[0];
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.delay, 0);
    EXPECT_EQ(frame.transparent, 255);
    EXPECT_TRUE(frame.pixels == area(0, 0, 639, 479));
    EXPECT_EQ(frame.pixels[0], 255);
    // The GIF is expected to hold each palette value times 4, so 63 becomes 252. Entry i belongs
    // to colour i / 3, and the first mismatch ends the test.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(read.colours[size_t(i)], palette[i] * 4) << i;
}

TEST_F(ScreenshotTest, ASecondScreenshotReplacesTheFirst) {
    ASSERT_TRUE(save_screenshot(nullptr));
    // One colour over the whole screen, so any pixel left from the first screenshot would show in
    // the comparison.
    fill_rect(0, 0, 639, 479, 9);
    ASSERT_TRUE(save_screenshot(nullptr));
    const GifRead read = read_gif_with_giflib("tarnpic.gif");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0].pixels, std::vector<uint8_t>(640 * 480, 9));
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST_F(ScreenshotTest, AFailedScreenshotTellsWhyAndKeepsTheOldOne) {
    write_file("tarnpic.gif", "yesterday's screenshot");
    const char* failure = nullptr;
    {
        // The limit lasts only for this block, so the file work after it runs without it.
        FileSizeLimit limit(3000);
        EXPECT_FALSE(save_screenshot(&failure));
    }
    ASSERT_NE(failure, nullptr);
    EXPECT_STREQ(failure, "Cannot write tarnpic.gif: File too large");
    EXPECT_EQ(read_file("tarnpic.gif"), "yesterday's screenshot");
    EXPECT_TRUE(temporary_files(dir.path()).empty());

    // The file has to go first, since a directory cannot be created under a name a file already
    // holds.
    std::filesystem::remove("tarnpic.gif");
    std::filesystem::create_directory("tarnpic.gif");
    EXPECT_FALSE(save_screenshot(&failure));
    EXPECT_STREQ(failure, "Cannot write tarnpic.gif: Is a directory");
}

TEST_F(ScreenshotTest, ModelPictureNamesCountOnPast99) {
    const struct {
        int32_t k;
        const char* name;
    } cases[] = {{0, "mdlpic00.bmp"}, {7, "mdlpic07.bmp"}, {10, "mdlpic10.bmp"}, {99, "mdlpic99.bmp"},
                 {100, "mdlpic100.bmp"}, {101, "mdlpic101.bmp"}, {12345, "mdlpic12345.bmp"}};
    for (const auto& c : cases) {
        // Room for the longest name from a non-negative int32_t: 6 letters, 10 digits, ".bmp" and
        // the terminator make 21.
        char name[24];
        model_picture_name(c.k, name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(ScreenshotTest, AModelPictureIsTheAreaOfTheBackBuffer) {
    const Rect quad{40, 30, 400, 300};
    const char* name = nullptr;
    const char* failure = nullptr;
    ASSERT_TRUE(save_model_picture(quad, &name, &failure));
    EXPECT_STREQ(name, "mdlpic00.bmp");
    EXPECT_EQ(failure, nullptr);
    const std::string f = read_file("mdlpic00.bmp");
    // The area is 361 by 271 with both corners counted, and each row is padded to 364, so the file
    // has 1080 + 98644 = 99724 bytes.
    ASSERT_EQ(f.size(), bmp_pixels + size_t(364) * 271);
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_TRUE(bmp_rows(f) == area(40, 30, 400, 300));
    EXPECT_EQ(model_picture_counter, 1);

    // An area reaching past the screen's edge keeps the part on the screen.
    ASSERT_TRUE(save_model_picture(Rect{600, 470, 700, 500}, &name, nullptr));
    EXPECT_STREQ(name, "mdlpic01.bmp");
    EXPECT_TRUE(bmp_rows(read_file("mdlpic01.bmp")) == area(600, 470, 639, 479));
    // Wholly off the screen: nothing to take; the number is used all the same.
    EXPECT_FALSE(save_model_picture(Rect{700, 0, 800, 10}, &name, &failure));
    EXPECT_STREQ(failure, "Cannot write mdlpic02.bmp: Invalid argument");
    EXPECT_FALSE(file_exists("mdlpic02.bmp"));
    EXPECT_EQ(model_picture_counter, 3);
}

TEST_F(ScreenshotTest, ModelPicturesNeverReplaceAnExistingPicture) {
    // Pictures of an earlier run, under either spelling.
    write_file("mdlpic00.bmp", "old 0");
    write_file("MDLPIC01.BMP", "old 1");
    write_file("mdlpic03.bmp", "old 3");
    const Rect quad{0, 0, 9, 9};
    const char* name = nullptr;
    std::vector<std::string> written;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(save_model_picture(quad, &name, nullptr));
        // Stores a copy of the text, so the list stays right even if the next call changes what
        // name points to.
        written.push_back(name);
    }
    // From 0, the numbers 0 and 1 are taken, which gives 2; then 3 is taken, which gives 4, and 5
    // is free. Skipped numbers count too, so the counter ends at 6.
    EXPECT_EQ(written, (std::vector<std::string>{"mdlpic02.bmp", "mdlpic04.bmp", "mdlpic05.bmp"}));
    EXPECT_EQ(read_file("mdlpic00.bmp"), "old 0");
    EXPECT_EQ(read_file("MDLPIC01.BMP"), "old 1");
    EXPECT_EQ(read_file("mdlpic03.bmp"), "old 3");
    EXPECT_EQ(model_picture_counter, 6);

    // From 98 on: 99, then three digits, skipping 100.
    model_picture_counter = 98;
    write_file("mdlpic98.bmp", "old 98");
    write_file("mdlpic100.bmp", "old 100");
    written.clear();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(save_model_picture(quad, &name, nullptr));
        written.push_back(name);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"mdlpic99.bmp", "mdlpic101.bmp"}));
    EXPECT_EQ(read_file("mdlpic100.bmp"), "old 100");
    EXPECT_EQ(model_picture_counter, 102);
}

TEST_F(ScreenshotTest, AFailedModelPictureTellsWhyAndStillCounts) {
    const char* name = nullptr;
    const char* failure = nullptr;
    {
        FileSizeLimit limit(3000);
        // The 200 by 200 pixels alone need 40000 bytes, far over the limit.
        EXPECT_FALSE(save_model_picture(Rect{0, 0, 199, 199}, &name, &failure));
    }
    // The name is set on failure too, and it is the one the message quotes.
    EXPECT_STREQ(name, "mdlpic00.bmp");
    EXPECT_STREQ(failure, "Cannot write mdlpic00.bmp: File too large");
    EXPECT_FALSE(file_exists("mdlpic00.bmp"));
    EXPECT_TRUE(temporary_files(dir.path()).empty());
    EXPECT_EQ(model_picture_counter, 1);
    // With the limit gone the same area is saved, under the next number, because the failed try
    // used up 0.
    ASSERT_TRUE(save_model_picture(Rect{0, 0, 199, 199}, &name, &failure));
    EXPECT_STREQ(name, "mdlpic01.bmp");
}

} // namespace
