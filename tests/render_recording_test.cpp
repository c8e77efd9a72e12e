// Recording a pane's animation: one GIF frame per animation frame, each the
// pane as it draws that frame, a tenth of a second apiece, looping; the
// timer, frame smoothing, the pane and the clip as they were afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "graphics/frame_buffer.h"
#include "platform/input_backend.h"
#include "render/animation.h"
#include "render/pane.h"
#include "render/recording.h"
#include "render/view_transform.h"
#include "support/gif_reader.h"
#include "support/render_model.h"
#include "support/test_support.h"

namespace {

// Coordinates carry 16 fraction bits, so unit is 1.0 and half of it, 32768, is still exact.
constexpr int32_t unit = 65536;
constexpr int32_t frame_count = 8;
// Both corners belong to the rectangle, so the size is 227 - 100 + 1 = 128 by 145 - 50 + 1 = 96.
constexpr Rect client{100, 50, 227, 145}; // 128 × 96

// What the recording saw while it ran, from the pane's repaint request.
struct Seen {
    int repaints = 0;
    // These start true and are only ever ANDed, so a single repaint in the wrong state leaves them
    // false for good. With no repaint at all they would stay true, which is why the test checks
    // the count as well.
    bool timer_off = true, smoothing_off = true, busy = true;
    int redraws_above = 0;
    bool busy_at_redraw = false;
};
// Global because the callbacks are plain functions that receive nothing but the pane.
Seen seen;

void note_repaint(PaneView* pane) {
    ++seen.repaints;
    seen.timer_off = seen.timer_off && !timer_installed;
    seen.smoothing_off = seen.smoothing_off && !frame_smoothing;
    seen.busy = seen.busy && pane->busy;
    draw_pane(pane); // as the interface would: busy, so nothing is drawn
}

void note_redraw_above(PaneView* pane) {
    ++seen.redraws_above;
    seen.busy_at_redraw = pane->busy != 0;
}

// A triangle facing the main pane that grows frame by frame, on the 640 ×
// 480 memory screen.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette, video mode and drawing context are globals that outlive the fixture, so
        // they are copied before start_video and put back in TearDown.
        std::memcpy(saved_palette, palette, sizeof palette);
        std::memcpy(palette, default_palette, sizeof palette);
        saved_vidmode = vidmode;
        saved_context = draw_context;
        defaultlighting = 0;
        ASSERT_TRUE(input_select_headless(nullptr, true));
        vidmode = 0;
        start_video();
        select_back_buffer();
        clear_target();
        // Fills the whole screen with 31, so that a pixel drawn outside the pane shows up as a
        // changed value.
        fill_rect(0, 0, 639, 479, 31);
        timer_use_manual_clock(true);
        timer_install();

        RenderModelShape shape;
        shape.frame_count = frame_count;
        shape.triangles = {{1, 0, 2, 1}};
        model = make_render_model(shape);
        for (int32_t f = 0; f < frame_count; ++f) {
            // Vertex 1 goes from y = 1.0 in frame 0 to 4.5 in frame 7, and vertex 2 from z = 1.5
            // to 5.0, so that neighbouring frames draw different pictures and a repeated or
            // skipped frame is noticed.
            model->frames[f][1].y = (2 + f) * unit / 2;
            model->frames[f][2].z = (3 + f) * unit / 2;
        }
        std::memset(model->shown_skin->pixels, 77, size_t(16) * 16);
        pane_init(&pane, client.x1, client.y1, client.x2, client.y2, view_kind_main, model);
        // A new pane starts with a vertical pan of 1/32 of its view distance; this removes it.
        pane.pan_y = 0;
        pane.repaint = note_repaint;
        seen = Seen{};
    }
    void TearDown() override {
        pane_release(&pane);
        destroy_model(model);
        timer_remove();
        timer_use_manual_clock(false);
        // A test may have left smoothing at 0, and others here expect to find it at 1.
        frame_smoothing = 1;
        defaultlighting = 2;
        restore_text_mode();
        vidmode = saved_vidmode;
        draw_context = saved_context;
        input_backend = nullptr;
        std::memcpy(palette, saved_palette, sizeof palette);
    }

    // The pane's own drawing of frame f, as the client area's pixels.
    std::vector<uint8_t> drawn_frame(int32_t f) {
        // With the callback left in, projecting would go through note_repaint and change the
        // counts in seen. The pane keeps the null callback afterwards, and the model stays on
        // frame f.
        pane.repaint = nullptr;
        select_frame(model, f);
        project_pane(&pane);
        draw_pane(&pane);
        std::vector<uint8_t> out;
        // The rows are cut out of the full-width screen, x2 and y2 included, giving 128 × 96 =
        // 12288 bytes in the layout of the GIF frames they are compared with.
        const Image* b = draw_context.back_buffer;
        for (int32_t y = client.y1; y <= client.y2; ++y)
            out.insert(out.end(), b->pixels + size_t(y) * b->width + client.x1,
                       b->pixels + size_t(y) * b->width + client.x2 + 1);
        return out;
    }

    ScratchDir dir;
    uint8_t saved_palette[768];
    int32_t saved_vidmode;
    DrawContext saved_context;
    Model* model = nullptr;
    PaneView pane;
};

TEST_F(RecordingTest, EveryFrameOfTheAnimationOnceATenthOfASecondApiece) {
    const Rect clip_before = draw_context.clip;
    // Read before recording, so that the difference holds the recording's steps alone: 105 ms for
    // 15 ticks is 7 ms a tick, and eight frames make 840 ms.
    const uint32_t clock_before = clock_ms();
    const char* failure = nullptr;
    ASSERT_TRUE(record_animation(&pane, client, note_redraw_above, &failure)) << failure;

    // Meanwhile: no timer, no smoothing, the pane busy; afterwards all as before.
    EXPECT_EQ(seen.repaints, frame_count);
    EXPECT_TRUE(seen.timer_off);
    EXPECT_TRUE(seen.smoothing_off);
    EXPECT_TRUE(seen.busy);
    EXPECT_EQ(seen.redraws_above, 1);
    EXPECT_FALSE(seen.busy_at_redraw);
    EXPECT_EQ(timer_installed, 1);
    EXPECT_EQ(frame_smoothing, 1);
    EXPECT_EQ(pane.busy, 0);
    EXPECT_EQ(draw_context.clip.x1, clip_before.x1);
    EXPECT_EQ(draw_context.clip.y2, clip_before.y2);
    EXPECT_FALSE(draw_context.clip_is_empty);
    // The clock moved only by the recording's steps: 8 of 15 ticks.
    EXPECT_EQ(clock_ms() - clock_before, uint32_t(frame_count) * 105);
    // The screen outside the pane was not touched.
    EXPECT_EQ(draw_context.back_buffer->pixels[0], 31);
    // The pixel just left of the pane's top left corner, at 50 × 640 + 99 = 32099, catches a
    // drawing that is one column too wide.
    EXPECT_EQ(draw_context.back_buffer->pixels[size_t(client.y1) * 640 + client.x1 - 1], 31);

    const GifRead read = read_gif_with_giflib("anim.gif");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, 128);
    EXPECT_EQ(read.height, 96);
    // In a GIF a loop count of 0 means repeating without end.
    EXPECT_EQ(read.loop_count, 0);
    ASSERT_EQ(read.frames.size(), size_t(frame_count));
    std::vector<std::vector<uint8_t>> expected;
    // Drawn only now, because drawn_frame changes the pane and the selected frame. All are drawn
    // before the comparison, which also looks at the frame before.
    for (int32_t f = 0; f < frame_count; ++f) expected.push_back(drawn_frame(f));
    for (int32_t f = 0; f < frame_count; ++f) {
        const GifFrameRead& r = read.frames[size_t(f)];
        // GIF delays count hundredths of a second, so 10 is a tenth.
        EXPECT_EQ(r.delay, 10) << f;
        EXPECT_EQ(r.transparent, 255) << f;
        EXPECT_EQ(r.disposal, DISPOSE_PREVIOUS) << f;
        EXPECT_EQ(r.left, 0) << f;
        EXPECT_EQ(r.top, 0) << f;
        EXPECT_EQ(r.width, 128) << f;
        EXPECT_EQ(r.height, 96) << f;
        // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of pixel values.
        EXPECT_TRUE(r.pixels == expected[size_t(f)]) << "frame " << f << " is not animation frame " << f;
        if (f > 0) {
            // If two neighbouring frames looked alike, the comparison above could not tell a wrong
            // frame from the right one.
            EXPECT_NE(expected[size_t(f)], expected[size_t(f - 1)]) << f;
        }
    }
}

TEST_F(RecordingTest, TheCurrentAnimationIsRecordedFromItsFirstFrame) {
    // Two animations, the second (frames 5 to 7) current and halfway through.
    mem_free(model->animations);
    // The array belongs to the model, so the old one is freed first and the new one comes from the
    // same allocator.
    model->animations = mem_new_array<Animation>(2);
    model->animation_count = 2;
    model->animations[0] = {0, 5, "walk", nullptr};
    model->animations[1] = {5, 3, "run", nullptr};
    select_animation(model, 1);
    // Moves off frame 5, so a recording that began at the frame on show would fail below.
    step_frame_forward(model);
    ASSERT_TRUE(record_animation(&pane, client, nullptr, nullptr));
    const GifRead read = read_gif_with_giflib("anim.gif");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.frames.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(read.frames[size_t(i)].pixels == drawn_frame(5 + i)) << i;
}

TEST_F(RecordingTest, AFileThatCannotBeWrittenLeavesEverythingAsItWas) {
    std::filesystem::create_directory("anim.gif");
    frame_smoothing = 0;
    const char* failure = nullptr;
    EXPECT_FALSE(record_animation(&pane, client, note_redraw_above, &failure));
    EXPECT_STREQ(failure, "Cannot write anim.gif: Is a directory");
    EXPECT_EQ(timer_installed, 1);
    EXPECT_EQ(frame_smoothing, 0);
    EXPECT_EQ(pane.busy, 0);
    EXPECT_EQ(seen.redraws_above, 1);
    EXPECT_TRUE(std::filesystem::is_directory("anim.gif"));

    PaneView empty;
    pane_init(&empty, 0, 0, 9, 9, view_kind_main, nullptr);
    EXPECT_FALSE(record_animation(&empty, Rect{0, 0, 9, 9}, nullptr, &failure));
    EXPECT_STREQ(failure, "Cannot write anim.gif: Invalid argument");
    pane_release(&empty);
}

TEST_F(RecordingTest, ABusyPaneIsNotDrawn) {
    fill_rect(client.x1, client.y1, client.x2, client.y2, 9);
    // note_repaint calls draw_pane, which would paint over the 9s before busy is set.
    pane.repaint = nullptr;
    project_pane(&pane);
    pane.busy = 1;
    draw_pane(&pane);
    const Image* b = draw_context.back_buffer;
    for (int32_t y = client.y1; y <= client.y2; ++y)
        for (int32_t x = client.x1; x <= client.x2; ++x) ASSERT_EQ(b->pixels[size_t(y) * 640 + x], 9) << x << "," << y;
    pane.busy = 0;
    draw_pane(&pane);
    // The same call draws once busy is cleared; the triangle does not reach this corner, so it
    // shows the background.
    EXPECT_EQ(b->pixels[size_t(client.y1) * 640 + client.x1], pane_background_colour);
}

} // namespace
