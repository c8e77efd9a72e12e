// The screen's record of what changed since it was last shown: rectangles
// cut to the screen, none kept inside another, merged when there are too
// many, and all of it forgotten by a show.
#include <gtest/gtest.h>

#include <vector>

#include "platform/screen.h"

namespace {

struct ScreenChangesTest : ::testing::Test {
    // The memory surface (no input backend asks for a window).
    void SetUp() override {
        ScreenRequest request{};
        request.width = 320;
        request.height = 200;
        ASSERT_NE(screen_open(&request), nullptr);
    }
    void TearDown() override { screen_close(); }

    std::vector<ScreenRect> kept() const {
        return std::vector<ScreenRect>(screen_changes(), screen_changes() + screen_change_count());
    }
    static bool covers(const std::vector<ScreenRect>& rects, int32_t x, int32_t y) {
        for (const ScreenRect& r : rects)
            if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
        return false;
    }
};

bool same(const ScreenRect& a, const ScreenRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

TEST_F(ScreenChangesTest, MarksAreCutToTheScreenAndNoneIsKeptInsideAnother) {
    struct Case {
        const char* what;
        std::vector<ScreenRect> marks;
        std::vector<ScreenRect> kept;
    };
    const Case cases[] = {
        {"cut to the screen", {{-5, -5, 10, 10}, {310, 190, 400, 300}}, {{0, 0, 10, 10}, {310, 190, 319, 199}}},
        {"empty and outside", {{5, 5, 4, 9}, {320, 0, 330, 10}, {0, -9, 9, -1}}, {}},
        {"inside the one before", {{0, 0, 99, 99}, {10, 10, 20, 20}}, {{0, 0, 99, 99}}},
        {"holding the ones before", {{10, 10, 20, 20}, {30, 30, 40, 40}, {0, 0, 99, 99}}, {{0, 0, 99, 99}}},
        {"overlapping are both kept", {{0, 0, 50, 50}, {40, 40, 90, 90}}, {{0, 0, 50, 50}, {40, 40, 90, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ScreenRect& m : c.marks) screen_mark_changed(m.x1, m.y1, m.x2, m.y2);
        const std::vector<ScreenRect> got = kept();
        ASSERT_EQ(got.size(), c.kept.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], c.kept[i])) << i;
        screen_show();
        EXPECT_EQ(screen_change_count(), 0);
    }
}

TEST_F(ScreenChangesTest, TooManyMarksMergeAndStillCoverEverything) {
    // 200 one-pixel marks on a grid: more than can be kept.
    for (int32_t i = 0; i < 200; ++i) screen_mark_changed(i % 20 * 15, i / 20 * 19, i % 20 * 15, i / 20 * 19);
    const std::vector<ScreenRect> got = kept();
    EXPECT_LE(int32_t(got.size()), screen_change_limit);
    for (int32_t i = 0; i < 200; ++i) EXPECT_TRUE(covers(got, i % 20 * 15, i / 20 * 19)) << i;
    screen_show();
    EXPECT_EQ(screen_rects_sent(), int32_t(got.size()));
    EXPECT_EQ(screen_change_count(), 0);
    // A show with nothing marked sends nothing.
    screen_show();
    EXPECT_EQ(screen_pixels_sent(), 0);
    screen_mark_all_changed();
    screen_show();
    EXPECT_EQ(screen_pixels_sent(), 320 * 200);
}

} // namespace
