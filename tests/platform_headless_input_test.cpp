#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_backend.h"
#include "support/test_support.h"

namespace {

struct PassRecord {
    int32_t x, y;
    uint32_t buttons;
    int32_t wheel;
    uint8_t shift;
    std::vector<uint16_t> keys;
    // Running total since play() began, not the ticks of this pass alone.
    uint32_t ticks;
};

uint32_t ticks_advanced = 0;
int quit_calls = 0;
std::vector<std::string> shots;

void count_ticks(uint32_t n) { ticks_advanced += n; }
void count_quit() { ++quit_calls; }
bool record_shot(const char* path) {
    // Stored as a std::string, so the record does not depend on how long path stays valid.
    shots.push_back(path);
    return true;
}

// Runs the script as the main loop would, one pump per pass, until the
// keyboard reports ESC or the pass limit is reached.
std::vector<PassRecord> play(const std::string& script, int max_passes = 1000) {
    ScratchDir dir;
    write_file(dir.file("input.txt"), script);
    ticks_advanced = 0;
    quit_calls = 0;
    shots.clear();
    input_hooks = InputHooks{count_quit, count_ticks, record_shot, nullptr, nullptr};
    EXPECT_TRUE(input_select_headless(dir.file("input.txt").c_str(), true));
    EXPECT_TRUE(input_backend->start());
    // Highest coordinates, both inclusive; the clamping test below relies on these values.
    input_backend->mouse_set_range(639, 479);
    std::vector<PassRecord> passes;
    for (int i = 0; i < max_passes; ++i) {
        input_backend->pump();
        PassRecord r{};
        input_backend->mouse_read(&r.x, &r.y, &r.buttons);
        // Reading the wheel uses up its notches, so it is read exactly once per pass.
        r.wheel = input_backend->mouse_wheel();
        r.shift = input_backend->shift_flags();
        bool escape = false;
        while (input_backend->key_ready()) {
            const uint16_t k = input_backend->read_key();
            r.keys.push_back(k);
            if (k == key_escape) {
                escape = true;
                break;
            }
        }
        r.ticks = ticks_advanced;
        // The pass that delivers ESC is recorded before the loop ends, so a script that runs out
        // adds one pass to those of its commands.
        passes.push_back(r);
        if (escape) break;
    }
    input_backend->stop();
    return passes;
}

TEST(HeadlessInput, EachPointerCommandGetsAPassOfItsOwn) {
    const auto passes = play("move 10 20\ndown left\nup left\nmove 700 -5\n");
    ASSERT_EQ(passes.size(), 5u);
    EXPECT_EQ(passes[0].x, 10);
    EXPECT_EQ(passes[0].y, 20);
    EXPECT_EQ(passes[0].buttons, 0u);
    EXPECT_EQ(passes[1].buttons, 1u);
    EXPECT_EQ(passes[2].buttons, 0u);
    EXPECT_EQ(passes[3].x, 639) << "clamped to the range";
    EXPECT_EQ(passes[3].y, 0);
    EXPECT_EQ(passes[4].keys, std::vector<uint16_t>{key_escape}) << "the script ran out";
}

TEST(HeadlessInput, DragIsFourPassesAndKeepsOtherButtonsHeld) {
    const auto passes = play("down right\ndrag 10 20 30 40\ndrag 5 6 7 8 right\n");
    ASSERT_EQ(passes.size(), 1u + 4u + 4u + 1u);
    // Left is bit 1 and right is bit 2. The first drag adds left to the held right, 2 to 3 and
    // back to 2. The second uses right itself, so its opening pass shows 0: the button is let go
    // before the move to 5,6 and pressed after it.
    const struct {
        int32_t x, y;
        uint32_t buttons;
    } expected[] = {{10, 20, 2}, {10, 20, 3}, {30, 40, 3}, {30, 40, 2},
                    {5, 6, 0},   {5, 6, 2},   {7, 8, 2},   {7, 8, 0}};
    EXPECT_EQ(passes[0].buttons, 2u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(passes[i + 1].x, expected[i].x) << i;
        EXPECT_EQ(passes[i + 1].y, expected[i].y) << i;
        EXPECT_EQ(passes[i + 1].buttons, expected[i].buttons) << i;
    }
}

// click: the presses and releases arrive together and come one a pass, the
// script waiting until they are all handed over; the clock does not move.
TEST(HeadlessInput, AClickComesAsItsTransitionsOneAPass) {
    const auto passes = play("move 50 60\nclick\nclick right 2\nwait 7\n");
    const uint32_t expected[] = {0, 1, 0, 2, 0, 2, 0, 0};
    ASSERT_EQ(passes.size(), std::size(expected) + 1u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(passes[i].buttons, expected[i]) << i;
        EXPECT_EQ(passes[i].x, 50) << i;
        EXPECT_EQ(passes[i].ticks, i < 7 ? 0u : 1u) << i;
    }
    EXPECT_FALSE(input_backend->input_pending());
}

TEST(HeadlessInput, WheelNotchesAreReadOnceInTheirOwnPass) {
    const auto passes = play("move 5 5\nwheel 3\nwheel -2\npass 1\nwheel 0\n");
    ASSERT_EQ(passes.size(), 6u);
    const int32_t expected[] = {0, 3, -2, 0, 0, 0};
    for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i].wheel, expected[i]) << i;
    EXPECT_EQ(passes[1].x, 5) << "the pointer stays where it was";
    // Notches the last script turned but nobody read do not carry over.
    ScratchDir dir;
    write_file(dir.file("turn.txt"), "wheel 4\n");
    ASSERT_TRUE(input_select_headless(dir.file("turn.txt").c_str(), true));
    // Carries out the wheel command without reading it, leaving four notches pending when play()
    // selects its own script.
    input_backend->pump();
    EXPECT_EQ(play("move 1 1\n")[0].wheel, 0);
}

TEST(HeadlessInput, KeysCarryScanCodesAndModifiersAreImmediate) {
    const auto passes = play("shift on\nkey S\nctrl on\nalt on\nkey s\nshift off\nkey enter\nkey esc\nkey x\n");
    ASSERT_GE(passes.size(), 4u);
    // Scan code 0x1F in the high byte, the character 0x53 in the low one. `shift on` took no pass
    // of its own.
    EXPECT_EQ(passes[0].keys, std::vector<uint16_t>{0x1F53});
    EXPECT_EQ(passes[0].shift, 0x03);
    // With both Ctrl and Alt held the plain 0x73 remains; Ctrl alone would turn it into 0x13.
    EXPECT_EQ(passes[1].keys, std::vector<uint16_t>{0x1F73});
    EXPECT_EQ(passes[1].shift, 0x0F);
    EXPECT_EQ(passes[2].keys, std::vector<uint16_t>{key_enter});
    EXPECT_EQ(passes[2].shift, 0x0C);
    EXPECT_EQ(passes[3].keys, std::vector<uint16_t>{key_escape});
    EXPECT_EQ(passes.size(), 4u) << "nothing after ESC is read";
}

TEST(HeadlessInput, WaitAdvancesOneTickPerPassAndPassDoesNot) {
    const auto passes = play("wait 20\npass 2\nwait 7\nmove 1 1\n");
    // wait 20: three passes of 7 ms; pass 2: two passes; wait 7: one pass.
    ASSERT_EQ(passes.size(), 3u + 2u + 1u + 1u + 1u);
    // Each 7 ms pass of a wait adds a tick: 20 ms rounds up to three, 7 ms gives the fourth. The
    // pass, move and ESC passes leave the total alone.
    const uint32_t expected[] = {1, 2, 3, 3, 3, 4, 4, 4};
    for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i].ticks, expected[i]) << i;
}

TEST(HeadlessInput, ShotAndQuitUseTheHooks) {
    const auto passes = play("# a comment\n\nshot a.bmp\nquit\n");
    EXPECT_EQ(shots, std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(quit_calls, 1);
    // Only one pass comes before the ESC pass, so the four lines do not get one each.
    EXPECT_EQ(passes.size(), 2u);
}

TEST(HeadlessInput, NoScriptMeansEscapeAtOnce) {
    input_hooks = InputHooks{};
    ASSERT_TRUE(input_select_headless(nullptr, true));
    input_backend->pump();
    ASSERT_TRUE(input_backend->key_ready());
    EXPECT_EQ(input_backend->read_key(), key_escape);
}

TEST(HeadlessInput, AbsentMouseAndMissingScript) {
    ASSERT_TRUE(input_select_headless(nullptr, false));
    // Selecting a backend without a mouse succeeds; the absence shows only when it is started.
    EXPECT_FALSE(input_backend->start());
    EXPECT_FALSE(input_select_headless("/nonexistent/script.txt", true));
    ScratchDir dir;
    // One byte over 1 MiB, and nothing but blank lines, so no command in it can be the cause of
    // the refusal.
    write_file(dir.file("long.txt"), std::string((1 << 20) + 1, '\n'));
    EXPECT_FALSE(input_select_headless(dir.file("long.txt").c_str(), true)) << "never cut off silently";
}

TEST(HeadlessInputDeathTest, AnUnknownCommandStopsTheRunWithItsLine) {
    EXPECT_EXIT(play("move 1 1\njump 3\n"), ::testing::ExitedWithCode(255), "line 2: unknown command: jump");
    EXPECT_EXIT(play("down sideways\n"), ::testing::ExitedWithCode(255), "line 1: unknown button");
    EXPECT_EXIT(play("drag 1 2 3\n"), ::testing::ExitedWithCode(255), "line 1: drag X1 Y1 X2 Y2");
    EXPECT_EXIT(play("wheel\n"), ::testing::ExitedWithCode(255), "line 1: wheel N");
    EXPECT_EXIT(play("wheel up\n"), ::testing::ExitedWithCode(255), "line 1: wheel N");
    EXPECT_EXIT(play("click left 0\n"), ::testing::ExitedWithCode(255), "line 1: click");
    EXPECT_EXIT(play("resize 800\n"), ::testing::ExitedWithCode(255), "line 1: resize W H");
    EXPECT_EXIT(play("resize 0 600\n"), ::testing::ExitedWithCode(255), "line 1: resize W H");
    EXPECT_EXIT(play("resize 800 -1\n"), ::testing::ExitedWithCode(255), "line 1: resize W H");
}

} // namespace
