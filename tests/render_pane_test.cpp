#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "files/settings.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "model/model_operations.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/mdl_builder.h"
#include "support/render_model.h"
#include "support/test_support.h"

namespace {

constexpr int32_t width = 128, height = 96;
// One model unit in 16.16 fixed point, so 2 * unit is 131072.
constexpr int32_t unit = 65536;

// One triangle facing the main pane's eye: model (0, 2, 0) shows to the
// right of the origin and (0, 0, 2) above it.
class PaneTest : public ::testing::Test {
protected:
    // The order matters: the target must exist and be selected before anything draws, and the
    // model must exist before pane_init receives it. The pane's corners are inclusive, so 0 to
    // width - 1 and 0 to height - 1 cover the whole target.
    void SetUp() override {
        defaultlighting = 0;
        target = image_alloc(width, height);
        std::memset(target->pixels, 9, size_t(width) * height);
        select_image_target(target);
        RenderModelShape shape;
        shape.triangles = {{1, 0, 2, 1}};
        model = make_render_model(shape);
        model->frames[0][1].y = 2 * unit;
        model->frames[0][2].z = 2 * unit;
        std::memset(model->shown_skin->pixels, 77, size_t(16) * 16);
        pane_init(&pane, 0, 0, width - 1, height - 1, view_kind_main, model);
        pane.pan_y = 0;
    }
    // The pane was set up with the model, so it is released first. The global draw context still
    // points at the target's pixels, so that pointer is cleared before the image is freed and
    // cannot dangle into the next test.
    void TearDown() override {
        pane_release(&pane);
        destroy_model(model);
        defaultlighting = 2;
        draw_context.target_pixels = nullptr;
        mem_free(target);
    }

    uint8_t pixel(int32_t x, int32_t y) const { return target->pixels[y * width + x]; }
    std::vector<uint8_t> picture() const { return {target->pixels, target->pixels + width * height}; }
    // Each comparison adds 0 or 1. The full target holds 128 * 96 = 12288 pixels, which is the
    // result when nothing has been drawn over a uniform fill.
    int count(uint8_t colour) const {
        int n = 0;
        for (int i = 0; i < width * height; ++i) n += target->pixels[i] == colour;
        return n;
    }
    void fill_target(uint8_t colour) { std::memset(target->pixels, colour, size_t(width) * height); }

    Image* target = nullptr;
    Model* model = nullptr;
    PaneView pane;
};

TEST_F(PaneTest, DrawsTwiceAfterAProjectionKeepingThePictureTheSecondTime) {
    // A new pane has nothing to show until it is projected.
    draw_pane(&pane);
    EXPECT_EQ(count(9), width * height);

    project_pane(&pane);
    EXPECT_EQ(pane.redraw_state, pane_draw);
    draw_pane(&pane);
    EXPECT_EQ(pane.redraw_state, pane_draw_and_keep);
    EXPECT_EQ(pane.cached_view, nullptr);
    // The pane covers the whole target, so its background must have replaced each 9 that the
    // triangle did not.
    EXPECT_EQ(count(9), 0);
    EXPECT_GT(count(77), 500);
    EXPECT_EQ(pixel(0, 0), pane_background_colour);

    draw_pane(&pane);
    EXPECT_EQ(pane.redraw_state, pane_show_kept_picture);
    ASSERT_NE(pane.cached_view, nullptr);
    const std::vector<uint8_t> drawn = picture();
    // A plain memcmp works because pane and target have the same width here, so their rows line
    // up.
    EXPECT_EQ(0, std::memcmp(pane.cached_view->pixels, drawn.data(), drawn.size()));

    // The third paint copies the kept picture: a changed skin does not show.
    std::memset(model->shown_skin->pixels, 33, size_t(16) * 16);
    // Wiping the target first means that equality with the earlier picture proves the paint wrote
    // the pixels again.
    fill_target(9);
    draw_pane(&pane);
    EXPECT_EQ(picture(), drawn);
    EXPECT_EQ(pane.redraw_state, pane_show_kept_picture);

    // The next projection draws again.
    project_pane(&pane);
    draw_pane(&pane);
    EXPECT_GT(count(33), 500);
}

TEST_F(PaneTest, AKeptPictureOfAnotherSizeIsDrawnAnew) {
    project_pane(&pane);
    draw_pane(&pane);
    draw_pane(&pane);
    ASSERT_NE(pane.cached_view, nullptr);
    // Inclusive corners make this 100 by 80 pixels, while the kept picture is 128 by 96. No
    // projection follows, so the size difference alone has to send the pane back to drawing.
    pane.rect = {0, 0, 99, 79};
    std::memset(model->shown_skin->pixels, 33, size_t(16) * 16);
    draw_pane(&pane);
    EXPECT_EQ(pane.redraw_state, pane_draw_and_keep);
    EXPECT_GT(count(33), 100);
    // The draw before this one stepped back to pane_draw_and_keep, so a second one is needed
    // before the kept picture has the new size.
    draw_pane(&pane);
    EXPECT_EQ(pane.cached_view->width, 100);
    EXPECT_EQ(pane.cached_view->height, 80);
}

TEST_F(PaneTest, HiddenAndEmptyPanesDrawNothing) {
    project_pane(&pane);
    pane.hidden = 1;
    draw_pane(&pane);
    EXPECT_EQ(count(9), width * height);
    // A hidden pane does not use up its pending draw: the state stays where project_pane put it.
    EXPECT_EQ(pane.redraw_state, pane_draw);
    pane.hidden = 0;
    // No width, no height, and a left edge beyond the right one. Although corners are inclusive,
    // x1 == x2 counts as empty, not as one column.
    for (const Rect r : {Rect{10, 10, 10, 50}, Rect{10, 10, 50, 10}, Rect{30, 10, 20, 50}}) {
        pane.rect = r;
        draw_pane(&pane);
        EXPECT_EQ(count(9), width * height);
    }
}

TEST_F(PaneTest, DrawingStaysInsideThePaneAndLeavesTheClipAsItWas) {
    pane.rect = {20, 10, 60, 50};
    pane.view_distance = 8 * unit;  // near: the triangle reaches far beyond the pane
    project_pane(&pane);
    // A copy, taken before drawing, since draw_pane has to narrow the clip to the pane and then
    // put it back.
    const Rect clip_before = draw_context.clip;
    draw_pane(&pane);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= 20 && x <= 60 && y >= 10 && y <= 50;
            if (!inside) {
                ASSERT_EQ(pixel(x, y), 9) << x << "," << y;
            }
        }
    EXPECT_EQ(draw_context.clip.x1, clip_before.x1);
    EXPECT_EQ(draw_context.clip.y2, clip_before.y2);
    EXPECT_EQ(draw_context.clip_is_empty, 0);

    // A clip outside the pane: nothing at all.
    draw_context.clip_request = {80, 60, 120, 90};
    set_clip();
    fill_target(9);
    // The pane ends at x = 60 and the clip starts at x = 80, so they share no pixel. Projecting
    // again arms a fresh draw.
    project_pane(&pane);
    draw_pane(&pane);
    EXPECT_EQ(count(9), width * height);
    reset_clip();
}

TEST_F(PaneTest, TheSelectionRectangleIsFramedOnTop) {
    project_pane(&pane);
    pane.band_active = 1;
    // Both corners belong to the frame, and its inside at (20, 20) is left unpainted.
    pane.band = {5, 6, 40, 30};
    draw_pane(&pane);
    EXPECT_EQ(pixel(5, 6), pane_band_colour);
    EXPECT_EQ(pixel(40, 30), pane_band_colour);
    EXPECT_EQ(pixel(20, 6), pane_band_colour);
    EXPECT_NE(pixel(20, 20), pane_band_colour);
}

TEST_F(PaneTest, TheSwitchesChooseWhatIsDrawn) {
    pane.show_solid = 0;
    pane.show_wireframe = 1;
    project_pane(&pane);
    draw_pane(&pane);
    EXPECT_EQ(count(77), 0);
    EXPECT_GT(count(4), 50);  // nothing is in scope after loading: edges in colour 4
}

// A closed shell 60 units across the origin, a small one of 1 unit inside it
// and a vertex right at the centre, so that an eye at the origin has
// vertices behind it, beside it (at huge screen coordinates) and at it.
Model* load_shell_model() {
    MdlBuilder b;
    // Unpacking is packed * 0.5 - 64: 128 gives 0, 248 gives 60 and 8 gives -60.
    for (float& s : b.scale) s = 0.5f;
    for (float& o : b.scale_origin) o = -64.0f; // packed 128 is the origin
    b.skin_width = b.skin_height = 16;
    b.add_skin(77);
    constexpr int rings = 6, around = 8;
    BuilderFrame frame;
    frame.name = "shell";
    // Adds a vertex and its skin coordinates together, so that one index serves both lists, and
    // returns that index. Offsets of up to 120 around 128 stay within a byte.
    auto put = [&](double x, double y, double z, int32_t s, int32_t t) {
        frame.vertices.push_back({uint8_t(std::lround(128 + x)), uint8_t(std::lround(128 + y)),
                                  uint8_t(std::lround(128 + z)), 0});
        b.skin_vertices.push_back({0, s, t});
        return int32_t(frame.vertices.size() - 1);
    };
    for (double radius : {120.0, 2.0}) {
        const int32_t top = put(0, 0, radius, 8, 0);
        std::vector<int32_t> ring_start;
        // The poles are single vertices, so rings run from 1 to 5 and ring r is stored at
        // ring_start[r - 1].
        for (int r = 1; r < rings; ++r) {
            const double polar = std::numbers::pi * r / rings;
            ring_start.push_back(int32_t(frame.vertices.size()));
            for (int k = 0; k < around; ++k) {
                const double azimuth = 2 * std::numbers::pi * k / around;
                put(radius * std::sin(polar) * std::cos(azimuth), radius * std::sin(polar) * std::sin(azimuth),
                    radius * std::cos(polar), 2 * k, 3 * r);
            }
        }
        const int32_t bottom = put(0, 0, -radius, 8, 15);
        // The modulo joins the last column to the first: at(r, 8) is at(r, 0).
        auto at = [&](int r, int k) { return ring_start[size_t(r)] + (k % around); };
        // Each column gets two pole caps and four bands of two triangles, 80 triangles per shell.
        for (int k = 0; k < around; ++k) {
            b.triangles.push_back({1, top, at(0, k + 1), at(0, k)});
            b.triangles.push_back({1, bottom, at(rings - 2, k), at(rings - 2, k + 1)});
            for (int r = 0; r + 1 < rings - 1; ++r) {
                b.triangles.push_back({1, at(r, k), at(r, k + 1), at(r + 1, k)});
                b.triangles.push_back({1, at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
            }
        }
    }
    const int32_t centre = put(0, 0, 0, 8, 8);
    b.triangles.push_back({1, centre, 1, 2}); // from the centre out to the big shell
    b.add_frame(frame);
    b.add_frame(frame);
    const std::string bytes = b.bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("shell", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    // This does not stop the function, so a failed load returns null and the caller has to test
    // for it.
    EXPECT_NE(model, nullptr) << failure;
    return model;
}

// Every view kind, eye distance, lighting mode and overlay, drawn with the
// eye at the model's centre.
void draw_from_inside(Model* model) {
    select_object(model, 0);
    for (uint8_t kind : {view_kind_main, view_kind_side, view_kind_top, view_kind_back}) {
        PaneView near;
        pane_init(&near, 0, 0, width - 1, height - 1, kind, model);
        near.show_wireframe = near.show_vertex_markers = 1;
        for (int32_t distance : {0, 1, 65536, 16 * 65536}) {
            for (uint8_t mode = 0; mode < 3; ++mode)
                for (uint8_t translucent = 0; translucent < 2; ++translucent) {
                    near.view_distance = distance;
                    near.lighting_mode = mode;
                    near.translucent = translucent;
                    model->needs_transform = 1;
                    project_pane(&near);
                    draw_pane(&near);
                }
        }
        pane_release(&near);
    }
}

TEST_F(PaneTest, AnEyeInsideTheModelDrawsWithoutFault) {
    Model* shell = load_shell_model();
    ASSERT_NE(shell, nullptr);
    fill_target(0);
    draw_from_inside(shell);
    EXPECT_LT(count(0), width * height) << "the shell around the eye shows";
    destroy_model(shell);
}

// The same with a large real model, whose vertices lie where no hand-made
// shell puts them.
TEST_F(PaneTest, AnEyeInsideARealModelDrawsWithoutFault) {
    TARN_NEEDS_CORPUS();
    const char* failure = nullptr;
    Model* boss = load_mdl(corpus_path("boss.mdl").c_str(), &failure);
    ASSERT_NE(boss, nullptr) << failure;
    draw_from_inside(boss);
    destroy_model(boss);
}

} // namespace
