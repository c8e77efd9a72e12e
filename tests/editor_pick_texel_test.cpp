// pick_texel against the renderer: the texel it reports under a screen
// point is the texel the filler drew there, over real models seen from
// every pane's direction and from turned angles; plus the board's corners,
// halves and the space beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "editor/pick_texel.h"
#include "render/rasterizer.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/pane_screen.h"

namespace {

class PickTexelTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
    PaneSettings settings_;
    ScratchDir files_;
};

// A skin whose texels tell one coordinate: 1 + (s mod 250) across, or
// 1 + (t mod 250) down (never 0, the pane's background).
constexpr int32_t code_period = 250;
Image* probe_skin(int32_t w, int32_t h, bool across) {
    Image* skin = image_alloc(w, h);
    for (int32_t t = 0; t < h; ++t)
        for (int32_t s = 0; s < w; ++s) skin->pixels[t * w + s] = uint8_t(1 + (across ? s : t) % code_period);
    return skin;
}

// How far, in texels, a picked coordinate (kept within the skin, as the
// filler reads it) lies from the one a pixel's code tells.
int32_t code_distance(int32_t picked, int32_t side, uint8_t pixel) {
    const int32_t kept = picked < 0 ? 0 : picked >= side ? side - 1 : picked;
    const int32_t d = ((kept % code_period) - (pixel - 1) + code_period) % code_period;
    return d > code_period / 2 ? code_period - d : d;
}

struct Agreement {
    int drawn = 0;      // pixels the filler drew (of those tried)
    int found = 0;      // ... where pick_texel found a triangle
    int same = 0;       // ... the triangle the filler drew last there
    int agreed = 0;     // ... and reported a texel the filler drew there
    int background = 0; // pixels left empty
    int stray = 0;      // ... where pick_texel found a triangle all the same
};

// Which triangle the filler drew last at each pixel (-1: none): the order
// drawn triangle by triangle, each alone into a cleared scratch picture.
std::vector<int32_t> last_drawn(Model* model, const PaneView& pane, int32_t w, int32_t h) {
    std::vector<int32_t> id(size_t(w) * size_t(h), -1);
    Image* ones = image_alloc(model->header.skin_width, model->header.skin_height);
    std::memset(ones->pixels, 1, size_t(ones->width) * ones->height);
    Image* own = model->shown_skin;
    model->shown_skin = ones;
    Image* scratch = image_alloc(w, h);
    std::memset(scratch->pixels, 0, size_t(w) * size_t(h));
    const DrawContext saved = draw_context;
    select_image_target(scratch);
    for (int32_t i = 0; i < model->header.num_tris; ++i) {
        const int32_t tri = pane.triangle_order[i].triangle;
        fill_plain(model, pane.screen_vertices, tri);
        int32_t x1 = w, y1 = h, x2 = -1, y2 = -1;
        for (int32_t v : model->triangles[tri].vertices) {
            const ModelVertex& sv = pane.screen_vertices[v];
            x1 = std::min(x1, sv.x), y1 = std::min(y1, sv.y), x2 = std::max(x2, sv.x), y2 = std::max(y2, sv.y);
        }
        for (int32_t y = std::max(y1, 0); y <= std::min(y2, h - 1); ++y)
            for (int32_t x = std::max(x1, 0); x <= std::min(x2, w - 1); ++x) {
                uint8_t& p = scratch->pixels[y * w + x];
                if (p) id[size_t(y * w + x)] = tri;
                p = 0;
            }
    }
    draw_context = saved;
    model->shown_skin = own;
    mem_free(scratch);
    mem_free(ones);
    return id;
}

// One pane of w × h at the origin, set up and projected as a new pane is,
// drawn twice without lighting with the two probe skins; then every fifth
// pixel of every fifth row is picked. Where a model shows many texels to a
// pixel the two ways of rounding may land a texel or two apart, so a texel
// counts as the drawn one when it lies no further from the pixel's texel
// than the texels drawn round the pixel do, give or take one.
Agreement compare(Model* model, uint8_t view_kind, int32_t yaw, int32_t pitch, int32_t w, int32_t h,
                  int32_t nearer = 1) {
    Agreement a;
    model->yaw = yaw;
    model->pitch = pitch;
    model->needs_transform = 1;
    Image* across = probe_skin(model->header.skin_width, model->header.skin_height, true);
    Image* down = probe_skin(model->header.skin_width, model->header.skin_height, false);
    Image* own = model->shown_skin;
    Image* buffer = image_alloc(w, h);
    const DrawContext saved = draw_context;
    select_image_target(buffer);
    PaneView pane;
    pane_init(&pane, 0, 0, w - 1, h - 1, view_kind, model);
    pane.lighting_mode = lighting_none;
    pane.view_distance /= nearer;
    project_pane(&pane);
    std::vector<uint8_t> s_code, t_code;
    for (Image* skin : {across, down}) {
        model->shown_skin = skin;
        std::memset(buffer->pixels, 0, size_t(w) * size_t(h));
        pane.redraw_state = pane_draw;
        draw_pane(&pane);
        (skin == across ? s_code : t_code).assign(buffer->pixels, buffer->pixels + size_t(w) * size_t(h));
    }
    draw_context = saved;
    model->shown_skin = own;
    const std::vector<int32_t> id = last_drawn(model, pane, w, h);
    for (int32_t y = 1; y < h - 1; y += 5)
        for (int32_t x = 1; x < w - 1; x += 5) {
            const size_t i = size_t(y * w + x);
            PickedTexel picked;
            const bool found = pick_texel(&pane, x, y, &picked);
            if (id[i] < 0) {
                ++a.background;
                a.stray += found;
                continue;
            }
            ++a.drawn;
            if (!found) continue;
            ++a.found;
            if (picked.triangle != id[i]) continue;
            ++a.same;
            // The texels drawn round the pixel span this far from its own.
            int32_t reach_s = 0, reach_t = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const size_t n = size_t((y + dy) * w + x + dx);
                    if (id[n] != id[i]) continue;
                    reach_s = std::max(reach_s, code_distance(s_code[n] - 1, across->width, s_code[i]));
                    reach_t = std::max(reach_t, code_distance(t_code[n] - 1, down->height, t_code[i]));
                }
            a.agreed += code_distance(picked.s, across->width, s_code[i]) <= reach_s + 1 &&
                        code_distance(picked.t, down->height, t_code[i]) <= reach_t + 1;
        }
    pane_release(&pane);
    mem_free(buffer);
    mem_free(across);
    mem_free(down);
    return a;
}

// Real models, each pane's direction and some turned angles: the texel
// picked is the one drawn, give or take the last bit of the filler's
// rounding, and picking finds the model where it was drawn.
TEST_F(PickTexelTest, AgreesWithTheFillerOverRealModelsAndViews) {
    TARN_NEEDS_CORPUS();
    const char* const names[] = {"boss.mdl", "player.mdl", "ogre.mdl", "shambler.mdl", "dog.mdl"};
    const struct {
        uint8_t kind;
        int32_t yaw, pitch, nearer;
    } views[] = {
        {view_kind_main, 2048, -1024, 1},       {view_kind_side, 2048, -1024, 1},
        {view_kind_top, 2048, -1024, 1},        {view_kind_back, 2048, -1024, 1},
        {view_kind_main, 2048 + 700, -1024 + 300, 1}, {view_kind_main, 300, -1024 - 500, 1},
        {view_kind_main, 2048, -1024, 2},       {view_kind_side, 1500, -1024 + 200, 2},
    };
    Agreement total;
    for (const char* name : names) {
        Model* model = load_model_file(corpus_path(name));
        ASSERT_NE(model, nullptr);
        for (const auto& view : views) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(view.kind) + " yaw " +
                         std::to_string(view.yaw) + " pitch " + std::to_string(view.pitch));
            const Agreement a = compare(model, view.kind, view.yaw, view.pitch, 320, 240, view.nearer);
            EXPECT_GT(a.drawn, 100);
            // Picking misses the bottom row of a triangle whose two lower
            // corners share it, and, having no back-face test, may find a
            // back face or a neighbour where the filler drew an edge pixel
            // of another triangle.
            EXPECT_GE(a.found, a.drawn * 93 / 100);
            EXPECT_GE(a.same, a.found * 75 / 100);
            EXPECT_GE(a.agreed, a.same * 93 / 100);
            EXPECT_LE(a.stray, a.background / 200);
            total.drawn += a.drawn;
            total.found += a.found;
            total.same += a.same;
            total.agreed += a.agreed;
        }
        destroy_model(model);
    }
    EXPECT_GE(total.found, total.drawn * 98 / 100);
    EXPECT_GE(total.same, total.found * 85 / 100);
    EXPECT_GE(total.agreed, total.same * 97 / 100);
}

// The board seen from the front: across each square the texel runs evenly
// from one corner's to the other's, the first triangle of a square lies
// above its diagonal, B is on the skin's right half, and beside the board
// nothing is found.
TEST_F(PickTexelTest, FindsTheBoardsTexelsAcrossEachSquare) {
    const std::string path = files_.file("board.mdl");
    write_file(path, board_model().bytes());
    Model* model = load_model_file(path);
    ASSERT_NE(model, nullptr);
    PaneView pane;
    pane_init(&pane, 0, 0, 319, 239, view_kind_main, model);
    project_pane(&pane);
    const ModelVertex* v = pane.screen_vertices;
    const struct {
        int32_t top_left, bottom_right, s0, s1, t0, t1, first_triangle;
    } squares[] = {{0, 4, 0, 32, 0, 16, board::a_first}, {1, 5, 32, 63, 0, 16, board::b_first},
                   {6, 9, 0, 31, 17, 31, board::c_first}};
    for (const auto& q : squares) {
        SCOPED_TRACE(q.first_triangle);
        const ModelVertex &a = v[q.top_left], &b = v[q.bottom_right];
        for (int32_t fy = 1; fy < 10; ++fy)
            for (int32_t fx = 1; fx < 10; ++fx) {
                if (fx == fy) continue; // on the diagonal either triangle may answer
                const int32_t x = a.x + (b.x - a.x) * fx / 10, y = a.y + (b.y - a.y) * fy / 10;
                PickedTexel picked;
                ASSERT_TRUE(pick_texel(&pane, x, y, &picked)) << x << ", " << y;
                EXPECT_EQ(picked.triangle, q.first_triangle + (fx > fy ? 0 : 1)) << x << ", " << y;
                const double s = q.s0 + double(q.s1 - q.s0) * (x - a.x) / (b.x - a.x);
                const double t = q.t0 + double(q.t1 - q.t0) * (y - a.y) / (b.y - a.y);
                EXPECT_NEAR(picked.s, s, 1.0) << x << ", " << y;
                EXPECT_NEAR(picked.t, t, 1.0) << x << ", " << y;
            }
    }
    PickedTexel picked;
    EXPECT_FALSE(pick_texel(&pane, v[0].x - 5, v[0].y + 5, &picked));
    EXPECT_FALSE(pick_texel(&pane, v[2].x + 1, v[2].y + 5, &picked));
    EXPECT_FALSE(pick_texel(&pane, v[7].x + 10, v[7].y + 5, &picked));
    EXPECT_FALSE(pick_texel(&pane, 5, 5, &picked));
    // An eye inside the board's plane sees it edge on: the corners behind
    // the eye have no screen position, and nothing is found.
    pane.view_distance = 0;
    project_pane(&pane);
    EXPECT_FALSE(pick_texel(&pane, 160, 120, &picked));
    pane_release(&pane);
    destroy_model(model);
}

} // namespace
