#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "base/sine_table.h"
#include "devices/video.h"
#include "files/settings.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/render_model.h"

namespace {

constexpr int32_t unit = 65536;

class ViewTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_mode = video_mode_number;
        video_mode_number = video_mode_640x480;
        reversepitch = 0;
        reversepanning = 0;
        defaultlighting = 2;
    }
    void TearDown() override {
        video_mode_number = saved_mode;
        reversepitch = 0;
        reversepanning = 0;
        for (PaneView& p : panes) pane_release(&p);
        destroy_model(model);
    }

    // A model of `vertices` vertices and a pane over (0, 0)-(639, 479).
    PaneView* make_pane(uint8_t kind, int32_t vertices = 3) {
        if (!model) {
            RenderModelShape shape;
            shape.vertex_count = vertices;
            model = make_render_model(shape);
        }
        panes.emplace_back();
        pane_init(&panes.back(), 0, 0, 639, 479, kind, model);
        return &panes.back();
    }

    // Puts a rotated vertex straight into the rotation buffer.
    void set_rotated(int32_t i, int32_t x, int32_t y, int32_t z) {
        model->blend_vertices[i].x = x;
        model->blend_vertices[i].y = y;
        model->blend_vertices[i].z = z;
        // Were the flag still set, project_pane would rotate shown_vertices over the values just
        // written.
        model->needs_transform = 0;
    }

    uint16_t saved_mode = 0;
    Model* model = nullptr;
    std::deque<PaneView> panes;
};

TEST_F(ViewTransformTest, SineTableStopsShortOfOne) {
    // A whole turn is 4096 angle steps but 1024 table entries, four steps to an entry. Entry 256
    // is therefore the quarter turn, where a true sine would be 65536.
    EXPECT_EQ(sine_table[256], 65535);
    EXPECT_EQ(sine_table[768], -65535);
    EXPECT_EQ(sine_of(0), 0);
    EXPECT_EQ(cosine_of(0), 65535);
    EXPECT_EQ(sine_of(-1024), -65535);
}

// cos 0 = 65535 and sin -1024 = -65535, and the floored product of the two
// is -65535: one below what a rounded product would give.
TEST_F(ViewTransformTest, MatrixAtTheInitialAngles) {
    build_view_matrix(0, model_initial_pitch, model_initial_yaw);
    // M2 and M6 differ by one because flooring is not symmetric: -65534.00002 goes down to -65535,
    // whereas -65534 is what 65534.00002 gives when it is floored first and negated after.
    const int32_t expected[9] = {0, 0, -65535, 0, -65535, 0, -65534, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(view_matrix[i], expected[i]) << "M" << i;
}

TEST_F(ViewTransformTest, OnlyTheLowTwelveBitsOfAnAngleCountAndNotTheTwoLowest) {
    // Each pair must give the same matrix. For example 4096 + 7 keeps 7 in its low twelve bits,
    // and 7 / 4 is table entry 1, the same as for 4; -4096 + 301 keeps 301, which falls into entry
    // 75 along with 300.
    const struct {
        int32_t roll, pitch, yaw;
    } pairs[][2] = {
        {{0, 4096 + 7, 0}, {0, 4, 0}},
        {{4096 + 7, 0, 0}, {4, 0, 0}},
        {{0, 0, -4096 + 301}, {0, 0, 300}},
        {{13, 1000, 2050}, {12, 1003, 2048}},
    };
    for (const auto& pair : pairs) {
        build_view_matrix(pair[0].roll, pair[0].pitch, pair[0].yaw);
        // view_matrix is global and the second build overwrites it, so the first result has to be
        // copied out.
        int32_t first[9];
        std::copy(view_matrix, view_matrix + 9, first);
        build_view_matrix(pair[1].roll, pair[1].pitch, pair[1].yaw);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(first[i], view_matrix[i]) << "M" << i;
    }
}

TEST_F(ViewTransformTest, RotationGivesLightingMapCoordinatesAndCopiesSkinWords) {
    build_view_matrix(0, model_initial_pitch, model_initial_yaw);
    // The model's front (+x) faces the main pane's eye at the initial angles.
    ModelVertex in[2] = {{unit, 2 * unit, 3 * unit, unit, 0, 0, 5, 6, 1},
                         {0, 0, 0, 0, 0, unit, 7, 8, 0}};
    ModelVertex out[2];
    // On the way out nx and ny stop being parts of a normal and become lighting map coordinates.
    // The shift by 9 rounds down, so a component of -65535 counts as -128.
    rotate_vertices(in, out, 2);
    EXPECT_EQ(out[0].x, -3 * 65535);  // z × M2; the other products are 0
    EXPECT_EQ(out[0].nx, 96);   // rotated normal (0, 0, -1): u = 128 - 32
    EXPECT_EQ(out[0].ny, 160);  // v = 128 + 32
    EXPECT_EQ(out[0].s, 5);
    EXPECT_EQ(out[0].t, 6);
    EXPECT_EQ(out[0].on_seam, 1);
    // Up (+z) turns into -x': u = (-65535 >> 9) - 32 + 128 = -32, clamped to 0.
    EXPECT_EQ(out[1].nx, 0);
    EXPECT_EQ(out[1].ny, 160);

    // In place gives the same.
    rotate_vertices(in, in, 2);
    // Comparing whole structures also covers the fields not tested one by one above. Rotating in
    // place must work because the next test depends on it.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(0, std::memcmp(&in[i], &out[i], sizeof(ModelVertex)));
}

TEST_F(ViewTransformTest, UnrotateUndoesRotateWithinRounding) {
    // Both angles are multiples of four, so no low bits are lost, and neither lies on an axis.
    build_view_matrix(0, 700, 1900);
    ModelVertex v = {5 * unit, -7 * unit, 11 * unit, 0, 0, 0, 0, 0, 0};
    rotate_vertices(&v, &v, 1);
    const FixedVector back = unrotate_point({v.x, v.y, v.z});
    // 64 is about a thousandth of a unit.
    EXPECT_NEAR(back.x, 5 * unit, 64);  // the table and the floored products are a little short of a rotation
    EXPECT_NEAR(back.y, -7 * unit, 64);
    EXPECT_NEAR(back.z, 11 * unit, 64);
}

TEST_F(ViewTransformTest, ProjectsEachViewKindAlongItsOwnAxes) {
    // Rotated (10, -20, 5) units, eye 100 units away, no pan; centre (319, 239).
    const struct {
        uint8_t kind;
        int32_t h, v, d; // in units
    } cases[] = {
        {view_kind_main, 20, 10, 5},
        {view_kind_side, 5, 10, -20},
        {view_kind_top, 20, -5, 10},
        {view_kind_back, -20, 10, -5},
    };
    for (const auto& c : cases) {
        PaneView* pane = make_pane(c.kind);
        pane->pan_x = pane->pan_y = 0;
        pane->view_distance = 100 * unit;
        set_rotated(0, 10 * unit, -20 * unit, 5 * unit);
        project_pane(pane);
        const ModelVertex& s = pane->screen_vertices[0];
        const int64_t d = int64_t(c.d + 100) * unit;
        EXPECT_EQ(s.z, d) << int(c.kind);
        EXPECT_EQ(s.x, int64_t(c.h) * unit * 1024 / d + 319) << int(c.kind);
        EXPECT_EQ(s.y, int64_t(c.v) * unit * 1024 / d + 239) << int(c.kind);
        EXPECT_EQ(pane->redraw_state, pane_draw);
    }
}

TEST_F(ViewTransformTest, PanAndDistanceOffsetTheViewCoordinates) {
    PaneView* pane = make_pane(view_kind_main);
    pane->pan_x = 3 * unit;
    pane->pan_y = -4 * unit;
    pane->view_distance = 64 * unit;
    set_rotated(0, 0, 0, 0);
    project_pane(pane);
    EXPECT_EQ(pane->screen_vertices[0].x, 319 + 3 * 1024 / 64);
    EXPECT_EQ(pane->screen_vertices[0].y, 239 - 4 * 1024 / 64);
    EXPECT_EQ(pane->screen_vertices[0].z, 64 * unit);
}

TEST_F(ViewTransformTest, AVertexAtOrBehindTheEyeIsNotDivided) {
    PaneView* pane = make_pane(view_kind_main);
    pane->view_distance = 50 * unit;
    set_rotated(0, 7 * unit, 7 * unit, -50 * unit);  // exactly at the eye
    set_rotated(1, 7 * unit, 7 * unit, -80 * unit);  // behind it
    set_rotated(2, 7 * unit, 7 * unit, -49 * unit);  // just in front
    project_pane(pane);
    EXPECT_EQ(pane->screen_vertices[0].z, 0);
    EXPECT_EQ(pane->screen_vertices[0].x, 0);
    EXPECT_EQ(pane->screen_vertices[0].y, 0);
    EXPECT_LT(pane->screen_vertices[1].z, 0);
    EXPECT_EQ(pane->screen_vertices[2].z, unit);
    EXPECT_EQ(pane->screen_vertices[2].x, 319 - 7 * 1024);
}

TEST_F(ViewTransformTest, UpInTheModelIsUpInTheMainPane) {
    PaneView* pane = make_pane(view_kind_main);
    model->shown_vertices[1].z = 10 * unit;  // vertex 0 at the origin
    project_pane(pane);
    EXPECT_EQ(+model->needs_transform, 0);
    const ModelVertex& origin = pane->screen_vertices[0];
    const ModelVertex& top = pane->screen_vertices[1];
    const double expected = 10.0 * 1024 * unit / origin.z;
    EXPECT_NEAR(origin.y - top.y, expected, 1.0);
    EXPECT_EQ(origin.x, top.x);
}

TEST_F(ViewTransformTest, UnprojectFindsTheRotatedPositionUnderTheMouse) {
    for (uint8_t kind : {view_kind_main, view_kind_side, view_kind_top, view_kind_back}) {
        PaneView* pane = make_pane(kind);
        pane->pan_x = 2 * unit;
        pane->pan_y = -3 * unit;
        pane->view_distance = 60 * unit;
        set_rotated(0, 4 * unit, -6 * unit, 9 * unit);
        project_pane(pane);
        const ModelVertex& s = pane->screen_vertices[0];
        const FixedVector back = unproject_point(pane, s.x, s.y, s.z);
        // One pixel covers D / 1024 units.
        const int32_t tolerance = int32_t(int64_t(s.z) / 1024) + 1;
        EXPECT_NEAR(back.x, 4 * unit, tolerance) << int(kind);
        EXPECT_NEAR(back.y, -6 * unit, tolerance) << int(kind);
        EXPECT_NEAR(back.z, 9 * unit, tolerance) << int(kind);
    }
}

TEST_F(ViewTransformTest, TallPixelsCompressTheVerticalScaleAndUnprojectUndoesIt) {
    video_mode_number = video_mode_320x200;
    PaneView* pane = make_pane(view_kind_main);
    pane->pan_x = pane->pan_y = 0;
    pane->view_distance = 1024 * unit;
    // x' = 72 units at depth 1024 units: 72 pixels before the squeeze, 59 after.
    set_rotated(0, 72 * unit, 0, 0);
    project_pane(pane);
    EXPECT_EQ(pane->screen_vertices[0].y, 239 + ((72 * 54613) >> 16));

    // A point 60 pixels below the centre maps back to the same V.
    set_rotated(0, 0, 0, 0);
    set_rotated(1, 72 * unit, 0, 0);
    project_pane(pane);
    const FixedVector at60 = unproject_point(pane, 319, 239 + 60, 1024 * unit);
    EXPECT_NEAR(at60.x, 72 * unit, 2 * unit);
    const ModelVertex& s = pane->screen_vertices[1];
    const FixedVector back = unproject_point(pane, s.x, s.y, s.z);
    EXPECT_NEAR(back.x, 72 * unit, 2 * unit);
}

TEST_F(ViewTransformTest, ANewPaneLooksFromFourRadiiAway) {
    PaneView* pane = make_pane(view_kind_side, 4);
    EXPECT_EQ(pane->pan_x, 0);
    EXPECT_EQ(pane->view_distance, 40 * unit);
    EXPECT_EQ(pane->pan_y, (40 * unit) >> 5);
    EXPECT_EQ(pane->show_solid, 1);
    EXPECT_EQ(pane->show_wireframe, 0);
    EXPECT_EQ(pane->show_vertex_markers, 0);
    EXPECT_EQ(pane->translucent, 0);
    EXPECT_EQ(pane->lighting_mode, 2);
    EXPECT_EQ(pane->redraw_state, pane_show_kept_picture);
    EXPECT_EQ(pane->cached_view, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pane->screen_vertices[i].z, 0);
    EXPECT_EQ(pane->triangle_order[0].triangle, 0);

    pane->pan_x = 99;
    pane->view_distance = 5;
    model->needs_transform = 0;
    const int32_t yaw = model->yaw;
    reset_view(pane);
    EXPECT_EQ(pane->pan_x, 0);
    EXPECT_EQ(pane->view_distance, 40 * unit);
    EXPECT_EQ(+model->needs_transform, 1);
    EXPECT_EQ(+model->yaw, yaw);
}

TEST_F(ViewTransformTest, TurningChangesPitchOnlyInTheMainAndBackPanes) {
    const struct {
        uint8_t kind;
        int32_t reverse;
        int32_t dx, dy;
        int32_t yaw_change, pitch_change;
    } cases[] = {
        {view_kind_main, 0, 0, -5, 0, 80},  // mouse up raises the pitch
        {view_kind_main, 1, 0, -5, 0, -80},
        {view_kind_main, 2, 0, -5, 0, 80}, // only bit 0 reverses
        {view_kind_main, 3, 0, -5, 0, -80},
        {view_kind_back, 0, 0, -5, 0, -80},
        {view_kind_side, 0, 3, -5, -48, 0},
        {view_kind_top, 1, -2, 9, 32, 0},
    };
    for (const auto& c : cases) {
        PaneView* pane = make_pane(c.kind);
        reversepitch = c.reverse;
        model->yaw = 2048;
        model->pitch = -1024;
        model->needs_transform = 0;
        view_drag(pane, c.dx, c.dy, drag_button_left);
        EXPECT_EQ(+model->yaw, 2048 + c.yaw_change) << int(c.kind);
        EXPECT_EQ(+model->pitch, -1024 + c.pitch_change) << int(c.kind);
        EXPECT_EQ(+model->needs_transform, 1);
    }
}

TEST_F(ViewTransformTest, PanningMovesOneUnitPerPixel) {
    PaneView* pane = make_pane(view_kind_main);
    pane->pan_x = pane->pan_y = 0;
    view_drag(pane, 3, -2, drag_button_right);
    EXPECT_EQ(pane->pan_x, -3 * unit);
    EXPECT_EQ(pane->pan_y, 2 * unit);
    reversepanning = 1;
    view_drag(pane, 3, -2, drag_button_right);
    EXPECT_EQ(pane->pan_x, 0);
    EXPECT_EQ(pane->pan_y, 0);
    // Only bit 0 reverses: 2 pans as 0 does.
    reversepanning = 2;
    view_drag(pane, 3, -2, drag_button_right);
    EXPECT_EQ(pane->pan_x, -3 * unit);
    EXPECT_EQ(pane->pan_y, 2 * unit);
}

TEST_F(ViewTransformTest, ZoomingInStopsAtSixteenUnits) {
    PaneView* pane = make_pane(view_kind_main);
    pane->view_distance = 40 * unit;
    view_drag(pane, 0, 2, drag_button_left | drag_button_right);
    EXPECT_EQ(pane->view_distance, 32 * unit);
    for (int i = 0; i < 10; ++i) view_drag(pane, 0, 3, drag_button_left | drag_button_right);
    EXPECT_EQ(pane->view_distance, nearest_view_distance);
    view_drag(pane, 0, -1, drag_button_left | drag_button_right);
    EXPECT_EQ(pane->view_distance, 20 * unit);
    // A long drag outwards stops at the end of the range instead of wrapping.
    for (int i = 0; i < 100; ++i) view_drag_zoom(pane, -100000);
    EXPECT_GT(pane->view_distance, 0);
}

TEST_F(ViewTransformTest, PanesOfAModelShareOneRotationPerChange) {
    PaneView* main_pane = make_pane(view_kind_main);
    PaneView* side = make_pane(view_kind_side);
    side->hidden = 1;
    static int repaints;
    repaints = 0;
    main_pane->repaint = side->repaint = [](PaneView*) { ++repaints; };
    PaneView* list[2] = {main_pane, side};

    model->shown_vertices[0].x = 5 * unit;
    project_model_panes(model, list, 2);
    EXPECT_EQ(+model->needs_transform, 0);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(side->redraw_state, pane_draw);  // hidden panes are projected too
    // Front-to-eye: the rotated x of model x = 5 units is z' of about -5.
    EXPECT_NEAR(+model->blend_vertices[0].z, -5 * unit, 16);

    // Nothing changed: nothing is projected.
    main_pane->redraw_state = side->redraw_state = pane_show_kept_picture;
    project_model_panes(model, list, 2);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(main_pane->redraw_state, pane_show_kept_picture);
}

// The panes of a large model are projected on the worker threads at the
// same time: the screen vertices, the drawing orders and the repaints (in
// the panes' order, each after all the projections) are those of projecting
// the panes one by one.
TEST_F(ViewTransformTest, PanesOfALargeModelProjectedTogetherAsInTurn) {
    RenderModelShape shape;
    shape.vertex_count = 2000;
    shape.triangles.clear();
    for (int32_t i = 0; i + 2 < shape.vertex_count; i += 3) shape.triangles.push_back({1, i, i + 1, (i * 7 + 2) % 2000});
    shape.bounding_radius = 40.0f;
    model = make_render_model(shape);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int32_t(seed >> 8) % (80 * unit) - 40 * unit;
    };
    for (int32_t i = 0; i < shape.vertex_count; ++i) {
        ModelVertex& v = model->shown_vertices[i];
        v.x = next();
        v.y = next();
        v.z = next();
    }
    const uint8_t kinds[4] = {view_kind_main, view_kind_side, view_kind_top, view_kind_back};
    const Rect rects[4] = {{0, 0, 317, 237}, {322, 0, 639, 237}, {0, 242, 317, 479}, {322, 242, 639, 479}};
    PaneView* together[4];
    PaneView* in_turn[4];
    for (int i = 0; i < 4; ++i) {
        for (PaneView** list : {together, in_turn}) {
            panes.emplace_back();
            pane_init(&panes.back(), rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, kinds[i], model);
            list[i] = &panes.back();
        }
        // A near view in one pane: vertices behind the eye too.
        if (i == 3) together[i]->view_distance = in_turn[i]->view_distance = 10 * unit;
    }
    static std::vector<PaneView*> repainted;
    repainted.clear();
    for (int i = 0; i < 4; ++i) together[i]->repaint = in_turn[i]->repaint = [](PaneView* p) { repainted.push_back(p); };

    for (int turn = 0; turn < 3; ++turn) {
        model->yaw += 300;
        model->pitch += 77;
        model->needs_transform = 1;
        repainted.clear();
        project_model_panes(model, together, 4);
        EXPECT_EQ(repainted, std::vector<PaneView*>(together, together + 4));
        for (PaneView* p : in_turn) {
            model->needs_transform = 1;
            project_pane(p);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(std::memcmp(together[i]->screen_vertices, in_turn[i]->screen_vertices,
                                  sizeof(ModelVertex) * size_t(shape.vertex_count)),
                      0)
                << "pane " << i << ", turn " << turn;
            EXPECT_EQ(std::memcmp(together[i]->triangle_order, in_turn[i]->triangle_order,
                                  sizeof(TriangleOrderEntry) * shape.triangles.size()),
                      0)
                << "pane " << i << ", turn " << turn;
            EXPECT_EQ(together[i]->redraw_state, pane_draw);
        }
    }
}

} // namespace
