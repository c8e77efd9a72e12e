// The 3D panes on headless screens: what a pane shows against the
// renderer's own picture, turning, hovering and selecting vertices, the
// rubber band, dragging vertices, paint strokes and their stroke rules,
// colour picking, flood fill, the wheel, the tool strip and its buttons,
// Record GIF, and which gestures count as edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "editor/desktop.h"
#include "editor/pane.h"
#include "editor/pick_texel.h"
#include "editor/quad_view.h"
#include "graphics/draw.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/palette_bar.h"
#include "gui/pictures.h"
#include "model/model_operations.h"
#include "render/animation.h"
#include "render/rasterizer.h"
#include "render/recording.h"
#include "support/gif_reader.h"
#include "support/pane_screen.h"

namespace {

class PaneTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }

    // The board written as an MDL file and loaded as the program loads it.
    std::string board_file(int frames = 1) {
        const std::string path = files_.file("board.mdl");
        write_file(path, board_model(frames).bytes());
        return path;
    }

    PaneSettings settings_;
    ScratchDir files_;
};

std::string at(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
std::string move_to(int32_t x, int32_t y) { return "move " + at(x, y) + "\n"; }
std::string drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* button = "left") {
    return "drag " + at(x1, y1) + " " + at(x2, y2) + " " + button + "\n";
}

// A point of a pane well away from the model, where a press finds no
// surface.
std::array<int32_t, 2> beside(const PaneScreen& screen, int32_t which = quad_top_left) {
    const Rect& c = screen.client(which);
    return {c.x1 + 20, c.y2 - 12};
}

// A screen point inside a square of the board, a fraction (in tenths) of
// the way from its corner a to the opposite corner b across and down.
std::array<int32_t, 2> inside(const PaneScreen& screen, int32_t a, int32_t b, int32_t across, int32_t down,
                              int32_t which = quad_top_left) {
    const auto p = screen.at(a, which), q = screen.at(b, which);
    return {p[0] + (q[0] - p[0]) * across / 10, p[1] + (q[1] - p[1]) * down / 10};
}
// Square A runs from vertex 0 to vertex 4, B from 1 to 5, C from 6 to 9;
// each square's first triangle lies above its diagonal.
std::array<int32_t, 2> in_a_first(const PaneScreen& s) { return inside(s, 0, 4, 7, 3); }
std::array<int32_t, 2> in_a_second(const PaneScreen& s) { return inside(s, 0, 4, 2, 7); }
std::array<int32_t, 2> in_a_block(const PaneScreen& s) { return inside(s, 0, 4, 3, 3); } // s 9 or so, t 5
std::array<int32_t, 2> in_b(const PaneScreen& s) { return inside(s, 1, 5, 6, 4); }
std::array<int32_t, 2> in_c(const PaneScreen& s) { return inside(s, 6, 9, 5, 5); }

std::vector<uint8_t> skin_of(const Model* model) {
    const Image* skin = model->shown_skin;
    return std::vector<uint8_t>(skin->pixels, skin->pixels + size_t(skin->width) * skin->height);
}

// The texel under a screen point, as the pane picks it, kept within the skin.
PickedTexel texel_at(const PaneScreen& screen, const std::array<int32_t, 2>& p, int32_t which = quad_top_left) {
    PickedTexel picked{-1, -1, -1};
    EXPECT_TRUE(pick_texel(&screen.pane(which)->view, p[0], p[1], &picked)) << p[0] << ", " << p[1];
    const Image* skin = screen.model()->shown_skin;
    picked.s = picked.s < 0 ? 0 : picked.s >= skin->width ? skin->width - 1 : picked.s;
    picked.t = picked.t < 0 ? 0 : picked.t >= skin->height ? skin->height - 1 : picked.t;
    return picked;
}

// The vertices whose flags have the bit, in order.
std::vector<int32_t> flagged(const Model* model, uint8_t bit) {
    std::vector<int32_t> out;
    for (int32_t v = 0; v < model->header.num_verts; ++v)
        if (model->vertex_flags[v] & bit) out.push_back(v);
    return out;
}

// Vertex markers on in the top-left pane, and the whole board's first
// object (squares A and B) chosen, as a click in the tree would.
void edit_vertices(PaneScreen& screen, int32_t object = 1) {
    screen.pane()->view.show_vertex_markers = 1;
    select_object(screen.model(), object);
    screen.session().passes(1);
}

TEST_F(PaneTest, EveryNewPaneShowsWhatTheRendererDraws) {
    std::vector<std::string> models = {board_file()};
    if (corpus_present()) {
        models.push_back(corpus_path("boss.mdl"));
        models.push_back(corpus_path("player.mdl"));
    }
    for (const std::string& path : models) {
        SCOPED_TRACE(path);
        PaneScreen screen(load_model_file(path));
        for (int32_t which = 0; which < quad_pane_count; ++which) {
            SCOPED_TRACE(which);
            const Rect& c = screen.client(which);
            RenderChoices choices;
            choices.view_kind = screen.pane(which)->view.view_kind;
            const auto expected =
                renderer_picture(path, c.x2 - c.x1 + 1, c.y2 - c.y1 + 1, choices, pane_corner_tab_size);
            const auto shown = screen.pixels(which);
            EXPECT_EQ(differing(shown, expected), 0);
            // (The board is seen edge on from the side and from above, and
            // from the back not at all.)
            int drawn = 0;
            for (uint8_t p : shown) drawn += p != 0 && p != 255;
            if (which == quad_top_left || path != models.front()) {
                EXPECT_GT(drawn, 500) << "the model shows";
            }
        }
    }
}

// A left drag of (dx, dy) from beside the model turns it by 16 angle units a
// pixel: the yaw falls with dx; in the main pane the pitch falls with dy
// (the mouse moving up raises it), in the side pane it stays.
TEST_F(PaneTest, ALeftDragTurnsTheModelByTheDragRule) {
    const std::string path = board_file();
    const struct {
        int32_t which, dx, dy, yaw, pitch;
    } cases[] = {
        {quad_top_left, 5, 3, 2048 - 80, -1024 - 48},
        {quad_top_left, -7, -2, 2048 + 112, -1024 + 32},
        {quad_top_right, 4, 9, 2048 - 64, -1024},
        {quad_bottom_right, 0, 6, 2048, -1024 + 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        PaneScreen screen(load_model_file(path));
        const auto from = beside(screen, c.which);
        screen.play(drag(from[0], from[1], from[0] + c.dx, from[1] + c.dy));
        EXPECT_EQ(screen.model()->yaw, c.yaw);
        EXPECT_EQ(screen.model()->pitch, c.pitch);
        EXPECT_EQ(screen.model()->changed, 0);
        for (int32_t which = 0; which < quad_pane_count; ++which) {
            const Rect& r = screen.client(which);
            RenderChoices choices;
            choices.view_kind = screen.pane(which)->view.view_kind;
            choices.angles = true;
            choices.yaw = c.yaw;
            choices.pitch = c.pitch;
            EXPECT_EQ(differing(screen.pixels(which),
                                renderer_picture(path, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, choices, pane_corner_tab_size)),
                      0)
                << which;
        }
        if (c.which == quad_top_left && std::getenv("TARN_SHOTS")) screen.session().save("/tmp/h8/turned.bmp");
    }
}

// Right after loading no vertex is in scope, so none lights up under the
// pointer; once "Objects" is chosen the one under the pointer does, and
// leaving the pane puts it out again.
TEST_F(PaneTest, VerticesLightUpUnderThePointerOnlyOnceAnObjectIsChosen) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    screen.pane()->view.show_vertex_markers = 1;
    const auto v2 = screen.at(2);
    screen.play(move_to(v2[0], v2[1]));
    EXPECT_EQ(model->hovered_vertex, -1);

    select_object(model, 0);
    screen.play(move_to(v2[0] - 30, v2[1]) + move_to(v2[0], v2[1]));
    EXPECT_EQ(model->hovered_vertex, 2);
    EXPECT_EQ(flagged(model, vertex_flag_highlighted), std::vector<int32_t>{2});
    // The box grows with nearness: a pixel off still finds it.
    screen.play(move_to(v2[0] + 1, v2[1] - 1));
    EXPECT_EQ(model->hovered_vertex, 2);
    screen.play(move_to(v2[0] + 6, v2[1]));
    EXPECT_EQ(model->hovered_vertex, -1);
    EXPECT_TRUE(flagged(model, vertex_flag_highlighted).empty());

    // Only the vertices of the chosen object get markers; the hovered one is
    // drawn in the highlight colour.
    edit_vertices(screen);
    screen.play(move_to(v2[0], v2[1]) + "pass 1\n");
    EXPECT_EQ(screen.session().pixel(v2[0], v2[1]), marker_colour(vertex_flag_highlighted));
    const auto v0 = screen.at(0);
    EXPECT_EQ(screen.session().pixel(v0[0], v0[1]), marker_colour(0));
    const auto v6 = screen.at(6);
    EXPECT_NE(screen.session().pixel(v6[0], v6[1]), marker_colour(0)) << "object 2 has no markers";

    const Rect& c = screen.client(quad_top_right);
    screen.play(move_to(c.x1 + 40, c.y1 + 40));
    EXPECT_EQ(model->hovered_vertex, -1);
    EXPECT_TRUE(flagged(model, vertex_flag_highlighted).empty());
}

// A left click selects the vertex under the pointer alone; with Shift or
// Ctrl it flips that vertex and keeps the rest; on empty space it clears
// the selection unless Shift or Ctrl is held.
TEST_F(PaneTest, ClicksSelectVerticesWithAndWithoutShiftOrCtrl) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    edit_vertices(screen);
    const auto skin = skin_of(model);
    const auto off = beside(screen);
    const struct {
        const char* keys; // shift or ctrl, or none
        int32_t vertex;   // -1: beside the board
        std::vector<int32_t> selected;
    } steps[] = {
        {"", 0, {0}},           {"", 2, {2}},          {"shift", 0, {0, 2}}, {"ctrl", 5, {0, 2, 5}},
        {"ctrl", 2, {0, 5}},    {"shift", -1, {0, 5}}, {"ctrl", -1, {0, 5}}, {"", -1, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.keys) + " " + std::to_string(step.vertex));
        const auto p = step.vertex < 0 ? off : screen.at(step.vertex);
        std::string script = move_to(p[0] + 3, p[1] + 3) + move_to(p[0], p[1]);
        if (*step.keys) script += std::string(step.keys) + " on\n";
        script += "down left\nup left\n";
        if (*step.keys) script += std::string(step.keys) + " off\n";
        screen.play(script + "pass 1\n");
        EXPECT_EQ(flagged(model, vertex_flag_selected), step.selected);
    }
    EXPECT_EQ(model->changed, 0) << "selecting is not an edit";
    EXPECT_EQ(skin_of(model), skin) << "no click painted";
    const auto v0 = screen.at(0);
    screen.play(move_to(v0[0], v0[1]) + "down left\nup left\npass 1\n");
    EXPECT_EQ(screen.session().pixel(v0[0], v0[1]), marker_colour(vertex_flag_selected | vertex_flag_highlighted));
}

// A Shift drag frames a band (drawn in colour 252 while it lasts) whose
// vertices light up, and on release join the selection.
TEST_F(PaneTest, TheRubberBandAddsItsVerticesToTheSelection) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    edit_vertices(screen);
    const auto v0 = screen.at(0), v2 = screen.at(2), v5 = screen.at(5);
    screen.play(move_to(v0[0], v0[1]) + "down left\nup left\n");
    ASSERT_EQ(flagged(model, vertex_flag_selected), std::vector<int32_t>{0});
    const auto skin = skin_of(model);

    const int32_t x1 = v2[0] + 12, y1 = v2[1] - 10, x2 = v5[0] - 6, y2 = v5[1] + 8;
    screen.play("shift on\n" + move_to(x1, y1) + "down left\n" + move_to(x2, y2) + "pass 1\n");
    EXPECT_TRUE(screen.pane()->view.band_active);
    EXPECT_EQ(flagged(model, vertex_flag_highlighted), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(flagged(model, vertex_flag_selected), std::vector<int32_t>{0});
    EXPECT_EQ(screen.session().pixel(x1, y1), pane_band_colour);
    EXPECT_EQ(screen.session().pixel(x2, (y1 + y2) / 2), pane_band_colour);

    screen.play("up left\nshift off\npass 1\n");
    EXPECT_FALSE(screen.pane()->view.band_active);
    EXPECT_EQ(flagged(model, vertex_flag_selected), (std::vector<int32_t>{0, 2, 5}));
    EXPECT_TRUE(flagged(model, vertex_flag_highlighted).empty());
    EXPECT_EQ(skin_of(model), skin) << "a band paints nothing";
    EXPECT_EQ(model->changed, 0);
    EXPECT_NE(screen.session().pixel(x1, y1), pane_band_colour) << "the band is gone";
}

// Dragging a lit vertex moves it under the pointer, and the selected
// vertices with it by the same amount.
TEST_F(PaneTest, DraggingAVertexMovesItAndTheSelection) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    edit_vertices(screen);
    const auto v0 = screen.at(0), v2 = screen.at(2), v4 = screen.at(4);
    screen.play(move_to(v0[0] + 4, v0[1]) + drag(v0[0], v0[1], v0[0] + 12, v0[1] + 7) + "pass 1\n");
    EXPECT_EQ(model->changed, 1);
    auto now = screen.at(0);
    EXPECT_NEAR(now[0], v0[0] + 12, 1);
    EXPECT_NEAR(now[1], v0[1] + 7, 1);
    EXPECT_EQ(screen.at(2), v2);
    EXPECT_EQ(screen.at(4), v4);

    // v2 selected: it follows v0.
    screen.play(move_to(v2[0], v2[1]) + "down left\nup left\n");
    const auto v0_now = screen.at(0);
    screen.play(move_to(v0_now[0] + 4, v0_now[1]) + drag(v0_now[0], v0_now[1], v0_now[0], v0_now[1] - 9) +
                "pass 1\n");
    EXPECT_NEAR(screen.at(0)[1], v0_now[1] - 9, 1);
    // (The pointer's place is a whole pixel, the vertex's place was not: the
    // move may carry a part of a pixel sideways.)
    EXPECT_NEAR(screen.at(2)[1], v2[1] - 9, 1);
    EXPECT_NEAR(screen.at(2)[0], v2[0], 1);
    EXPECT_EQ(screen.at(4), v4);
}

// In a pane showing the wireframe only, a drag on the model turns it.
TEST_F(PaneTest, ADragOnAWireframeOnlyPaneTurnsTheView) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    const auto skin = skin_of(model);
    Pane* pane = screen.pane();
    pane->view.show_solid = 0;
    pane->view.show_wireframe = 1;
    model->needs_transform = 1;
    const auto p = in_a_block(screen);
    screen.play(drag(p[0], p[1], p[0] + 10, p[1]));
    EXPECT_EQ(model->yaw, 2048 - 160);
    EXPECT_EQ(skin_of(model), skin);
    EXPECT_FALSE(pane->painting);

    // With the solid surface shown the same drag paints instead.
    pane->view.show_solid = 1;
    model->needs_transform = 1;
    screen.session().passes(1);
    const auto q = in_a_block(screen);
    screen.play(drag(q[0], q[1], q[0] + 10, q[1]));
    EXPECT_EQ(model->yaw, 2048 - 160);
    EXPECT_NE(skin_of(model), skin);
}

// A stroke joins its texels with a line while it stays on one half of the
// skin over the same or neighbouring triangles; moving onto the other half
// (the model's back) or jumping to a triangle that is no neighbour starts
// a new stroke at the texel instead of drawing across the skin.
TEST_F(PaneTest, StrokesJoinTexelsOnlyOnOneHalfOverNeighbouringTriangles) {
    const std::string path = board_file();
    const struct {
        const char* name;
        std::array<int32_t, 2> (*from)(const PaneScreen&);
        std::array<int32_t, 2> (*to)(const PaneScreen&);
        bool joined;
    } cases[] = {
        {"across the diagonal of A", in_a_first, in_a_second, true},
        {"within one triangle", in_a_second, in_a_block, true},
        {"from the front onto the back", in_a_first, in_b, false},
        {"onto a triangle that is no neighbour", in_a_second, in_c, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaneScreen screen(load_model_file(path));
        set_current_colour(100);
        Model* model = screen.model();
        const auto from = c.from(screen), to = c.to(screen);
        const uint8_t shown_before = screen.session().pixel(to[0], to[1]);
        const PickedTexel a = texel_at(screen, from), b = texel_at(screen, to);
        if (c.joined) {
            ASSERT_GT(std::abs(a.s - b.s) + std::abs(a.t - b.t), 2) << "the test needs a line of some length";
        }
        Image* expected = image_alloc(board::skin_width, board::skin_height);
        std::memcpy(expected->pixels, model->shown_skin->pixels, image_bytes(expected) - 4);
        const DrawContext saved = draw_context;
        select_image_target(expected);
        draw_line(c.joined ? a.s : b.s, c.joined ? a.t : b.t, b.s, b.t, 100);
        fill_rect(a.s, a.t, a.s, a.t, 100);
        draw_context = saved;

        screen.play(move_to(from[0], from[1]) + "down left\n" + move_to(to[0], to[1]));
        EXPECT_EQ(pointer_shape, &pointer_shape_brush);
        screen.play("up left\n");
        EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
        EXPECT_EQ(skin_of(model), std::vector<uint8_t>(expected->pixels, expected->pixels + image_bytes(expected) - 4));
        EXPECT_EQ(model->changed, 1);
        mem_free(expected);
        screen.session().passes(1);
        // The pane shows the painted skin at once.
        EXPECT_NE(screen.session().pixel(to[0], to[1]), shown_before);
    }
}

// A left press on the model holds its first texel for 120 ms or until the
// pointer moves; a right press within that time makes the gesture the
// both-button zoom, and nothing is painted (no edit, no " *").
TEST_F(PaneTest, ALeftPressOnTheModelWaitsForTheZoomBeforeItPaints) {
    const struct {
        const char* what;
        const char* gesture; // after the pointer is on the block; "nudge": 9 pixels down
        bool painted;
        bool zoomed;
    } cases[] = {
        {"held still past the hold time", "down left\nwait 126\n", true, false},
        {"moved at once", "down left\nnudge\n", true, false},
        {"a quick click", "click\nwait 7\n", true, false},
        {"the right button 50 ms after the left", "down left\nwait 49\ndown right\nnudge\nwait 200\n", false, true},
        {"the right button first", "down right\nwait 49\ndown left\nnudge\nwait 200\n", false, true},
        {"still held, within the hold time", "down left\nwait 98\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaneScreen screen(load_model_file(board_file()));
        set_current_colour(100);
        Model* model = screen.model();
        const auto skin = skin_of(model);
        const fixed16 distance = screen.pane()->view.view_distance;
        const auto p = in_a_block(screen);
        std::string gesture = c.gesture;
        if (const size_t where = gesture.find("nudge"); where != std::string::npos)
            gesture.replace(where, 5, "move " + at(p[0], p[1] + 9));
        screen.play(move_to(p[0], p[1]) + gesture);
        EXPECT_EQ(skin_of(model) != skin, c.painted);
        EXPECT_EQ(model->changed, c.painted ? 1 : 0);
        EXPECT_EQ(screen.pane()->view.view_distance != distance, c.zoomed);
        screen.play("up left\nup right\nwait 7\n");
        EXPECT_EQ(model->changed, c.painted || std::string(c.what).find("within") != std::string::npos ? 1 : 0)
            << "a press let go within the hold time is a click and paints";
    }
}

// With Alt held a stroke picks the colour under the pointer into the
// palette bar instead of painting, under the dropper; letting Alt go goes
// back to painting under the brush.
TEST_F(PaneTest, AltPicksColoursIntoThePaletteBar) {
    PaneScreen screen(load_model_file(board_file()), PaneScreen::default_area, true);
    Model* model = screen.model();
    set_current_colour(100);
    const auto skin = skin_of(model);
    const auto block = in_a_block(screen), right = in_b(screen), left = in_a_second(screen);
    screen.play("alt on\n" + move_to(block[0], block[1]) + "down left\nwait 126\n");
    EXPECT_EQ(current_colour, board::block_colour);
    EXPECT_EQ(pointer_shape, &pointer_shape_dropper);
    screen.play(move_to(right[0], right[1]));
    EXPECT_EQ(current_colour, board::right_colour);
    ASSERT_NE(palette_bar, nullptr);
    EXPECT_EQ(palette_bar->current, board::right_colour);
    EXPECT_EQ(skin_of(model), skin);
    EXPECT_EQ(model->changed, 0);

    screen.play("alt off\n" + move_to(left[0], left[1]));
    EXPECT_EQ(pointer_shape, &pointer_shape_brush);
    const PickedTexel t = texel_at(screen, left);
    EXPECT_EQ(model->shown_skin->pixels[t.t * board::skin_width + t.s], board::right_colour);
    screen.play("up left\n");
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    EXPECT_EQ(model->changed, 1);
}

// A right click on the model floods the skin region under the pointer with
// the current colour; beside the model it does nothing.
TEST_F(PaneTest, ARightClickFloodsTheTouchedRegionAndNothingBesideTheModel) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    set_current_colour(100);
    const auto skin = skin_of(model);
    const auto off = beside(screen);
    screen.play(move_to(off[0], off[1]) + "down right\nup right\npass 1\n");
    EXPECT_EQ(skin_of(model), skin);
    EXPECT_EQ(model->changed, 0);

    for (const auto& p : {in_a_block(screen), in_b(screen)}) {
        const PickedTexel t = texel_at(screen, p);
        Image* expected = image_alloc(board::skin_width, board::skin_height);
        std::memcpy(expected->pixels, model->shown_skin->pixels, image_bytes(expected) - 4);
        flood_fill(expected, t.s, t.t, 100);
        screen.play(move_to(p[0], p[1]) + "down right\nup right\npass 1\n");
        EXPECT_EQ(skin_of(model), std::vector<uint8_t>(expected->pixels, expected->pixels + image_bytes(expected) - 4));
        EXPECT_EQ(model->changed, 1);
        mem_free(expected);
    }
    EXPECT_EQ(model->yaw, 2048) << "a click turns nothing";
}

// The wheel zooms by the zoom drag's step, four units a notch, turning away
// from the user bringing the eye nearer, never nearer than 16 units.
TEST_F(PaneTest, TheWheelZoomsByATenthOfTheDistanceAndStopsWhereTheZoomStops) {
    PaneScreen screen(load_model_file(board_file()));
    Pane* pane = screen.pane();
    const fixed16 start = pane->view.view_distance;
    ASSERT_EQ(start, 320 * fixed_one);
    const auto p = beside(screen);
    const struct {
        int32_t notches;
        fixed16 distance;
    } steps[] = {// a tenth of the distance a notch: 320 x 0.9^3 = 233.28, then x 1.1^2 = 282.27
                 {-3, 15288239}, {2, 18498768}, {-1000, 16 * fixed_one},
                 // 16 x 1.1^5 = 25.77
                 {5, 1688739}};
    for (const auto& step : steps) {
        screen.play(move_to(p[0], p[1]) + "wheel " + std::to_string(step.notches) + "\npass 1\n");
        EXPECT_EQ(pane->view.view_distance, step.distance) << step.notches;
    }
    EXPECT_EQ(screen.pane(quad_top_right)->view.view_distance, start) << "only the pane under the pointer";
    EXPECT_EQ(screen.model()->changed, 0);
    // The pane shows the nearer view.
    const Rect& c = screen.client();
    EXPECT_NE(differing(screen.pixels(), renderer_picture(files_.file("board.mdl"), c.x2 - c.x1 + 1,
                                                           c.y2 - c.y1 + 1, {}, pane_corner_tab_size)),
              0);
}

// The centre of a strip button on the screen.
std::array<int32_t, 2> button_at(const PaneScreen& screen, int32_t which_button, int32_t which = quad_top_left) {
    const Rect& r = pane_strip_button(screen.pane(which), which_button)->outer;
    return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// Touching the corner tab slides the strip in over the top of the pane; it
// stays while the pointer is on it and slides away 1.5 s after the pointer
// left it, leaving the pane as it was.
TEST_F(PaneTest, TheStripSlidesInAtTheCornerTabAndAwayOneAndAHalfSecondsLater) {
    PaneScreen screen(load_model_file(board_file()));
    const Rect c = screen.client();
    const GuiObject* strip = screen.pane()->strip;
    auto at_rect = [](const Rect& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return r.x1 == x1 && r.y1 == y1 && r.x2 == x2 && r.y2 == y2;
    };
    EXPECT_TRUE(at_rect(strip->outer, c.x1, c.y1 - 20, c.x2, c.y1 - 1));
    const auto before = screen.pixels(quad_top_left, true);

    screen.play(move_to(c.x1 + 100, c.y1 + 60) + move_to(c.x1 + 3, c.y1 + 3));
    EXPECT_TRUE(at_rect(strip->outer, c.x1, c.y1 - 1, c.x2, c.y1 + 18));
    EXPECT_NE(screen.pixels(quad_top_left, true), before);
    const auto button = button_at(screen, pane_button_reset_view);
    EXPECT_GT(button[1], c.y1);
    EXPECT_LT(button[1], c.y1 + 18);

    // Resting on it keeps it.
    screen.play(move_to(button[0], button[1]) + "wait 3000\n");
    EXPECT_TRUE(at_rect(strip->outer, c.x1, c.y1 - 1, c.x2, c.y1 + 18));

    screen.play(move_to(c.x1 + 100, c.y1 + 60) + "wait 1450\n");
    EXPECT_TRUE(at_rect(strip->outer, c.x1, c.y1 - 1, c.x2, c.y1 + 18));
    screen.play("wait 100\n");
    EXPECT_TRUE(at_rect(strip->outer, c.x1, c.y1 - 20, c.x2, c.y1 - 1));
    EXPECT_EQ(screen.pixels(quad_top_left, true), before);
}

// Each strip button sets its pane's switches and the pane shows the model
// so at the next pass (below the strip, which still shows).
TEST_F(PaneTest, TheStripButtonsSetTheDisplaySwitches) {
    const std::string path = board_file();
    PaneScreen screen(load_model_file(path));
    Pane* pane = screen.pane();
    const Rect c = screen.client();
    const int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
    // The rows of a pane picture below the strip.
    auto below_strip = [w](std::vector<uint8_t> picture) {
        picture.erase(picture.begin(), picture.begin() + size_t(w) * pane_strip_height);
        return picture;
    };
    const struct {
        int32_t button;
        uint8_t markers, wireframe, solid, translucent, lighting;
    } steps[] = {
        {pane_button_wireframe_only, 0, 1, 0, 0, 2},   {pane_button_overlay_wireframe, 0, 1, 1, 0, 2},
        {pane_button_toggle_translucency, 0, 1, 1, 1, 2}, {pane_button_no_wireframe, 0, 0, 1, 1, 2},
        {pane_button_disco_lighting, 0, 0, 1, 1, 1},   {pane_button_toggle_translucency, 0, 0, 1, 0, 1},
        {pane_button_no_lighting, 0, 0, 1, 0, 0},      {pane_button_toggle_vertices, 1, 0, 1, 0, 0},
        {pane_button_specular_lighting, 1, 0, 1, 0, 2}, {pane_button_toggle_vertices, 0, 0, 1, 0, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        screen.play(move_to(c.x1 + 3, c.y1 + 3));
        const auto b = button_at(screen, step.button);
        screen.play(move_to(b[0], b[1]) + "down left\nup left\npass 1\n");
        EXPECT_EQ(pane->view.show_vertex_markers, step.markers);
        EXPECT_EQ(pane->view.show_wireframe, step.wireframe);
        EXPECT_EQ(pane->view.show_solid, step.solid);
        EXPECT_EQ(pane->view.translucent, step.translucent);
        EXPECT_EQ(pane->view.lighting_mode, step.lighting);
        RenderChoices choices;
        choices.markers = step.markers;
        choices.wireframe = step.wireframe;
        choices.solid = step.solid;
        choices.translucent = step.translucent;
        choices.lighting = step.lighting;
        EXPECT_EQ(below_strip(screen.pixels()), below_strip(renderer_picture(path, w, h, choices)));
    }
    EXPECT_EQ(screen.pane(quad_top_right)->view.lighting_mode, 2) << "the other panes keep theirs";

    // Reset view after a pan and a zoom.
    const auto off = beside(screen);
    screen.play(drag(off[0], off[1], off[0] + 9, off[1] - 4, "right") + move_to(off[0], off[1]) + "wheel -5\n");
    EXPECT_EQ(pane->view.pan_x, -9 * fixed_one);
    screen.play(move_to(c.x1 + 3, c.y1 + 3));
    const auto b = button_at(screen, pane_button_reset_view);
    screen.play(move_to(b[0], b[1]) + "down left\nup left\npass 1\n");
    EXPECT_EQ(pane->view.pan_x, 0);
    EXPECT_EQ(pane->view.pan_y, 10 * fixed_one);
    EXPECT_EQ(pane->view.view_distance, 320 * fixed_one);
    EXPECT_EQ(screen.model()->changed, 0) << "views and switches are no edits";
}

// "Record GIF" writes anim.gif: one frame per frame of the current
// animation, each as the pane draws that frame, a tenth of a second each,
// looping; smoothing and the timer are as before afterwards.
TEST_F(PaneTest, RecordGifWritesEveryFrameOfTheAnimationAsThePaneDrawsIt) {
    const std::string path = board_file(4);
    PaneScreen screen(load_model_file(path));
    ASSERT_EQ(screen.model()->animation_count, 1);
    ASSERT_EQ(screen.model()->animations[0].frame_count, 4);
    const Rect c = screen.client();
    const int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
    screen.play(move_to(c.x1 + 3, c.y1 + 3));
    const auto b = button_at(screen, pane_button_record_gif);
    screen.play(move_to(b[0], b[1]) + "down left\nup left\npass 2\n");
    EXPECT_EQ(frame_smoothing, 1);
    EXPECT_TRUE(timer_installed);
    const GifRead gif = read_gif_with_giflib(recording_name);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, w);
    EXPECT_EQ(gif.height, h);
    EXPECT_EQ(gif.loop_count, 0);
    ASSERT_EQ(gif.frames.size(), 4u);
    for (int32_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(gif.frames[size_t(f)].delay, recording_frame_delay);
        RenderChoices choices;
        choices.frame = f;
        EXPECT_EQ(differing(gif.frames[size_t(f)].pixels, renderer_picture(path, w, h, choices)), 0);
    }
    EXPECT_EQ(screen.model()->changed, 0);
}

// What the model window's picture drop rule does, as far as a pane sees it:
// it accepts a dragged picture, notes the receiver and, when the drag
// leaves or drops, puts the model's own skin back.
GuiObject* drop_receiver = nullptr;
Model* drop_model = nullptr;
std::vector<int32_t> drop_messages;
void test_drop_rule(GuiObject* receiver, int32_t message) {
    if (message == msg_pointer_moved) return;
    drop_messages.push_back(message);
    if (message == msg_drag_enter && drag_state.kind == drag_kind_picture) {
        drag_accept(receiver);
        drop_receiver = receiver;
    } else if (message == msg_drag_leave || message == msg_drop) {
        drag_release_target(receiver);
        select_skin(drop_model, drop_model->current_skin);
    }
}

// While a dragged picture hovers over the window's panes, the model shows
// it as its skin except for 128 ms of every 512 (clock_ms & 180h is 0).
TEST_F(PaneTest, ADraggedPictureBlinksAsTheSkinWhileThePaneTakesIt) {
    PaneScreen screen(load_model_file(board_file()));
    Model* model = screen.model();
    Image* own = model->shown_skin;
    drop_model = model;
    drop_receiver = nullptr;
    drop_messages.clear();
    quad_view_set_drop_hooks(screen.view(), test_drop_rule, &drop_receiver);
    Image* picture = image_alloc(board::skin_width, board::skin_height);
    std::memset(picture->pixels, 90, size_t(board::skin_width) * board::skin_height);
    ASSERT_TRUE(drag_start(picture, drag_kind_picture, picture, nullptr));

    const auto p = in_a_block(screen);
    screen.play(move_to(p[0], p[1]) + "pass 1\n");
    EXPECT_EQ(drop_receiver, &screen.pane()->base);
    EXPECT_EQ(drop_messages.front(), msg_drag_enter) << "the rule sees the pane's messages first";
    EXPECT_EQ(model->shown_skin, own) << "at 0 ms the model wears its own skin";
    const struct {
        int32_t until_ms;
        bool dragged;
    } times[] = {{140, true}, {500, true}, {530, false}, {600, false}, {660, true}, {1040, false}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.until_ms);
        screen.play("wait " + std::to_string(t.until_ms - int32_t(clock_ms())) + "\n");
        EXPECT_EQ(model->shown_skin == picture, t.dragged) << clock_ms();
    }
    screen.play("wait " + std::to_string(650 + 512 - int32_t(clock_ms())) + "\npass 1\n");
    ASSERT_EQ(model->shown_skin, picture);
    // The pane shows the dragged picture, one colour all over.
    EXPECT_EQ(screen.session().pixel(p[0], p[1]), screen.session().pixel(p[0] + 1, p[1] + 10));
    const auto shown = screen.session().pixel(p[0], p[1]);
    const Rect c = screen.client(quad_top_right);
    screen.play(move_to(c.x2 + 5, c.y1 + 5)); // off the view: the drag leaves
    EXPECT_NE(model->shown_skin, picture);
    screen.play("up left\npass 1\n");
    EXPECT_NE(screen.session().pixel(p[0], p[1]), shown);
    EXPECT_EQ(model->changed, 0);
    drag_state = DragState{};
    mem_free(picture);
}

} // namespace
