#include <gtest/gtest.h>

#include "core/memory.h"
#include "devices/timer.h"
#include "render/animation.h"
#include "support/render_model.h"

namespace {

constexpr int32_t unit = 65536;

// Five frames in two animations: "walk" 0-1 and "run" 2-4. Vertex 0 of
// frame f is at x = 10 + f units.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The timer is taken down before the clock source changes and installed again once the
        // clock reads 0, so times do not depend on earlier tests.
        timer_remove();
        timer_use_manual_clock(true);
        clock_set_ms(0);
        timer_install();
        // A global rather than part of the model, so it is set here and restored in TearDown after
        // tests that change it.
        frame_smoothing = 1;

        RenderModelShape shape;
        shape.frame_count = 5;
        model = make_render_model(shape);
        // Freed before the pointer is overwritten, or the array that came with the model would be
        // lost.
        mem_free(model->animations);
        model->animations = mem_new_array<Animation>(2);
        model->animation_count = 2;
        // First frame, then frame count: {2, 3} covers frames 2 to 4.
        model->animations[0] = {0, 2, "walk", nullptr};
        model->animations[1] = {2, 3, "run", nullptr};
        for (int32_t f = 0; f < 5; ++f) {
            model->frames[f][0].x = (10 + f) * unit;
            model->frames[f][0].s = 100 + f;
        }
    }
    void TearDown() override {
        destroy_model(model);
        timer_remove();
        timer_use_manual_clock(false);
        frame_smoothing = 1;
    }

    // Moves the clock on by whole ticks (7 units each) and runs one tick.
    void pass(uint32_t ticks) {
        timer_advance_ticks(ticks);
        animation_tick(model);
    }

    Model* model = nullptr;
};

TEST_F(AnimationTest, NextAndPreviousWrapInsideTheCurrentAnimation) {
    EXPECT_EQ(next_frame(model, 0), 1);
    EXPECT_EQ(next_frame(model, 1), 0);
    EXPECT_EQ(previous_frame(model, 0), 1);
    model->current_animation = 1;
    EXPECT_EQ(next_frame(model, 3), 4);
    EXPECT_EQ(next_frame(model, 4), 2);
    EXPECT_EQ(previous_frame(model, 2), 4);
    EXPECT_EQ(previous_frame(model, 4), 3);
}

TEST_F(AnimationTest, FramesAdvanceEveryHundredUnits) {
    frame_smoothing = 0;
    select_animation(model, 1);
    // The unary plus hands the macro a temporary value instead of a reference to the member.
    EXPECT_EQ(+model->playing, 1);
    EXPECT_EQ(+model->current_frame, 2);
    pass(14);  // 98 units
    EXPECT_EQ(+model->current_frame, 2);
    // Cleared by hand so that the check below proves the frame change set it again.
    model->needs_transform = 0;
    pass(1);  // 105
    EXPECT_EQ(+model->current_frame, 3);
    // The start moves by whole durations, to 100 and not 105, so the 5 units of lateness count
    // towards the next frame.
    EXPECT_EQ(+model->frame_start_time, 100);
    EXPECT_EQ(+model->shown_vertices, +model->frames[3]);
    EXPECT_EQ(+model->needs_transform, 1);
    pass(14);  // 203
    EXPECT_EQ(+model->current_frame, 4);
    EXPECT_EQ(+model->frame_start_time, 200);
    pass(15);  // 308: wraps to the animation's first frame
    EXPECT_EQ(+model->current_frame, 2);
    // Without smoothing a tick inside a frame changes nothing.
    model->needs_transform = 0;
    pass(1);
    EXPECT_EQ(+model->needs_transform, 0);
}

TEST_F(AnimationTest, AStallTakesOneStepAndKeepsTheBlendFactor) {
    select_animation(model, 1);
    // Three durations have passed but one tick takes one step. The start still skips to 300,
    // leaving 50 of 100 units, a blend of one half.
    pass(50);  // 350 units since the frame began
    EXPECT_EQ(+model->current_frame, 3);
    EXPECT_EQ(+model->frame_start_time, 300);
    // Halfway from frame 3 (13 units) to frame 4 (14 units).
    EXPECT_EQ(+model->shown_vertices, +model->blend_vertices);
    EXPECT_EQ(+model->blend_vertices[0].x, 13 * unit + unit / 2);
    EXPECT_EQ(+model->blend_vertices[0].s, 104);  // skin words come from the later frame
}

TEST_F(AnimationTest, BlendingFloorsTheProduct) {
    model->frames[0][0].x = 11 * unit;
    model->frames[1][0].x = 10 * unit;
    model->frame_duration = 65536;  // one unit of time is one 1/65536 of a frame
    play_animation(model);
    // Set after playback starts, so that the single 7-unit tick leaves just 1 unit elapsed.
    model->frame_start_time = 6;
    pass(1);  // now 7: w = 1
    EXPECT_EQ(+model->current_frame, 0);
    EXPECT_EQ(+model->blend_vertices[0].x, 11 * unit - 1);
}

TEST_F(AnimationTest, TheLastFrameBlendsTowardsTheFirst) {
    select_animation(model, 1);
    select_frame(model, 4);
    // Choosing a frame stopped playback, so it has to be started again for the tick to blend.
    play_animation(model);
    pass(7);  // 49 units: w = 32112
    EXPECT_EQ(+model->current_frame, 4);
    const int32_t w = 49 * 65536 / 100;
    // The product, about -4.2 billion, needs 64 bits. Shifted it is -64224, so x is 917504 - 64224
    // = 853280.
    EXPECT_EQ(+model->blend_vertices[0].x, 14 * unit + ((int64_t(12 - 14) * unit * w) >> 16));
}

TEST_F(AnimationTest, SteppingAndChoosingAFrameStopPlayback) {
    select_animation(model, 1);
    step_frame_back(model);
    EXPECT_EQ(+model->current_frame, 4);  // the first frame's previous is the last
    EXPECT_EQ(+model->playing, 0);
    EXPECT_EQ(+model->shown_vertices, +model->frames[4]);
    play_animation(model);
    step_frame_forward(model);
    EXPECT_EQ(+model->current_frame, 2);
    EXPECT_EQ(+model->playing, 0);
    // Frame 0 lies outside "run" but is accepted, and the current animation stays 1.
    select_frame(model, 0);
    EXPECT_EQ(+model->current_frame, 0);
    // Out of range: nothing.
    select_frame(model, 5);
    select_animation(model, 2);
    EXPECT_EQ(+model->current_frame, 0);
    EXPECT_EQ(+model->current_animation, 1);
}

TEST_F(AnimationTest, StopAndSmoothingSwitchShowTheFrameItself) {
    select_animation(model, 0);
    // 35 units, less than a frame's 100, so frame 0 stays current while a blend is shown.
    pass(5);
    EXPECT_EQ(+model->shown_vertices, +model->blend_vertices);
    stop_animation(model);
    EXPECT_EQ(+model->playing, 0);
    EXPECT_EQ(+model->shown_vertices, +model->frames[0]);
    play_animation(model);
    pass(5);
    toggle_frame_smoothing(model);
    EXPECT_EQ(frame_smoothing, 0);
    EXPECT_EQ(+model->shown_vertices, +model->frames[0]);
    toggle_frame_smoothing(model);
    EXPECT_EQ(frame_smoothing, 1);
}

TEST_F(AnimationTest, SpinningTurns980UnitsASecond) {
    pass(10);
    toggle_spin(model);
    EXPECT_EQ(+model->spinning, 1);
    // Ten ticks of 7 units: spinning counts from the moment it is switched on, not from time 0.
    EXPECT_EQ(+model->last_spin_time, 70);
    model->needs_transform = 0;
    const int32_t yaw = model->yaw;
    // 140 ticks are 980 units, and yaw grows by one for each.
    pass(140);  // one second
    EXPECT_EQ(+model->yaw, yaw + 980);
    EXPECT_EQ(+model->needs_transform, 1);
    EXPECT_EQ(+model->playing, 0);
    toggle_spin(model);
    pass(140);
    EXPECT_EQ(+model->yaw, yaw + 980);
}

TEST_F(AnimationTest, NothingHappensWhileStopped) {
    model->needs_transform = 0;
    // 700 units would be seven frame durations if the model were playing.
    pass(100);
    EXPECT_EQ(+model->needs_transform, 0);
    EXPECT_EQ(+model->current_frame, 0);
}

} // namespace

#include <string>

#include "model/mdl_loader.h"
#include "model/model_operations.h"
#include "support/mdl_builder.h"

namespace {

// A frame group of three frames ending at 0.25, 0.75 and 1 s, and a skin
// group of two pictures ending at 0.5 and 0.75 s: in clock units (980 a
// second) 245, 735, 980 and 490, 735, each a whole number of ticks.
class GroupTimingTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        MdlBuilder b = small_model({"stand"});
        BuilderFrameEntry group;
        group.group = true;
        group.intervals = {0.25f, 0.75f, 1.0f};
        for (int k = 0; k < 3; ++k) group.frames.push_back(builder_frame("flame" + std::to_string(k + 1), 5, uint8_t(k)));
        b.frames.push_back(group);
        b.skins.push_back(builder_skin_group(b, {0.5f, 0.75f}, 20));
        const std::string bytes = b.bytes();
        const char* failure = nullptr;
        destroy_model(model);
        model = load_mdl_from_memory("timed.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
        ASSERT_NE(model, nullptr) << failure;
        frame_smoothing = 0;
    }
};

TEST_F(GroupTimingTest, AFrameGroupPlaysByItsIntervalsAndASkinGroupCycles) {
    select_skin(model, 1); // the group's first picture
    select_animation(model, 0);
    ASSERT_NE(+model->animations[0].intervals, nullptr);
    const struct {
        uint32_t ticks;   // moved on before the tick
        int32_t frame;
        int32_t picture;
    } steps[] = {
        {34, 1, 1},  // 238
        {1, 2, 1},   // 245: the first frame's 0.25 s are over
        {34, 2, 1},  // 483
        {1, 2, 2},   // 490: the skin's second picture
        {34, 2, 2},  // 728
        {1, 3, 1},   // 735: both move on, the skin round to its first picture
        {34, 3, 1},  // 973
        {1, 1, 1},   // 980: the group starts again
    };
    for (const auto& step : steps) {
        pass(step.ticks);
        EXPECT_EQ(+model->current_frame, step.frame) << timer_tick_count();
        EXPECT_EQ(+model->current_skin, step.picture) << timer_tick_count();
    }
    // Smoothing blends over the frame's own length: a quarter of the way
    // through the second frame (490 units long) is 122.5 units in.
    frame_smoothing = 1;
    select_frame(model, 1);
    play_animation(model); // at 980
    pass(35);              // 1225: the second frame begins
    ASSERT_EQ(+model->current_frame, 2);
    pass(17);              // 119 units into it
    const int32_t from = model->frames[2][1].x, to = model->frames[3][1].x;
    const int64_t w = int64_t(119) * 65536 / 490;
    EXPECT_EQ(+model->shown_vertices[1].x, int32_t(from + ((int64_t(to - from) * w) >> 16)));

    // A stopped model keeps the picture chosen; a single skin never cycles.
    stop_animation(model);
    select_skin(model, 2);
    pass(100);
    EXPECT_EQ(+model->current_skin, 2);
    select_skin(model, 0);
    select_animation(model, 1);
    pass(100);
    EXPECT_EQ(+model->current_skin, 0);
}

} // namespace
