#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "platform/screen.h"

namespace {

using Point = std::pair<int32_t, int32_t>;

// Small enough to compare every pixel, and unequal in width and height so that swapped axes show
// up.
constexpr int32_t W = 40;
constexpr int32_t H = 30;
// Drawing in this colour is invisible to changed(), so the tests draw with other values.
constexpr uint8_t background = 7;

// Synthetic colour tables whose entries tell which row and column were read.
uint8_t fake_colormap[colormap_bytes];
uint8_t fake_dejagmap[colour_pair_table_bytes];
uint8_t fake_blendmap[colour_pair_table_bytes];
uint8_t fake_tlrncmap[colour_pair_table_bytes];

void make_fake_tables() {
    // Within one column the rows differ by 3 and reach at most 189 more than the first, which is
    // less than 256, so every brightness level gives a colour its own value and a wrong row is
    // noticed.
    for (uint32_t level = 0; level < 64; ++level)
        for (uint32_t c = 0; c < 256; ++c) fake_colormap[level * 256 + c] = uint8_t(level * 3 + c);
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) {
            fake_dejagmap[i * 256 + j] = uint8_t(i ^ j);
            fake_blendmap[i * 256 + j] = uint8_t((i + j) / 2);
            // The absolute difference stands in for colour distance, which makes it easy to see
            // from two pixel values whether flood fill should treat them as similar.
            fake_tlrncmap[i * 256 + j] = uint8_t(i > j ? i - j : j - i);
        }
}

// A picture target filled with one colour, with the tables swapped for the
// synthetic ones while the test runs.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole context is copied by value, which covers the target, the clip, the screen and
        // the back buffer that single tests replace.
        saved_context = draw_context;
        saved_tables[0] = colormap;
        saved_tables[1] = dejagmap;
        saved_tables[2] = blendmap;
        saved_tables[3] = tlrncmap;
        saved_plasma = screen_plasma;
        make_fake_tables();
        // Only the pointers change; the real tables keep their contents and TearDown points back
        // to them.
        colormap = fake_colormap;
        dejagmap = fake_dejagmap;
        blendmap = fake_blendmap;
        tlrncmap = fake_tlrncmap;
        target = image_alloc(W, H);
        std::memset(target->pixels, background, W * H);
        // Selecting the picture also sets the clip to its full size, so a test that sets no clip
        // may draw on the whole target.
        select_image_target(target);
    }
    void TearDown() override {
        mem_free(target);
        draw_context = saved_context;
        colormap = saved_tables[0];
        dejagmap = saved_tables[1];
        blendmap = saved_tables[2];
        tlrncmap = saved_tables[3];
        screen_plasma = saved_plasma;
    }

    // The corners are inclusive. set_clip() turns the request into the clip that the primitives
    // obey and decides whether it is empty.
    void clip_to(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        draw_context.clip_request = Rect{x1, y1, x2, y2};
        set_clip();
    }
    // There is no range check, so x must be in 0..39 and y in 0..29.
    uint8_t at(int32_t x, int32_t y) const { return target->pixels[y * W + x]; }
    std::set<Point> changed() const {
        std::set<Point> s;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (at(x, y) != background) s.insert({x, y});
        return s;
    }
    // The caller owns the picture and releases it with mem_free().
    Image* picture(int32_t w, int32_t h, uint8_t value) {
        Image* p = image_alloc(w, h);
        std::memset(p->pixels, value, size_t(w * h));
        return p;
    }

    Image* target = nullptr;
    DrawContext saved_context;
    uint8_t* saved_tables[4];
    Image* saved_plasma;
};

// ---------------------------------------------------------------------------
// Clip

TEST_F(DrawTest, SetClipDecidesEmptinessAndKeepsWritesInsideTheTarget) {
    const struct {
        Rect request;
        bool empty;
        size_t filled; // pixels a whole-target fill_rect changes afterwards
    } cases[] = {
        {{5, 5, 4, 10}, true, 0},           // x1 > x2
        {{5, 5, 10, 4}, true, 0},           // y1 > y2
        {{-10, -10, -5, -5}, true, 0},      // all beyond, as unsigned
        {{0, 0, 0, 0}, false, 1},           // one drawable pixel
        {{10, 10, 20, 20}, false, 121},
        {{0, 0, W - 1, H - 1}, false, size_t(W * H)},
        {{-5, -5, 3, 3}, false, 16},        // reaching past the edge: cut there
        {{W - 2, H - 2, W + 50, H + 50}, false, 4},
        {{W + 5, 0, W + 10, 3}, true, 0},   // wholly right of the target
    };
    for (const auto& c : cases) {
        std::memset(target->pixels, background, W * H);
        clip_to(c.request.x1, c.request.y1, c.request.x2, c.request.y2);
        EXPECT_EQ(draw_context.clip_is_empty != 0, c.empty)
            << c.request.x1 << "," << c.request.y1 << "," << c.request.x2 << "," << c.request.y2;
        // The rectangle reaches far past the target on every side, so the number of changed pixels
        // is the size of the clip itself: a request of 10..20 both ways gives 11 * 11 = 121, and
        // one from -5 to 3 is cut to 4 * 4 = 16.
        fill_rect(-1000, -1000, 1000, 1000, 1);
        EXPECT_EQ(changed().size(), c.filled) << c.request.x1 << "," << c.request.y1;
    }
}

TEST_F(DrawTest, ResetClipCoversTheTargetAndKeepsTheRequest) {
    clip_to(5, 5, 4, 4);
    ASSERT_TRUE(draw_context.clip_is_empty);
    reset_clip();
    EXPECT_FALSE(draw_context.clip_is_empty);
    EXPECT_EQ(draw_context.clip.x2, W - 1);
    EXPECT_EQ(draw_context.clip.y2, H - 1);
    // The request survives the reset, so a later set_clip() would bring the earlier clip back.
    EXPECT_EQ(draw_context.clip_request.x1, 5);
}

TEST_F(DrawTest, AnEmptyClipStopsEveryPrimitive) {
    // The corners are inverted by one, yet the shapes below all cross this part of the target, so
    // a primitive that skipped the emptiness test would be likely to leave marks.
    clip_to(3, 3, 2, 2);
    Image* p = picture(4, 4, 9);
    clear_target();
    fill_rect(0, 0, W - 1, H - 1, 1);
    draw_hline(0, W - 1, 3, 1);
    draw_vline(3, 0, H - 1, 1);
    draw_frame(0, 0, 10, 10, 1);
    draw_bevel(0, 0, 10, 10, 1);
    draw_line(0, 0, 20, 20, 1);
    blit_image(p, 2, 2);
    blit_image_dejag(p, 2, 2);
    fill_plasma_rect(0, 0, W - 1, H - 1, 1);
    EXPECT_TRUE(changed().empty());
    mem_free(p);
}

// ---------------------------------------------------------------------------
// Rectangles and lines

TEST_F(DrawTest, FillRectClipsAndIgnoresInvertedCorners) {
    clip_to(10, 10, 20, 20);
    fill_rect(0, 0, W - 1, H - 1, 1);
    EXPECT_EQ(changed().size(), 121u);
    EXPECT_EQ(at(10, 10), 1);
    EXPECT_EQ(at(9, 10), background);

    std::memset(target->pixels, background, W * H);
    reset_clip();
    // Corners in the wrong order mean an empty rectangle here; they are not swapped, unlike the
    // ends of horizontal and vertical lines.
    fill_rect(5, 5, 4, 8, 1);
    fill_rect(5, 8, 6, 5, 1);
    EXPECT_TRUE(changed().empty());
}

TEST_F(DrawTest, ClearTargetZeroesOnlyTheClip) {
    clip_to(2, 3, 4, 5);
    clear_target();
    // Both corners belong to the clip, so columns 2 to 4 and rows 3 to 5 make nine pixels.
    EXPECT_EQ(changed().size(), 9u);
    EXPECT_EQ(at(2, 3), 0);
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(5, 5), background);
}

TEST_F(DrawTest, HorizontalAndVerticalLinesTakeEndsInEitherOrder) {
    // The cases below go right up to the edges of this clip: spans that end at 4 or start at 16
    // and lines on row 4 or 16 miss it by one pixel and must draw nothing.
    clip_to(5, 5, 15, 15);
    const struct {
        bool horizontal;
        int32_t a, b, at;
        int32_t first, last; // expected span, first > last when nothing
    } cases[] = {
        {true, 8, 12, 7, 8, 12},  {true, 12, 8, 7, 8, 12},    {true, 0, 30, 7, 5, 15},
        {true, 0, 4, 7, 1, 0},    {true, 16, 30, 7, 1, 0},    {true, 0, 30, 4, 1, 0},
        {true, 0, 30, 16, 1, 0},  {false, 9, 6, 10, 6, 9},    {false, -50, 50, 10, 5, 15},
        {false, 0, 30, 4, 1, 0},  {false, 0, 3, 10, 1, 0},
    };
    for (const auto& c : cases) {
        std::memset(target->pixels, background, W * H);
        if (c.horizontal)
            draw_hline(c.a, c.b, c.at, 1);
        else
            draw_vline(c.at, c.a, c.b, 1);
        std::set<Point> expected;
        // A case with first 1 and last 0 adds no points, so the comparison then demands an
        // untouched target.
        for (int32_t i = c.first; i <= c.last; ++i) expected.insert(c.horizontal ? Point{i, c.at} : Point{c.at, i});
        EXPECT_EQ(changed(), expected) << c.horizontal << " " << c.a << ".." << c.b << " @" << c.at;
    }
}

TEST_F(DrawTest, FrameAndBevelDrawTheOutlineInOrder) {
    draw_frame(2, 3, 6, 8, 1);
    // The outline spans 5 columns and 6 rows: two full rows of 5, plus the two columns without
    // their corners, 4 each.
    EXPECT_EQ(changed().size(), size_t(2 * 5 + 2 * 4));
    EXPECT_EQ(at(4, 5), background);

    // The bevel: light top and left, dark bottom and right; the two corners
    // where a light edge meets a dark one are painted last by the dark edge.
    std::memset(target->pixels, background, W * H);
    const uint8_t k = 20;
    // The bevel takes row 8 of the colour map for its light edges and row 56 for the dark ones.
    // With colour 20 the synthetic table gives 8 * 3 + 20 = 44 and 56 * 3 + 20 = 188, so the two
    // cannot be confused.
    const uint8_t light = fake_colormap[8 * 256 + k];
    const uint8_t dark = fake_colormap[56 * 256 + k];
    draw_bevel(2, 3, 6, 8, k);
    EXPECT_EQ(at(2, 3), light);
    EXPECT_EQ(at(4, 3), light);
    EXPECT_EQ(at(2, 5), light);
    EXPECT_EQ(at(6, 3), dark);
    EXPECT_EQ(at(2, 8), dark);
    EXPECT_EQ(at(4, 8), dark);
    EXPECT_EQ(at(6, 5), dark);
    EXPECT_EQ(at(6, 8), dark);
}

// Covers shallow, steep and falling lines, a single point, and clipped ones. From (0,0) to (5,2)
// the row rises 0.4 per column and is rounded, giving rows 0, 0, 1, 1, 2, 2. The reversed line
// must paint the same pixels, so the direction may not affect the rounding.
TEST_F(DrawTest, LinesFollowBresenhamAndTheClip) {
    const struct {
        int32_t xa, ya, xb, yb;
        Rect clip;
        std::vector<Point> pixels;
    } cases[] = {
        {0, 0, 5, 2, {0, 0, W - 1, H - 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {0, 0, W - 1, H - 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 2, 5, {0, 0, W - 1, H - 1}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {2, 5, 0, 0, {0, 0, W - 1, H - 1}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {0, 5, 5, 3, {0, 0, W - 1, H - 1}, {{0, 5}, {1, 5}, {2, 4}, {3, 4}, {4, 3}, {5, 3}}},
        {3, 3, 3, 3, {0, 0, W - 1, H - 1}, {{3, 3}}},
        {0, 0, 4, 8, {10, 0, 20, 20}, {}},                    // wholly left of the clip
        {0, 0, 9, 9, {10, 10, 20, 20}, {}},                   // ends just short of it
        {-100, 5, 100, 5, {2, 2, 10, 10}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
        {4, -50, 4, 50, {2, 2, 10, 4}, {{4, 2}, {4, 3}, {4, 4}}},
    };
    for (const auto& c : cases) {
        std::memset(target->pixels, background, W * H);
        clip_to(c.clip.x1, c.clip.y1, c.clip.x2, c.clip.y2);
        draw_line(c.xa, c.ya, c.xb, c.yb, 1);
        EXPECT_EQ(changed(), std::set<Point>(c.pixels.begin(), c.pixels.end()))
            << "(" << c.xa << "," << c.ya << ")-(" << c.xb << "," << c.yb << ")";
    }
}

TEST_F(DrawTest, ClippedLinesNeverLeaveTheClipEvenFromFarAway) {
    const Rect clip{3, 4, 30, 20};
    // Every line passes through the middle of the clip, (16, 12). The ends
    // are pulled in with a 16-bit fraction, so from very far away a line may
    // miss the clip by a little; it still never writes outside it.
    const int32_t far = 0x3FFFFFF0, near = 5000;
    const int32_t ends[][4] = {
        {16 - far, 12 - far, 16 + far, 12 + far},     {16 + far, 12 - far, 16 - far, 12 + far},
        {16 - far, 11, 16 + far, 13},                 {15, 12 - far, 17, 12 + far},
        {16 - near, 12 - near, 16 + near, 12 + near}, {16 + near, 12 - near, 16 - near, 12 + near},
        {16 - near, 12 - near / 3, 16 + near, 12 + near / 3},
        {0, 0, 32, 24},                               {32, 0, 0, 24},
        {-5, 22, 37, 2},
    };
    for (const auto& e : ends) {
        std::memset(target->pixels, background, W * H);
        clip_to(clip.x1, clip.y1, clip.x2, clip.y2);
        draw_line(e[0], e[1], e[2], e[3], 1);
        const std::set<Point> got = changed();
        for (const Point& p : got) {
            EXPECT_GE(p.first, clip.x1);
            EXPECT_LE(p.first, clip.x2);
            EXPECT_GE(p.second, clip.y1);
            EXPECT_LE(p.second, clip.y2);
        }
        // Recognises the lines with an end at the far distance. They may miss the clip through
        // rounding, so only the others are required to leave at least one pixel.
        const bool from_far = e[0] == 16 - far || e[0] == 16 + far || e[1] == 12 - far;
        if (!from_far) {
            EXPECT_FALSE(got.empty()) << e[0] << "," << e[1] << " - " << e[2] << "," << e[3];
        }
    }
}

// Projected wireframe edges can end anywhere in the 32-bit range. The ends
// are pulled onto the clip with the exact 16.16 rule all the same: the
// distance between them does not fit 32 bits, so neither may the amount an
// end moves.
TEST_F(DrawTest, LinesAcrossTheWholeCoordinateRangeClipExactly) {
    // From lo to hi the distance is 2^32 - 1, more than a signed 32-bit integer can hold.
    constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    // Builds a vertical run of pixels from y1 to y2, both included; join below strings two runs
    // together into one expected line.
    auto column = [](int32_t x, int32_t y1, int32_t y2) {
        std::vector<Point> v;
        for (int32_t y = y1; y <= y2; ++y) v.push_back({x, y});
        return v;
    };
    auto join = [](std::vector<Point> a, const std::vector<Point>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Point> flat;
    // The clipped line goes from (3,5) to (30,6), one row over 27 columns. At x = 16 it has risen
    // 13/27 and still rounds to row 5; at x = 17, 14/27 rounds to row 6.
    for (int32_t x = 3; x <= 30; ++x) flat.push_back({x, x <= 16 ? 5 : 6});
    // The first two cases look like a diagonal but come out almost upright: with a 16-bit fraction
    // the ends land on (3,4) and (4,20). Between them x is 3 up to row 11 and reaches 3.5, rounded
    // to 4, at row 12.
    const struct {
        int32_t xa, ya, xb, yb;
        std::vector<Point> pixels;
    } cases[] = {
        {lo, lo, hi, hi, join(column(3, 4, 11), column(4, 12, 20))},
        {hi, hi, lo, lo, join(column(3, 4, 11), column(4, 12, 20))},
        {0, lo, 10, hi, join(column(5, 4, 11), column(6, 12, 20))},
        {lo, 0, hi, 10, flat},
        {hi, lo, lo, hi, {}}, // x + y = -1 passes beside the clip
        {lo, lo, 100, hi, {}}, // steep: crosses the clip's rows far right of it
        {lo, hi, 40, lo, {}},
    };
    for (const auto& c : cases) {
        std::memset(target->pixels, background, W * H);
        clip_to(3, 4, 30, 20);
        draw_line(c.xa, c.ya, c.xb, c.yb, 1);
        EXPECT_EQ(changed(), std::set<Point>(c.pixels.begin(), c.pixels.end()))
            << "(" << c.xa << "," << c.ya << ")-(" << c.xb << "," << c.yb << ")";
    }
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(DrawTest, BlitSkipsTransparentPixelsAndClipsItsPlace) {
    Image* clear = picture(5, 5, transparent_index);
    blit_image(clear, 2, 2);
    EXPECT_TRUE(changed().empty());
    mem_free(clear);

    // A 6 × 6 picture whose pixel (i, j) is 10 * j + i, placed at (-3, -3):
    // only its part from (3, 3) on shows, at the target's corner.
    Image* p = image_alloc(6, 6);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) p->pixels[j * 6 + i] = uint8_t(10 * j + i);
    p->pixels[4 * 6 + 4] = transparent_index;
    blit_image(p, -3, -3);
    // Three columns and three rows remain visible, nine pixels, less the transparent one, which
    // falls on (1,1).
    EXPECT_EQ(changed().size(), 8u);
    EXPECT_EQ(at(0, 0), 33);
    EXPECT_EQ(at(2, 0), 35);
    EXPECT_EQ(at(0, 2), 53);
    EXPECT_EQ(at(1, 1), background); // the transparent pixel
    EXPECT_EQ(at(3, 0), background);

    // Against the right and bottom of a clip, and wholly outside it.
    std::memset(target->pixels, background, W * H);
    clip_to(10, 10, 12, 11);
    blit_image(p, 11, 10);
    EXPECT_EQ(changed(), (std::set<Point>{{11, 10}, {12, 10}, {11, 11}, {12, 11}}));
    EXPECT_EQ(at(12, 11), 11);
    blit_image(p, 4, 4); // ends at x = 9, left of the clip
    blit_image(p, 10, 12);
    // Corners at the ends of the 32-bit range: adding the picture's width to the largest value, or
    // negating the smallest, does not fit 32 bits, so the clipping has to cope without wrapping
    // round into view.
    blit_image(p, INT32_MIN, INT32_MIN);
    blit_image(p, INT32_MAX, 10);
    grab_image(p, INT32_MIN, 10);
    EXPECT_EQ(changed().size(), 4u);
    mem_free(p);
}

TEST_F(DrawTest, DejagBlitMixesEveryPixelThroughTheTable) {
    Image* p = image_alloc(2, 1);
    p->pixels[0] = 0x3C;
    p->pixels[1] = transparent_index; // drawn like any other value
    target->pixels[5 * W + 5] = 0x11;
    blit_image_dejag(p, 5, 5);
    // The picture's pixel picks the row and the pixel already on the target the column: 0x3C over
    // 0x11 gives 0x2D in the synthetic table. The transparent index is just row 255 here.
    EXPECT_EQ(at(5, 5), fake_dejagmap[0x3C * 256 + 0x11]);
    EXPECT_EQ(at(6, 5), fake_dejagmap[0xFF * 256 + background]);
    mem_free(p);
}

TEST_F(DrawTest, GrabKeepsItsBytesUnderTransparentPixelsAndOutsideTheClip) {
    // The remainder keeps the pattern below 200, so the single 255 planted next is the only
    // transparent pixel on the target.
    for (int32_t i = 0; i < W * H; ++i) target->pixels[i] = uint8_t(i % 200);
    target->pixels[3 * W + 4] = transparent_index;
    Image* p = picture(3, 2, 99);
    // The clip ends at column 4, so the picture's third column, over target column 5, must not be
    // filled. The 99 it is preset with shows which bytes were left alone.
    clip_to(0, 0, 4, H - 1);
    grab_image(p, 3, 3);
    EXPECT_EQ(p->pixels[0], target->pixels[3 * W + 3]);
    EXPECT_EQ(p->pixels[1], 99); // over a 255
    EXPECT_EQ(p->pixels[2], 99); // outside the clip
    EXPECT_EQ(p->pixels[3], target->pixels[4 * W + 3]);
    EXPECT_EQ(p->pixels[4], target->pixels[4 * W + 4]);
    EXPECT_EQ(p->pixels[5], 99);

    // Partly above and left of the target.
    reset_clip();
    std::memset(p->pixels, 99, 6);
    grab_image(p, -1, -1);
    EXPECT_EQ(p->pixels[0], 99);
    // Placed at (-1,-1), the picture's pixel (1,1), byte 4 of a row width of 3, lies over the
    // target's corner.
    EXPECT_EQ(p->pixels[4], target->pixels[0]);
    EXPECT_EQ(p->pixels[5], target->pixels[1]);
    mem_free(p);
}

TEST_F(DrawTest, BlendCopyMixesAllButTransparentPixels) {
    Image* p = image_alloc(3, 1);
    p->pixels[0] = 10;
    p->pixels[1] = transparent_index;
    p->pixels[2] = 254;
    Image* mixed = blend_image_copy(p, 40);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->width, 3);
    EXPECT_EQ(mixed->height, 1);
    // Row 40, column 10 holds 25. The source pixel is checked afterwards to show that mixing goes
    // into a new picture, which the caller has to free.
    EXPECT_EQ(mixed->pixels[0], fake_blendmap[40 * 256 + 10]);
    EXPECT_EQ(mixed->pixels[1], transparent_index);
    EXPECT_EQ(mixed->pixels[2], fake_blendmap[40 * 256 + 254]);
    EXPECT_EQ(p->pixels[0], 10);
    mem_free(mixed);
    mem_free(p);
}

// ---------------------------------------------------------------------------
// Plasma

class PlasmaTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The timer is taken out before the clock is switched and put back after it, so that it
        // never runs across the change. From then on time moves only when a test advances it.
        timer_remove();
        timer_use_manual_clock(true);
        timer_install();
        clock_set_ms(0);
    }
    void TearDown() override {
        // Undoes the set-up in reverse: the timer goes first, then the real clock returns, and the
        // drawing state is restored last.
        timer_remove();
        timer_use_manual_clock(false);
        DrawTest::TearDown();
    }
};

TEST_F(PlasmaTest, RefusesEmptySizesAndStaysInItsBrightnessRange) {
    EXPECT_EQ(make_plasma(transparent_index, 0, 10), nullptr);
    EXPECT_EQ(make_plasma(transparent_index, 10, 0), nullptr);
    EXPECT_EQ(make_plasma(transparent_index, -4, 10), nullptr);

    Image* one = make_plasma(transparent_index, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->width, 1);
    EXPECT_EQ(one->height, 1);
    EXPECT_GE(one->pixels[0], 11);
    EXPECT_LE(one->pixels[0], 51);
    mem_free(one);

    // The advances add up, so the pictures are made at 0, 1000 and 201000 ticks. Every brightness
    // must stay well below 64, because it is used as a row of the colour map.
    for (uint32_t ticks : {0u, 1000u, 200000u}) {
        timer_advance_ticks(ticks);
        Image* p = make_plasma(transparent_index, 64, 48);
        for (int i = 0; i < 64 * 48; ++i) {
            EXPECT_GE(p->pixels[i], 10) << i;
            EXPECT_LE(p->pixels[i], 52) << i;
        }
        mem_free(p);
    }
}

TEST_F(PlasmaTest, ColourFormShadesTheRawBrightnessAndTheClockMovesIt) {
    // The rounding state carries over from one call to the next and influences the pixels, so it
    // is put back before each picture. Without that, two pictures from the same moment could
    // differ.
    const uint8_t start = plasma_rounding;
    Image* raw = make_plasma(transparent_index, 32, 16);
    plasma_rounding = start;
    Image* tinted = make_plasma(90, 32, 16);
    // Passing a colour instead of the transparent index sends each raw brightness through the
    // colour map: brightness 30 with colour 90 gives 30 * 3 + 90 = 180.
    for (int i = 0; i < 32 * 16; ++i) EXPECT_EQ(tinted->pixels[i], fake_colormap[raw->pixels[i] * 256 + 90]) << i;

    timer_advance_ticks(500);
    plasma_rounding = start;
    Image* later = make_plasma(transparent_index, 32, 16);
    // Size, colour and rounding state are the same as for the first picture, so the difference can
    // only come from the 500 ticks.
    EXPECT_NE(std::memcmp(raw->pixels, later->pixels, 32 * 16), 0);
    mem_free(raw);
    mem_free(tinted);
    mem_free(later);
}

TEST_F(PlasmaTest, PlasmaRectShadesThroughTheScreenPlasma) {
    Image* plasma = image_alloc(W, H);
    // The remainder keeps each value a valid colour map row, 0 to 63.
    for (int32_t i = 0; i < W * H; ++i) plasma->pixels[i] = uint8_t(i % 64);
    screen_plasma = plasma;
    clip_to(0, 0, 9, 9);
    fill_plasma_rect(8, 8, 12, 12, 30);
    // The clip ends at 9, so of the rectangle from 8 to 12 only a 2 by 2 corner is left. The
    // plasma is read at the target's own position: at (8,8) it holds 328 % 64 = 8, which shades to
    // 8 * 3 + 30 = 54.
    EXPECT_EQ(changed().size(), 4u);
    EXPECT_EQ(at(8, 8), fake_colormap[((8 * W + 8) % 64) * 256 + 30]);
    EXPECT_EQ(at(9, 9), fake_colormap[((9 * W + 9) % 64) * 256 + 30]);
    mem_free(plasma);
}

// ---------------------------------------------------------------------------
// Flood fill (the synthetic tolerance is |p - seed|, similar up to 5)

Image* picture_from(const std::vector<const char*>& rows) {
    // The first row sets the width, so the rows must all be as long as that one.
    Image* p = image_alloc(int32_t(std::strlen(rows[0])), int32_t(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < std::strlen(rows[0]); ++x) {
            const char c = rows[y][x];
            // '.' 10, ',' 14 (similar), '#' 100 (a wall), 'o' 13
            p->pixels[y * p->width + x] = c == '.' ? 10 : c == ',' ? 14 : c == 'o' ? 13 : 100;
        }
    return p;
}

std::vector<std::string> rows_of(const Image* p, uint8_t fill) {
    std::vector<std::string> rows;
    for (int y = 0; y < p->height; ++y) {
        std::string r;
        for (int x = 0; x < p->width; ++x) {
            const uint8_t v = p->pixels[y * p->width + x];
            // The fill is tested first, so a pixel of that value always shows as a star, even if
            // it is also one of the picture's own values.
            r += v == fill ? '*' : v == 10 ? '.' : v == 14 ? ',' : v == 13 ? 'o' : '#';
        }
        rows.push_back(r);
    }
    return rows;
}

TEST_F(DrawTest, FloodFillTakesTheFourConnectedSimilarRegion) {
    Image* p = picture_from({
        "..,#....",
        ".#.#.##.",
        ".#...#,.",
        "###.#...",
        "...#.#..",
    });
    // The comma is 4 away from the seed and is filled; the wall is 90 away and stops the fill. The
    // three dots at the bottom left touch the region only at a corner, through (2,4) and (3,3), so
    // they must stay.
    flood_fill(p, 0, 0, 200);
    EXPECT_EQ(rows_of(p, 200), (std::vector<std::string>{
                                   "***#****",
                                   "*#*#*##*",
                                   "*#***#**",
                                   "###*#***",
                                   "...#.#**",
                               }));
    mem_free(p);
}

TEST_F(DrawTest, FloodFillEndsWhenTheFillIsSimilarOrTheSeedItself) {
    Image* p = picture_from({
        ".,.#.",
        "..##.",
        ".o...",
    });
    std::vector<uint8_t> before(p->pixels, p->pixels + 15);
    // The commas, 14, are similar to the seed and would turn into 10 if the fill ran at all, so
    // comparing every byte proves that it did not.
    flood_fill(p, 0, 0, 10); // the seed colour: nothing changes
    EXPECT_EQ(std::vector<uint8_t>(p->pixels, p->pixels + 15), before);

    // A filled pixel still passes the similarity test here, |12 - 13| = 1, so the fill has to tell
    // finished pixels apart in some other way or it would visit them for ever.
    flood_fill(p, 1, 2, 12); // 12 is similar to the seed 13
    EXPECT_EQ(rows_of(p, 12), (std::vector<std::string>{
                                  "***#*",
                                  "**##*",
                                  "*****",
                              }));
    mem_free(p);
}

TEST_F(DrawTest, FloodFillOutsideThePictureDoesNothing) {
    Image* p = picture_from({"...", "..."});
    // One position just beyond each edge: left, top, right (x equal to the width) and bottom (y
    // equal to the height).
    for (const Point& at : {Point{-1, 0}, Point{0, -1}, Point{3, 0}, Point{0, 2}}) {
        flood_fill(p, at.first, at.second, 200);
        EXPECT_EQ(rows_of(p, 200), (std::vector<std::string>{"...", "..."}));
    }
    mem_free(p);
}

TEST_F(DrawTest, FloodFillOfAManyToothedRegionGrowsItsPendingList) {
    // A comb: a full top row and, below it, every other column open, so the
    // first span alone leaves hundreds of pending positions.
    const int32_t w = 2001, h = 300;
    Image* p = image_alloc(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p->pixels[y * w + x] = (y == 0 || x % 2 == 0) ? 10 : 100;
    // Starts at the foot of the last tooth, which is open because column 2000 is even. The fill
    // must climb it to reach the top row and from there go down all the others.
    flood_fill(p, w - 1, h - 1, 200);
    size_t filled = 0;
    for (int32_t i = 0; i < w * h; ++i) filled += p->pixels[i] == 200;
    // The top row gives 2001 pixels, and 1001 open columns of 299 rows below it give 299299 more,
    // 301300 together.
    EXPECT_EQ(filled, size_t(w) + size_t(w / 2 + 1) * (h - 1));
    EXPECT_EQ(p->pixels[1 * w + 1], 100);
    mem_free(p);
}

// ---------------------------------------------------------------------------
// present

TEST_F(DrawTest, PresentCopiesTheClipOfTheBackBufferOnly) {
    std::vector<uint8_t> screen(size_t(screen_width) * screen_height, 3);
    Image* back = image_alloc(screen_width, screen_height);
    std::memset(back->pixels, 4, size_t(screen_width) * screen_height);
    draw_context.screen = screen.data();
    draw_context.back_buffer = back;
    draw_context.target_width = screen_width;
    draw_context.target_height = screen_height;

    // The screen as the target: nothing is copied.
    select_screen();
    reset_clip();
    screen_mark_all_changed();
    present();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 3), ptrdiff_t(screen.size()));

    // Written behind the primitives' back, so marked by hand.
    select_back_buffer();
    screen_mark_all_changed();
    clip_to(10, 20, 19, 24);
    present();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 4), 50);
    EXPECT_EQ(screen[size_t(20) * screen_width + 10], 4);
    EXPECT_EQ(screen[size_t(24) * screen_width + 19], 4);
    EXPECT_EQ(screen[size_t(25) * screen_width + 19], 3);

    reset_clip();
    present();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 4), ptrdiff_t(screen.size()));
    mem_free(back);
}

TEST_F(DrawTest, SelectingTargetsSetsPixelsSizeAndBanking) {
    std::vector<uint8_t> screen(size_t(screen_width) * screen_height);
    Image* back = image_alloc(screen_width, screen_height);
    draw_context.screen = screen.data();
    draw_context.back_buffer = back;
    // The fixture does not save the video mode, so the test keeps it and puts it back itself at
    // the end.
    const uint16_t mode = video_mode_number;

    video_mode_number = video_mode_800x600;
    select_screen();
    EXPECT_EQ(draw_context.target_pixels, screen.data());
    EXPECT_EQ(draw_context.target_width, screen_width);
    // Banking depends on both the target and the mode: the screen is banked in 800x600 but not in
    // 320x200, and the back buffer is plain memory even in 800x600.
    EXPECT_TRUE(draw_context.target_is_banked);
    select_back_buffer();
    EXPECT_EQ(draw_context.target_pixels, back->pixels);
    EXPECT_FALSE(draw_context.target_is_banked);
    video_mode_number = video_mode_320x200;
    select_screen();
    EXPECT_FALSE(draw_context.target_is_banked);

    // A picture target brings its own size and clip; the back buffer keeps
    // the size it finds.
    Image* skin = image_alloc(7, 5);
    select_image_target(skin);
    EXPECT_EQ(draw_context.target_width, 7);
    EXPECT_EQ(draw_context.clip.y2, 4);
    select_back_buffer();
    // The width is still the 7 of the picture selected before, so code that goes from a picture
    // back to the back buffer has to set the size itself.
    EXPECT_EQ(draw_context.target_width, 7);
    video_mode_number = mode;
    mem_free(skin);
    mem_free(back);
}

} // namespace
