/*
 * Checks the triangle fillers, the depth sort and the wireframe and marker overlays by drawing
 * hand-placed screen vertices into a 64 by 48 image. The fixture swaps the global colour and
 * lighting tables for computed ones, so an expected pixel can be worked out by formula, and puts
 * the old pointers back afterwards. Fillers take the vertex array as an argument, while
 * draw_triangles is given the model, so tests using it first point draw_vertices at their array.
 * The sort is compared entry by entry with a recursive reference.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "support/render_model.h"

namespace {

constexpr int32_t width = 64, height = 48;

// Test tables whose entries say where they were read: colormap row L of
// colour c is (c + 3 L) & 255, blendmap [i][j] is (3 i + j) & 255 (not
// symmetric, so the operand order shows).
uint8_t test_colormap(uint32_t level, uint32_t colour) { return uint8_t((colour + 3 * level) & 255); }
// test_blend(50, 10) is 160 but test_blend(10, 50) is 80, so a swapped lookup is noticed.
uint8_t test_blend(uint32_t i, uint32_t j) { return uint8_t((3 * i + j) & 255); }

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = image_alloc(width, height);
        clear(0);
        select_image_target(target);
        // The old pointers must be saved before the next lines overwrite them; TearDown has no
        // other way to restore them.
        saved_colormap = colormap;
        saved_blendmap = blendmap;
        saved_lighting = lighting_map;
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        for (uint32_t l = 0; l < colormap_levels; ++l)
            for (uint32_t c = 0; c < 256; ++c) colormap[l * 256 + c] = test_colormap(l, c);
        blendmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t j = 0; j < 256; ++j) blendmap[i * 256 + j] = test_blend(i, j);
        light.assign(lighting_map_entries, 0);
        // The largest value is 31 + 15 = 46, so the mask never changes one. At u = 40, v = 200 the
        // level is 5 + 12 = 17.
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t u = 0; u < 256; ++u) light[v * 256 + u] = uint8_t((u / 8 + v / 16) & 63);
        // The map borrows the vector's storage. Tests may rewrite its elements in place but must
        // not resize it, or lighting_map would dangle.
        lighting_map = light.data();
        notransculling = 0;
        make_model({});
    }
    void TearDown() override {
        destroy_model(model);
        // The test tables are freed through the globals, so this has to come before the saved
        // pointers are put back.
        mem_free(colormap);
        mem_free(blendmap);
        colormap = saved_colormap;
        blendmap = saved_blendmap;
        lighting_map = saved_lighting;
        notransculling = 0;
        draw_context.target_pixels = nullptr;
        mem_free(target);
    }

    // Replaces the fixture's model and gives it one zeroed screen vertex per model vertex. Later
    // assignments to screen can move its storage, so a test that calls draw_triangles afterwards
    // must set draw_vertices again. The first call, from SetUp, finds model still null.
    void make_model(const RenderModelShape& shape) {
        destroy_model(model);
        model = make_render_model(shape);
        screen.assign(size_t(shape.vertex_count), screen_vertex(0, 0));
        model->draw_vertices = screen.data();
    }
    void fill_skin(uint8_t colour) {
        Image* skin = model->shown_skin;
        std::memset(skin->pixels, colour, size_t(skin->width) * skin->height);
    }
    void clear(uint8_t colour) { std::memset(target->pixels, colour, size_t(width) * height); }
    // Stores the request and then has the global function of the same name apply it; without the
    // leading :: the call would look up this member instead.
    void set_clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        draw_context.clip_request = {x1, y1, x2, y2};
        ::set_clip();
    }
    uint8_t pixel(int32_t x, int32_t y) const { return target->pixels[y * width + x]; }
    std::vector<uint8_t> picture() const { return {target->pixels, target->pixels + width * height}; }
    // Meant for use after clear(colour). A filler that happens to write that same colour is not
    // counted, so the tests compare against thresholds or use a skin colour that differs.
    int count_pixels_not(uint8_t colour) const {
        int n = 0;
        for (int i = 0; i < width * height; ++i) n += target->pixels[i] != colour;
        return n;
    }

    Image* target = nullptr;
    Model* model = nullptr;
    // Backs model->draw_vertices.
    std::vector<ModelVertex> screen;
    // Backs the global lighting_map for the length of a test.
    std::vector<uint8_t> light;
    uint8_t* saved_colormap = nullptr;
    uint8_t* saved_blendmap = nullptr;
    uint8_t* saved_lighting = nullptr;
};

// ---------------------------------------------------------------------------
TEST_F(RasterTest, AFlatTriangleIsOneSpanFromTheFirstCornerToTheSecond) {
    fill_skin(77);
    // All corners lie in row 5. The span runs between the first two, x = 20 and x = 10, and the
    // third at x = 40 does not lengthen it. With both ends included that is 11 pixels.
    screen = {screen_vertex(20, 5), screen_vertex(10, 5), screen_vertex(40, 5)};
    model->draw_vertices = screen.data();
    fill_plain(model, screen.data(), 0);
    for (int x = 0; x < width; ++x) EXPECT_EQ(pixel(x, 5), x >= 10 && x <= 20 ? 77 : 0) << x;
    EXPECT_EQ(count_pixels_not(0), 11);
}

TEST_F(RasterTest, TexelsAreCentredOnThePixels) {
    // Along a span s runs one texel per pixel: pixel x shows texel x.
    screen = {screen_vertex(0, 2, 0, 3), screen_vertex(15, 2, 15, 3), screen_vertex(0, 2, 0, 3)};
    fill_plain(model, screen.data(), 0);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(x, 2), render_model_texel(x, 3)) << x;
    // Down the rows t does the same.
    clear(0);
    screen = {screen_vertex(4, 0, 2, 0), screen_vertex(4, 15, 2, 15), screen_vertex(4, 0, 2, 0)};
    fill_plain(model, screen.data(), 0);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(pixel(4, y), render_model_texel(2, y)) << y;
}

TEST_F(RasterTest, OnlyTrianglesTurningClockwiseOnTheScreenAreFilled) {
    fill_skin(77);
    // With y growing downwards, a, b, c turn clockwise; swapping b and c turns them the other way.
    // The area is 28 * 28 / 2 = 392 pixels, hence the limit of 300 below.
    const ModelVertex a = screen_vertex(2, 2), b = screen_vertex(30, 2), c = screen_vertex(2, 30);
    const struct {
        TriangleFiller filler;
        int32_t notransculling;
        bool back_drawn;
    } cases[] = {
        {fill_plain, 0, false},
        {fill_plain, 1, false},
        {fill_specular, 1, false},
        {fill_disco, 1, false},
        {fill_plain_translucent, 0, false},
        {fill_plain_translucent, 1, true},
        {fill_specular_translucent, 0, false},
        {fill_specular_translucent, 1, true},
    };
    for (const auto& k : cases) {
        notransculling = k.notransculling;
        clear(0);
        screen = {a, b, c};
        k.filler(model, screen.data(), 0);
        EXPECT_GT(count_pixels_not(0), 300);
        clear(0);
        screen = {a, c, b};
        k.filler(model, screen.data(), 0);
        EXPECT_EQ(count_pixels_not(0) > 0, k.back_drawn);
    }
}

TEST_F(RasterTest, ACornerAtOrBehindTheEyeStopsTheTriangle) {
    fill_skin(77);
    // One corner at depth zero or below is enough to drop the whole triangle; it is not cut at the
    // eye plane.
    for (int32_t depth : {0, -65536}) {
        screen = {screen_vertex(2, 2), screen_vertex(30, 2), screen_vertex(2, 30, 0, 0, depth)};
        model->draw_vertices = screen.data();
        for (TriangleFiller f : {fill_plain, fill_plain_translucent, fill_specular, fill_specular_translucent, fill_disco})
            f(model, screen.data(), 0);
        // Fill and wireframe are both switched on, so the edges of such a triangle must be left
        // out as well.
        draw_triangles(model, model->model_triangle_order, 1, 1, 0, 0, lighting_none);
        EXPECT_EQ(count_pixels_not(0), 0);
    }
}

TEST_F(RasterTest, ClippingGivesTheSamePixelsAsDrawingUnclipped) {
    // A textured triangle with every attribute varying; the middle corner is
    // at row 20, so the top clips land above, on and below it.
    screen = {screen_vertex(5, 3, 0, 0, 65536, 10, 20), screen_vertex(58, 20, 15, 5, 65536, 200, 100),
              screen_vertex(20, 44, 3, 15, 65536, 90, 250)};
    for (uint8_t v = 0; v < 3; ++v) screen[v].on_seam = 0;
    const Rect clips[] = {
        {0, 10, width - 1, height - 1}, {0, 20, width - 1, height - 1}, {0, 27, width - 1, height - 1},
        {12, 0, width - 1, height - 1}, {0, 0, 40, height - 1},         {0, 0, width - 1, 30},
        {25, 15, 45, 35},
    };
    for (TriangleFiller f : {fill_plain, fill_plain_translucent, fill_specular, fill_specular_translucent, fill_disco}) {
        clear(9);
        // The previous filler ended with the clip at its smallest rectangle, so the full one has
        // to be set again before the reference picture is drawn.
        set_clip(0, 0, width - 1, height - 1);
        f(model, screen.data(), 0);
        const std::vector<uint8_t> whole = picture();
        ASSERT_GT(count_pixels_not(9), 500);
        for (const Rect& c : clips) {
            // Clearing to the same 9 as for the reference matters to the translucent fillers,
            // whose result depends on what lies beneath.
            clear(9);
            set_clip(c.x1, c.y1, c.x2, c.y2);
            f(model, screen.data(), 0);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                    // Inside the clip the pixel must equal the unclipped one exactly. A filler
                    // that skips rows or columns without advancing its texture and lighting steps
                    // by the same amount fails here.
                    ASSERT_EQ(pixel(x, y), inside ? whole[size_t(y * width + x)] : 9)
                        << "clip " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(RasterTest, ATriangleReachingBeyondTheTargetIsClippedToIt) {
    fill_skin(77);
    screen = {screen_vertex(-500, -300), screen_vertex(900, -200), screen_vertex(10, 700)};
    fill_plain(model, screen.data(), 0);
    // Every pixel of the target is inside this triangle except a corner.
    EXPECT_GT(count_pixels_not(0), width * height / 2);
}

TEST_F(RasterTest, CornersAtTheEndsOfTheScreenRangeAreTestedWithoutOverflow) {
    // A vertex just in front of the eye projects to the ends of the 32-bit
    // range; the facing test must still see which way the corners turn.
    fill_skin(77);
    // A difference between these two is 4294967295, beyond 32 bits, and the product of two such
    // differences is close to 2^64, beyond a signed 64-bit integer as well.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const struct {
        ModelVertex a, b, c;
        bool drawn;
    } cases[] = {
        // The halves above and below the diagonal through the target.
        {screen_vertex(lo, lo), screen_vertex(hi, lo), screen_vertex(hi, hi), true},
        {screen_vertex(lo, lo), screen_vertex(hi, hi), screen_vertex(hi, lo), false},
        {screen_vertex(hi, hi), screen_vertex(lo, hi), screen_vertex(lo, lo), true},
        {screen_vertex(hi, hi), screen_vertex(lo, lo), screen_vertex(lo, hi), false},
    };
    // Each undrawn case is the drawn one before it with two corners exchanged, so the pair covers
    // the same half of the target. The facing test and the filler have to agree on both.
    for (const auto& k : cases) {
        EXPECT_EQ(triangle_faces_eye(k.a, k.b, k.c), k.drawn);
        clear(0);
        screen = {k.a, k.b, k.c};
        fill_plain(model, screen.data(), 0);
        EXPECT_EQ(count_pixels_not(0) > 0, k.drawn);
    }
}

TEST_F(RasterTest, SeamCornersOfABackFacingTriangleReadTheRightHalf) {
    RenderModelShape shape;
    // The back half starts at 296 / 2 = 148, so a seam corner with s = 10 reads s = 158 when the
    // triangle does not face front.
    shape.skin_width = 296;
    shape.skin_height = 4;
    shape.triangles = {{0, 0, 1, 2}};
    make_model(shape);
    for (int32_t faces_front : {0, 1}) {
        model->triangles[0].faces_front = faces_front;
        clear(0);
        // All corners share one texel, so the sampled pixel does not depend on interpolation.
        screen = {screen_vertex(2, 2, 10, 0), screen_vertex(20, 2, 10, 0), screen_vertex(2, 20, 10, 0)};
        for (ModelVertex& v : screen) v.on_seam = 1;
        fill_plain(model, screen.data(), 0);
        EXPECT_EQ(pixel(5, 5), render_model_texel(faces_front ? 10 : 158, 0));
    }
    // Corners off the seam keep their s.
    model->triangles[0].faces_front = 0;
    screen[0].on_seam = screen[1].on_seam = screen[2].on_seam = 0;
    fill_plain(model, screen.data(), 0);
    EXPECT_EQ(pixel(5, 5), render_model_texel(10, 0));
}

TEST_F(RasterTest, SkinCoordinatesOutsideTheSkinReadItsEdge) {
    // The default skin ends at s = 15 and t = 15. At pixel (29, 2) a plain interpolation of s
    // gives about 866 and at (2, 29) t is about 4821, so the reads have to be held to the edge.
    screen = {screen_vertex(2, 2, -40, -7), screen_vertex(30, 2, 900, -7), screen_vertex(2, 30, -40, 5000)};
    fill_plain(model, screen.data(), 0);
    EXPECT_EQ(pixel(2, 2), render_model_texel(0, 0));
    EXPECT_EQ(pixel(29, 2), render_model_texel(15, 0));
    EXPECT_EQ(pixel(2, 29), render_model_texel(0, 15));
}

TEST_F(RasterTest, EachFillerWritesItsOwnPixel) {
    // One texel (s, t) = (3, 2) everywhere, lighting-map corner (u, v) = (40, 200).
    const uint8_t texel = render_model_texel(3, 2);
    // Index v * 256 + u, here level 17, so the specular filler adds 51 to the texel.
    const uint8_t level = light[200 * 256 + 40];
    const uint8_t disco = disco_table[200 * 256 + 40];
    const struct {
        TriangleFiller filler;
        uint8_t expected;
    } cases[] = {
        {fill_plain, texel},
        {fill_plain_translucent, test_blend(50, texel)},  // blendmap[target][texel]
        {fill_specular, test_colormap(level, texel)},
        {fill_specular_translucent, test_blend(test_colormap(level, texel), 50)},
        {fill_disco, test_colormap(uint32_t(disco) / 4, texel)},
    };
    for (const auto& c : cases) {
        clear(50);
        // The three corners carry equal attributes, so each filled pixel has the same expected
        // value. Pixel (40, 40) lies outside and keeps the 50 it was cleared to.
        screen = {screen_vertex(2, 2, 3, 2, 65536, 40, 200), screen_vertex(30, 2, 3, 2, 65536, 40, 200),
                  screen_vertex(2, 30, 3, 2, 65536, 40, 200)};
        c.filler(model, screen.data(), 0);
        EXPECT_EQ(pixel(6, 6), c.expected);
        EXPECT_EQ(pixel(40, 40), 50);
    }
}

TEST_F(RasterTest, WithoutLightingEveryPixelIsTheSkinTexel) {
    // Colour tables that would change every colour, to show they are not used.
    std::memset(colormap, 1, colormap_bytes);
    std::memset(blendmap, 1, colour_pair_table_bytes);
    screen = {screen_vertex(0, 2, 0, 3), screen_vertex(15, 2, 15, 3), screen_vertex(0, 9, 0, 10)};
    model->draw_vertices = screen.data();
    for (uint8_t mode : {lighting_none, uint8_t(7)}) {  // any mode but 1 and 2
        clear(0);
        draw_triangles(model, model->model_triangle_order, 1, 0, 0, 0, mode);
        for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(x, 2), render_model_texel(x, 3)) << x;
        EXPECT_EQ(pixel(0, 9), render_model_texel(0, 10));
    }
}

TEST_F(RasterTest, SpecularReadsTheMapAtRowVColumnU) {
    std::fill(light.begin(), light.end(), uint8_t(0));
    // A single lit entry at row 160, column 96. Reading with u and v exchanged finds level 0,
    // which returns the bare texel.
    light[160 * 256 + 96] = 5;
    const uint8_t texel = render_model_texel(1, 1);
    for (bool swapped : {false, true}) {
        clear(0);
        const int32_t u = swapped ? 160 : 96, v = swapped ? 96 : 160;
        screen = {screen_vertex(2, 2, 1, 1, 65536, u, v), screen_vertex(30, 2, 1, 1, 65536, u, v),
                  screen_vertex(2, 30, 1, 1, 65536, u, v)};
        fill_specular(model, screen.data(), 0);
        EXPECT_EQ(pixel(6, 6), test_colormap(swapped ? 0 : 5, texel));
    }
}

// ---------------------------------------------------------------------------
// The order: a straightforward transcription of the quicksort, recursing
// into both halves, is the reference for the one in the renderer.
void reference_sort(TriangleOrderEntry* e, int32_t lo, int32_t hi) {
    // Works on the inclusive range lo to hi, which must hold at least one entry. The pivot is a
    // value, not a position, so it stays valid while entries move.
    const int32_t pivot = e[(lo + hi) / 2].depth_key;
    int32_t i = lo, j = hi;
    do {
        while (e[i].depth_key > pivot) ++i;
        while (e[j].depth_key < pivot) --j;
        // The scans stop at keys equal to the pivot, so ties are exchanged too and the sort is not
        // stable. That is why the exact order of ties has to be compared, not just that keys
        // descend.
        if (i <= j) {
            std::swap(e[i], e[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    // After the loop j is below i, so the two parts do not overlap and each is smaller than the
    // range. A part of one entry is not visited.
    if (lo < j) reference_sort(e, lo, j);
    if (i < hi) reference_sort(e, i, hi);
}

TEST_F(RasterTest, TrianglesAreOrderedFarthestFirstExactlyAsTheQuicksortLeavesThem) {
    // A fixed seed gives the same rounds on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        const int32_t tris = 1 + int32_t(random() % 300);
        RenderModelShape shape;
        shape.vertex_count = 40;
        shape.triangles.clear();
        for (int32_t i = 0; i < tris; ++i)
            shape.triangles.push_back({1, int32_t(random() % 40), int32_t(random() % 40), int32_t(random() % 40)});
        make_model(shape);
        // Depths of 0 to 7 units give at most 22 different sums for up to 300 triangles. This
        // comes after make_model, which resets the screen vertices.
        for (ModelVertex& v : screen) v.z = int32_t(random() % 8) * 65536;  // many ties
        std::vector<TriangleOrderEntry> order(static_cast<size_t>(tris)), expected(static_cast<size_t>(tris));
        for (int32_t i = 0; i < tris; ++i) {
            // Drawn with repetition, so a triangle may occur twice or not at all. The key must
            // therefore come from the entry's triangle number, not from its position.
            const int32_t t = int32_t(random() % uint32_t(tris));
            order[size_t(i)] = {t, 0};
            const int32_t* v = model->triangles[t].vertices;
            // The key is the sum of the three depths, without dividing. The entries given to
            // order_triangles start with key 0, so it has to compute this itself.
            expected[size_t(i)] = {t, screen[size_t(v[0])].z + screen[size_t(v[1])].z + screen[size_t(v[2])].z};
        }
        order_triangles(model, screen.data(), order.data());
        reference_sort(expected.data(), 0, tris - 1);
        for (int32_t i = 0; i < tris; ++i) {
            ASSERT_EQ(order[size_t(i)].triangle, expected[size_t(i)].triangle) << round << " " << i;
            ASSERT_EQ(order[size_t(i)].depth_key, expected[size_t(i)].depth_key);
            if (i > 0) {
                ASSERT_GE(order[size_t(i - 1)].depth_key, order[size_t(i)].depth_key);
            }
        }
    }
}

TEST_F(RasterTest, ALongRunOfEqualKeysSortsWithoutDeepRecursion) {
    RenderModelShape shape;
    // All screen depths are still zero, so the 200000 keys are equal. Returning from the sort at
    // all is the main result here.
    shape.triangles.assign(200000, {1, 0, 1, 2});
    make_model(shape);
    std::vector<TriangleOrderEntry> order(200000);
    for (int32_t i = 0; i < 200000; ++i) order[size_t(i)] = {i, 0};
    order_triangles(model, screen.data(), order.data());
    EXPECT_EQ(order[0].depth_key, order[199999].depth_key);
}

TEST_F(RasterTest, TheNearerTriangleIsDrawnLast) {
    RenderModelShape shape;
    shape.vertex_count = 6;
    shape.triangles = {{1, 0, 1, 2}, {1, 3, 4, 5}};
    make_model(shape);
    Image* skin = model->shown_skin;
    skin->pixels[0] = 11;  // triangle 0 reads texel (0, 0)
    skin->pixels[1] = 22;  // triangle 1 reads texel (1, 0)
    // The nearer triangle comes first in the list, so drawing in list order would leave the far
    // one on top. The keys are 30 units and 270 units.
    const int32_t near = 10 * 65536, far = 90 * 65536;
    screen = {screen_vertex(2, 2, 0, 0, near),  screen_vertex(30, 2, 0, 0, near), screen_vertex(2, 30, 0, 0, near),
              screen_vertex(4, 4, 1, 0, far),   screen_vertex(34, 4, 1, 0, far),  screen_vertex(4, 34, 1, 0, far)};
    model->draw_vertices = screen.data();
    TriangleOrderEntry order[2] = {{0, 0}, {1, 0}};
    order_triangles(model, screen.data(), order);
    EXPECT_EQ(order[0].triangle, 1);
    draw_triangles(model, order, 1, 0, 0, 0, lighting_none);
    // Pixel (10, 10) lies in both triangles. Pixel (33, 5) has x + y = 38, past the near
    // triangle's long edge at 32 but still on the far one's.
    EXPECT_EQ(pixel(10, 10), 11);
    EXPECT_EQ(pixel(33, 5), 22);
}

// ---------------------------------------------------------------------------
TEST(OverlayColourTest, EdgeColoursTellWhatTheEndsAre) {
    RenderModelShape shape;
    shape.vertex_count = 8;
    Model* model = make_render_model(shape);
    // Objects: 1 holds the vertices; 2 is a sub-object of 1.
    model->current_object = 1;
    for (int v = 0; v < 8; ++v) model->vertex_in_scope[v] = 1;
    model->vertex_in_scope[7] = 0;
    model->vertex_object[5] = model->vertex_object[6] = 2;
    model->vertex_flags[1] = model->vertex_flags[2] = 1;  // highlighted
    model->vertex_flags[3] = model->vertex_flags[4] = 2;  // selected
    model->vertex_flags[6] = 2;
    // The pairs are ordered: 7 to 0 gives colour 10 but 0 to 7 gives 4, because being out of scope
    // counts at the second end. The other properties must hold at both ends.
    const struct {
        int32_t p, q;
        uint8_t colour;
    } cases[] = {
        {0, 0, 10},    // plain
        {1, 2, 252},   // both highlighted
        {1, 0, 10},    // one highlighted only
        {3, 4, 243},   // both selected
        {7, 0, 10},    // from outside the scope to a plain vertex: the AND keeps nothing
        {0, 7, 4},     // to outside the scope
        {5, 5, 132},   // inside a sub-object
        {6, 6, 128},   // inside a sub-object, selected
        {5, 0, 10},    // sub-object to the object: AND drops the sub-object bit
        {6, 7, 128},   // selected sub-object vertex to outside: 2 + 8 + 4
    };
    for (const auto& c : cases) EXPECT_EQ(edge_colour(model, c.p, c.q), c.colour) << c.p << "-" << c.q;
    destroy_model(model);
}

TEST(OverlayColourTest, MarkerColoursAndSizes) {
    EXPECT_EQ(marker_colour(0), 251);
    EXPECT_EQ(marker_colour(1), 253);
    EXPECT_EQ(marker_colour(2), 244);
    EXPECT_EQ(marker_colour(3), 246);
    // The sizes fit 33554432 / depth rounded down: 4194304 gives 8, and one step beyond 33554432
    // gives 0.
    EXPECT_EQ(marker_size(4194304), 8);  // 64 units away
    EXPECT_EQ(marker_size(33554432), 1);
    EXPECT_EQ(marker_size(33554433), 0);
}

TEST_F(RasterTest, MarkersAndWireframeOverTheFill) {
    fill_skin(77);
    const int32_t depth = 4194304;  // 64 units: markers 9 pixels square
    // A marker of size 8 reaches 4 pixels to each side of its vertex, which makes it 9 pixels wide
    // with the centre included.
    screen = {screen_vertex(20, 10, 0, 0, depth), screen_vertex(50, 10, 0, 0, depth), screen_vertex(20, 40, 0, 0, depth)};
    model->draw_vertices = screen.data();
    model->current_object = 1;
    for (int v = 0; v < 3; ++v) model->vertex_in_scope[v] = 1;
    model->vertex_flags[1] = 2;
    model->vertex_in_scope[2] = 0;  // out of scope: no marker
    draw_triangles(model, model->model_triangle_order, 1, 1, 1, 0, lighting_none);
    // Marker of vertex 0: (16, 6) to (24, 14).
    EXPECT_EQ(pixel(16, 6), 251);
    EXPECT_EQ(pixel(24, 14), 251);
    EXPECT_EQ(pixel(15, 6), 0);
    // The first column past the marker, which shows that the marker's right edge is at x = 24.
    EXPECT_EQ(pixel(25, 14), 77);  // the fill, inside the triangle
    EXPECT_EQ(pixel(46, 10), 244);  // vertex 1, selected
    // Vertex 2: no marker, so the edge from it shows: 20, 40 is the corner.
    EXPECT_EQ(pixel(20, 40), 4);
    // The markers end at x = 24 and begin again at x = 46, so x = 35 shows the edge itself.
    EXPECT_EQ(pixel(35, 10), 10);  // the edge 0-1 between two in-scope ends, across the marker gap
    // Right after loading nothing is in scope: no markers at all.
    clear(0);
    for (int v = 0; v < 3; ++v) model->vertex_in_scope[v] = 0;
    // Fill and wireframe are off, so a pixel written here could come from nothing but a marker.
    draw_triangles(model, model->model_triangle_order, 0, 0, 1, 0, lighting_none);
    EXPECT_EQ(count_pixels_not(0), 0);
}

} // namespace
