/*
 * Runs the timer on a fake nanosecond clock that moves only when a test adds to it. The timer
 * counts whole ticks, about 140.01 per second, and each adds 7 to the clock's reading. Time counts
 * only while the timer is installed, and in manual mode only by explicit ticks. The fixture resets
 * this global state before and after each test.
 */
#include <gtest/gtest.h>

#include "devices/timer.h"
#include "platform/clock_source.h"

namespace {

uint64_t fake_now = 0;
uint64_t fake_clock() { return fake_now; }

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_now = 5'000'000'000ull;
        clock_source_override(fake_clock);
        timer_remove();
        timer_use_manual_clock(false);
        clock_set_ms(0);
    }
    void TearDown() override {
        timer_remove();
        timer_use_manual_clock(false);
        clock_source_override(nullptr);
    }
};

TEST_F(TimerTest, StandsStillUntilInstalled) {
    fake_now += 3'000'000'000ull;
    EXPECT_EQ(clock_ms(), 0u);
    timer_remove(); // without install: changes nothing
    EXPECT_EQ(clock_ms(), 0u);
    EXPECT_EQ(timer_installed, 0);
}

TEST_F(TimerTest, OneRealSecondIs980Units) {
    timer_install();
    // The steps add up, and part ticks carry over: 1.005 s is 140.7 ticks and still reads 140 × 7
    // = 980, while 1.008 s is 141.1 ticks and reads 987.
    const struct {
        uint64_t ns;
        uint32_t ms;
    } steps[] = {
        {1'000'000'000ull, 980},  // 140.0096 ticks
        {5'000'000ull, 980},      // 1.005 s: not yet a whole tick more
        {3'000'000ull, 987},      // 1.008 s: 141 ticks
        {99'000'000'000ull, 98014}, // 100.008 s: 14002 ticks
    };
    uint64_t start = fake_now;
    for (const auto& s : steps) {
        fake_now += s.ns;
        EXPECT_EQ(clock_ms(), s.ms) << (fake_now - start);
    }
}

TEST_F(TimerTest, RemovingFreezesAndInstallingResumesFromThere) {
    timer_install();
    fake_now += 500'000'000ull;
    const uint32_t at_remove = clock_ms();
    timer_remove();
    fake_now += 10'000'000'000ull;
    EXPECT_EQ(clock_ms(), at_remove);
    timer_install();
    fake_now += 500'000'000ull;
    // Half a second is 70.005 ticks, so 70 × 7 = 490 is added; the ten seconds spent removed leave
    // no trace.
    EXPECT_EQ(clock_ms(), at_remove + 490u);
}

TEST_F(TimerTest, SettingTheClockRoundsToWholeTicks) {
    const struct {
        int32_t set;
        // 1000 / 7 is 142.86, cut to 142 ticks or 994. -6 is cut toward zero as well, so it reads
        // 0 and not a tick below.
        uint32_t read;
    } cases[] = {{1000, 994}, {0, 0}, {6, 0}, {7, 7}, {70000, 70000}, {-6, 0}};
    for (const auto& c : cases) {
        clock_set_ms(c.set);
        EXPECT_EQ(clock_ms(), c.read) << c.set;
    }
}

TEST_F(TimerTest, ManualClockMovesOnlyWhenAdvancedWhileInstalled) {
    timer_use_manual_clock(true);
    timer_advance_ticks(5);
    EXPECT_EQ(clock_ms(), 0u) << "not installed";
    timer_install();
    fake_now += 60'000'000'000ull;
    EXPECT_EQ(clock_ms(), 0u) << "real time does not count";
    timer_advance_ticks(3);
    EXPECT_EQ(clock_ms(), 21u);
    timer_remove();
    timer_advance_ticks(3);
    EXPECT_EQ(clock_ms(), 21u);
}

} // namespace
