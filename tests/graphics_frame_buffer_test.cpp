#include <gtest/gtest.h>

#include <string>

#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "graphics/frame_buffer.h"
#include "platform/input_backend.h"
#include "platform/screen.h"
#include "support/test_support.h"

namespace {

// start_video on the memory screen of a scripted run.
class StartVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_vidmode = vidmode;
        saved_context = draw_context;
        ASSERT_TRUE(input_select_headless(nullptr, true));
    }
    void TearDown() override {
        restore_text_mode();
        vidmode = saved_vidmode;
        draw_context = saved_context;
        input_backend = nullptr;
    }
    int32_t saved_vidmode;
    DrawContext saved_context;
};

TEST_F(StartVideoTest, EachModeGetsItsScreenBuffersClipAndPointer) {
    const struct {
        int32_t vidmode;
        uint16_t mode;
        int32_t width, height;
    } cases[] = {{0, 0x101, 640, 480}, {1, 0x13, 320, 200}, {2, 0x103, 800, 600}, {3, 0x105, 1024, 768}, {7, 0x101, 640, 480}};
    for (const auto& c : cases) {
        vidmode = c.vidmode;
        start_video();
        EXPECT_EQ(video_mode_number, c.mode);
        EXPECT_EQ(screen_width, c.width);
        EXPECT_EQ(screen_height, c.height);
        ASSERT_NE(draw_context.back_buffer, nullptr);
        EXPECT_EQ(draw_context.back_buffer->width, c.width);
        EXPECT_EQ(draw_context.back_buffer->height, c.height);
        ASSERT_NE(screen_plasma, nullptr);
        EXPECT_EQ(screen_plasma->width, c.width);
        EXPECT_EQ(screen_plasma->height, c.height);
        for (int32_t i = 0; i < c.width * c.height; i += 97) EXPECT_LT(screen_plasma->pixels[i], 64);
        // The screen is the target, with the whole of it as clip.
        EXPECT_EQ(draw_context.target_pixels, draw_context.screen);
        EXPECT_EQ(draw_context.target_is_banked, (c.mode & 0x100) != 0);
        EXPECT_FALSE(draw_context.clip_is_empty);
        EXPECT_EQ(draw_context.clip.x2, c.width - 1);
        EXPECT_EQ(draw_context.clip.y2, c.height - 1);
        EXPECT_EQ(draw_context.clip_request.y2, c.height - 1);
        set_bank(); // nothing to map on a linear screen
        // The mouse is centred and kept inside the screen.
        int32_t x, y;
        uint32_t buttons;
        mouse_read(&x, &y, &buttons);
        EXPECT_EQ(x, c.width / 2);
        EXPECT_EQ(y, c.height / 2);
        input_backend->mouse_set_position(5000, 5000);
        mouse_read(&x, &y, &buttons);
        EXPECT_EQ(x, c.width - 1);
        EXPECT_EQ(y, c.height - 1);

        restore_text_mode();
        EXPECT_EQ(video_mode_number, 3);
        EXPECT_EQ(draw_context.back_buffer, nullptr);
        EXPECT_EQ(screen_plasma, nullptr);
        EXPECT_EQ(screen_surface(), nullptr);
        fill_rect(0, 0, 10, 10, 1); // after the screen is gone: no effect
    }
}

TEST_F(StartVideoTest, ShotWritesTheScreenAsLastPresented) {
    ScratchDir dir;
    vidmode = 1;
    start_video();
    select_back_buffer();
    clear_target();
    fill_rect(0, 0, 319, 0, 12); // top row
    fill_rect(0, 199, 319, 199, 34); // bottom row
    present();
    fill_rect(0, 0, 319, 199, 56); // drawn but not presented
    ASSERT_NE(input_hooks.save_shot, nullptr);
    ASSERT_TRUE(input_hooks.save_shot("shot.bmp"));
    const std::string f = read_file("shot.bmp");
    ASSERT_EQ(f.size(), 1080u + 320 * 200);
    EXPECT_EQ(uint8_t(f[1080]), 34);                  // bottom row first
    EXPECT_EQ(uint8_t(f[1080 + 320 * 100]), 0);       // cleared
    EXPECT_EQ(uint8_t(f[1080 + 320 * 199 + 5]), 12);  // top row last
    restore_text_mode();
    EXPECT_EQ(input_hooks.save_shot, nullptr);
}

} // namespace
