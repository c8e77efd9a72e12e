// The QuadView on headless screens: the four panes' places at creation,
// with one pane or four, after "One pane", "Four panes" and resizing; the
// dividers' pointer shapes, painting and dragging, with their limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "graphics/colour_tables.h"
#include "gui/pictures.h"
#include "support/pane_screen.h"

namespace {

class QuadViewTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }

    std::string board_file() {
        const std::string path = files_.file("board.mdl");
        write_file(path, board_model().bytes());
        return path;
    }

    PaneSettings settings_;
    ScratchDir files_;
};

std::string text_of(const Rect& r) {
    return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + ", " +
           std::to_string(r.y2) + ")";
}

// The four panes' client rectangles, top-left first.
std::vector<std::string> places(const PaneScreen& screen) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < quad_pane_count; ++i) out.push_back(text_of(screen.client(i)));
    return out;
}

std::string move_to(int32_t x, int32_t y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

// Every shown pane equals the renderer's picture of a new pane of its size
// (the corner tab aside); an empty pane draws nothing.
void expect_panes_as_rendered(const PaneScreen& screen, const std::string& path) {
    for (int32_t i = 0; i < quad_pane_count; ++i) {
        if (screen.pane(i)->base.hidden) continue;
        const Rect& c = screen.client(i);
        const int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        if (w <= 1 || h <= 1) continue;
        RenderChoices choices;
        choices.view_kind = screen.pane(i)->view_kind;
        EXPECT_EQ(differing(screen.pixels(i), renderer_picture(path, w, h, choices, pane_corner_tab_size)), 0)
            << "pane " << i << " at " << text_of(c);
    }
}

// The view is made at (10, 10)-(629, 469) on the 640 × 480 screen: its
// client area is (11, 11)-(628, 468), 618 × 458.
TEST_F(QuadViewTest, PanesStartInFourOrInOneAsTheSettingSays) {
    const std::string path = board_file();
    {
        PaneScreen screen(load_model_file(path));
        EXPECT_EQ(screen.view()->one_pane, 0);
        EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(317, 237)", "(322, 11)-(628, 237)",
                                                            "(11, 242)-(317, 468)", "(322, 242)-(628, 468)"}));
        const uint8_t kinds[] = {view_kind_main, view_kind_side, view_kind_top, view_kind_back};
        for (int32_t i = 0; i < quad_pane_count; ++i) {
            EXPECT_EQ(screen.pane(i)->view_kind, kinds[i]);
            EXPECT_FALSE(screen.pane(i)->base.hidden);
        }
        expect_panes_as_rendered(screen, path);
    }
    startinonepane = 1;
    {
        PaneScreen screen(load_model_file(path));
        EXPECT_EQ(screen.view()->one_pane, 1);
        EXPECT_EQ(text_of(screen.client(quad_top_left)), "(11, 11)-(628, 468)");
        for (int32_t i = 1; i < quad_pane_count; ++i) EXPECT_TRUE(screen.pane(i)->base.hidden);
        expect_panes_as_rendered(screen, path);
    }
}

TEST_F(QuadViewTest, OnePaneAndFourPanesSwitchTheLayout) {
    const std::string path = board_file();
    PaneScreen screen(load_model_file(path));
    quad_view_one_pane(screen.view());
    screen.session().passes(1);
    EXPECT_EQ(text_of(screen.client(quad_top_left)), "(11, 11)-(628, 468)");
    for (int32_t i = 1; i < quad_pane_count; ++i) EXPECT_TRUE(screen.pane(i)->base.hidden);
    expect_panes_as_rendered(screen, path);
    // No dividers to drag with one pane.
    screen.play(move_to(400, 239));
    EXPECT_EQ(screen.view()->divider, quad_divider_none);

    // Split in the middle: (11 + 628 - 4) / 2 = 317, (11 + 468 - 4) / 2 = 237.
    quad_view_four_panes(screen.view());
    screen.session().passes(1);
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(317, 237)", "(322, 11)-(628, 237)",
                                                        "(11, 242)-(317, 468)", "(322, 242)-(628, 468)"}));
    expect_panes_as_rendered(screen, path);
}

// After a resize the bottom-right pane keeps its top-left corner, within
// the client area, and the others fit round it.
TEST_F(QuadViewTest, AResizeKeepsTheSplitPoint) {
    const std::string path = board_file();
    PaneScreen screen(load_model_file(path));
    GuiObject* view = &screen.view()->base;
    set_rect(view, 10, 10, 639, 479);
    screen.session().passes(1);
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(317, 237)", "(322, 11)-(638, 237)",
                                                        "(11, 242)-(317, 478)", "(322, 242)-(638, 478)"}));
    expect_panes_as_rendered(screen, path);

    set_rect(view, 10, 10, 200, 150);
    screen.session().passes(1);
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(194, 144)", "(199, 11)-(199, 144)",
                                                        "(11, 149)-(194, 149)", "(199, 149)-(199, 149)"}));
}

// Between the panes the pointer shows what a drag moves: left and right in
// the vertical gap, up and down in the horizontal one, both at the crossing.
TEST_F(QuadViewTest, TheDividersShowWhatADragMoves) {
    PaneScreen screen(load_model_file(board_file()));
    const struct {
        int32_t x, y, divider;
        const PointerShape* shape;
    } spots[] = {
        {319, 100, quad_divider_vertical, &pointer_shape_h_arrows},
        {100, 239, quad_divider_horizontal, &pointer_shape_v_arrows},
        {320, 240, quad_divider_crossing, &pointer_shape_four_way},
        {321, 400, quad_divider_vertical, &pointer_shape_h_arrows},
        {500, 238, quad_divider_horizontal, &pointer_shape_v_arrows},
        {200, 100, quad_divider_none, &pointer_shape_arrow}, // on a pane
        {10, 100, quad_divider_none, &pointer_shape_arrow},  // on the view's border
    };
    for (const auto& spot : spots) {
        SCOPED_TRACE(std::to_string(spot.x) + ", " + std::to_string(spot.y));
        screen.play(move_to(spot.x, spot.y));
        EXPECT_EQ(screen.view()->divider, spot.divider);
        EXPECT_EQ(pointer_shape, spot.shape);
    }
}

// Dragging the crossing moves all four panes' shared corner; the vertical
// divider moves only sideways; a pane may shrink to nothing and then draws
// nothing. The dividers are drawn at their new places and the panes show
// the model at their new sizes.
TEST_F(QuadViewTest, DraggingTheDividersMovesThePanes) {
    const std::string path = board_file();
    PaneScreen screen(load_model_file(path));
    const uint8_t face = gui_colour(gui_colour_window);
    const uint8_t light = colormap[8 * 256 + face];

    screen.play("drag 320 240 350 220\npass 1\n");
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(347, 217)", "(352, 11)-(628, 217)",
                                                        "(11, 222)-(347, 468)", "(352, 222)-(628, 468)"}));
    expect_panes_as_rendered(screen, path);
    EXPECT_EQ(screen.session().pixel(348, 100), light) << "the vertical divider's lit edge";
    EXPECT_EQ(screen.session().pixel(100, 218), light) << "the horizontal divider's lit edge";
    EXPECT_EQ(screen.session().pixel(319, 100), 0) << "the old gap is the top-left pane's now";
    // The pointer shows the divider again once it moves over it.
    screen.play(move_to(351, 219));
    EXPECT_EQ(pointer_shape, &pointer_shape_four_way);

    screen.play("drag 350 100 330 130\npass 1\n");
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(327, 217)", "(332, 11)-(628, 217)",
                                                        "(11, 222)-(327, 468)", "(332, 222)-(628, 468)"}));

    // Far up and left: the top-left pane keeps no width and no height.
    screen.play("drag 330 220 0 0\npass 1\n");
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(10, 10)", "(15, 11)-(628, 10)",
                                                        "(11, 15)-(10, 468)", "(15, 15)-(628, 468)"}));
    expect_panes_as_rendered(screen, path);
    // Far down and right from there: the right and bottom panes go instead.
    screen.play("drag 13 13 639 479\npass 1\n");
    EXPECT_EQ(places(screen), (std::vector<std::string>{"(11, 11)-(624, 464)", "(629, 11)-(628, 464)",
                                                        "(11, 469)-(624, 468)", "(629, 469)-(628, 468)"}));
    expect_panes_as_rendered(screen, path);
    screen.play(move_to(200, 200));
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    EXPECT_EQ(screen.model()->changed, 0);
}

// Without a model the panes show nothing and every gesture does nothing.
TEST_F(QuadViewTest, AViewWithoutAModelTakesGesturesQuietly) {
    GuiSession session;
    QuadView* view = quad_view_new(10, 10, 629, 469, nullptr);
    desktop_add(&view->base);
    refresh_object(&view->base);
    session.play("pass 1\ndrag 100 100 140 120\ndrag 100 100 90 80 right\nmove 200 200\ndown right\nup right\n"
                 "wheel 3\nmove 14 14\nwait 2000\ndrag 320 240 300 200\npass 1\n");
    EXPECT_EQ(text_of(view->panes[quad_top_left]->base.client), "(11, 11)-(297, 197)");
    EXPECT_EQ(session.pixel(100, 100), 0);
}

} // namespace
