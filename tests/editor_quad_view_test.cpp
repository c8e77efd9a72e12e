// The QuadView on headless screens: the four panes' places at creation,
// with one pane or four, after "One pane", "Four panes" and resizing; the
// dividers' pointer shapes, painting and dragging, with their limits; and
// the panes of a pass drawn together leaving every screen as drawing them
// one by one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "editor/model_window.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "gui/gui_step.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "platform/input_backend.h"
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
        choices.view_kind = screen.pane(i)->view.view_kind;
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
            EXPECT_EQ(screen.pane(i)->view.view_kind, kinds[i]);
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

// ---------------------------------------------------------------------------
// The panes a pass projects are drawn together (quad_view_draw_together);
// every screen must be the one that drawing them one by one gives. Each
// scene is played twice from the same start, each way once, and the screens
// after every pass are compared.

// A step of a scene: what it does to the window before its script, and the
// script (played pass by pass).
using SceneStep = std::function<std::string(ModelWindow*)>;

struct Scene {
    const char* name;
    int32_t vidmode;
    uint8_t moving_plasma;
    std::vector<SceneStep> steps;
    bool drawn_together; // the together path must run (or, when false, never)
};

struct PlayedScene {
    std::vector<std::vector<uint8_t>> screens;
    std::vector<std::string> redraw_states; // the panes' after every pass: a pane painted twice shows here
    int32_t width = 0;
    int32_t drawn_together = 0;
};

bool apart_rects(const Rect& a, const Rect& b) { return a.x2 < b.x1 || b.x2 < a.x1 || a.y2 < b.y1 || b.y2 < a.y1; }

std::string centre_of(const GuiObject* obj) {
    const Rect& r = obj->outer;
    return std::to_string((r.x1 + r.x2) / 2) + " " + std::to_string((r.y1 + r.y2) / 2);
}
std::string over(const GuiObject* obj) { return "move " + centre_of(obj) + "\n"; }
const GuiObject* pane_in(const ModelWindow* w, int32_t which) { return &w->quad_view->panes[which]->base; }
// A spot inside a pane, as fractions of its client area.
std::string spot(const ModelWindow* w, int32_t which, int32_t per_x, int32_t per_y) {
    const Rect& c = pane_in(w, which)->client;
    return std::to_string(c.x1 + (c.x2 - c.x1) * per_x / 100) + " " +
           std::to_string(c.y1 + (c.y2 - c.y1) * per_y / 100);
}

// The steps every scene begins with: the model playing smoothed.
SceneStep start_playing() {
    return [](ModelWindow* w) {
        play_animation(w->model);
        return std::string("wait 70\n");
    };
}

// Pointer moves and gestures across the panes while the model plays: a
// hover, a zoom that makes the model run past its pane, a pan, a turn,
// markers and wireframe, a selection band.
SceneStep gestures() {
    return [](ModelWindow* w) {
        Pane* markers = w->quad_view->panes[quad_bottom_left];
        markers->view.show_vertex_markers = 1;
        w->quad_view->panes[quad_bottom_right]->view.show_wireframe = 1;
        std::string script;
        script += "move " + spot(w, quad_top_left, 50, 50) + "\nwait 35\nwheel -60\nwait 35\n";
        script += "drag " + spot(w, quad_top_right, 20, 20) + " " + spot(w, quad_top_right, 60, 40) + " right\n";
        script += "wait 21\n";
        script += "drag " + spot(w, quad_bottom_right, 10, 90) + " " + spot(w, quad_bottom_right, 30, 70) + "\n";
        script += "wait 21\n";
        script += "move " + spot(w, quad_bottom_left, 50, 50) + "\nwait 21\nshift on\n";
        script += "move " + spot(w, quad_bottom_left, 5, 5) + "\ndown left\n";
        script += "move " + spot(w, quad_bottom_left, 40, 30) + "\n";
        script += "move " + spot(w, quad_bottom_left, 70, 60) + "\nwait 14\nup left\nshift off\nwait 35\n";
        return script;
    };
}

SceneStep maximise() {
    return [](ModelWindow* w) {
        window_maximise(&w->window);
        return std::string("wait 14\n");
    };
}

SceneStep place_window(Rect r) {
    return [r](ModelWindow* w) {
        set_rect(&w->window.base, r.x1, r.y1, r.x2, r.y2);
        return std::string("wait 14\n");
    };
}

// The corner tab of a pane slides its tool strip in; the pointer rests on a
// strip button until its tooltip shows over the pane, then leaves.
SceneStep strip_and_tooltip(int32_t which) {
    return [which](ModelWindow* w) {
        const Rect& c = pane_in(w, which)->client;
        return "move " + std::to_string(c.x1 + 2) + " " + std::to_string(c.y1 + 2) + "\nwait 21\n";
    };
}
SceneStep rest_on_button(int32_t which) {
    return [which](ModelWindow* w) {
        return over(pane_strip_button(w->quad_view->panes[which], pane_button_reset_view)) + "wait 700\n";
    };
}
SceneStep leave_strip(int32_t which) {
    return [which](ModelWindow* w) {
        const GuiObject* button = pane_strip_button(w->quad_view->panes[which], pane_button_reset_view);
        EXPECT_TRUE(button->tooltip_shown && button->tooltip_object &&
                    !apart_rects(button->tooltip_object->outer, pane_in(w, which)->client))
            << "no tooltip over the pane";
        return "move " + spot(w, which, 50, 70) + "\nwait 2100\n";
    };
}

// A plain window over the middle of the model window, where the four panes
// meet, while the model plays. The model window is brought to the front by
// its title (and painted whole), the playing stops, the cover comes to the
// front again and is dragged across the panes by its title, the model
// window comes up once more (its panes drawn afresh and kept) and the model
// plays again.
std::string title_of(const GuiObject* window) {
    return std::to_string(window->outer.x1 + 60) + " " + std::to_string(window->outer.y1 + 6);
}
std::string click_title(const GuiObject* window) {
    return "move " + title_of(window) + "\nwait 7\ndown left\nup left\nwait 21\n";
}

std::vector<SceneStep> covered_crossing() {
    auto cover = std::make_shared<Window*>(nullptr);
    auto painted = std::make_shared<int32_t>(0);
    return {
        [cover](ModelWindow* w) {
            const Rect& c = w->quad_view->base.client;
            const int32_t mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
            *cover = window_new(mx - 120, my - 90, mx + 100, my + 70, "Cover", picture_model_window);
            desktop_add(&(*cover)->base);
            refresh_object(&(*cover)->base);
            return "move " + std::to_string(mx + 40) + " " + std::to_string(my + 40) + "\nwait 35\nmove " +
                   spot(w, quad_top_left, 30, 30) + "\nwait 21\n";
        },
        [](ModelWindow* w) { return click_title(&w->window.base); },
        [cover](ModelWindow* w) {
            stop_animation(w->model);
            return "wait 14\n" + click_title(&(*cover)->base);
        },
        [cover](ModelWindow*) {
            const GuiObject* o = &(*cover)->base;
            return "drag " + title_of(o) + " " + std::to_string(o->outer.x1 + 10) + " " +
                   std::to_string(o->outer.y1 + 50) + "\nwait 21\n";
        },
        [painted](ModelWindow* w) {
            *painted = quad_view_panes_drawn_together;
            return click_title(&w->window.base);
        },
        [painted](ModelWindow*) {
            // The model stood still: only the window's paint drew the panes.
            if (quad_view_draw_together) {
                EXPECT_GT(quad_view_panes_drawn_together, *painted) << "the window's paint drew its panes one by one";
            }
            return std::string("wait 7\n");
        },
        start_playing(),
        gestures(),
    };
}

SceneStep one_pane() {
    return [](ModelWindow* w) {
        quad_view_one_pane(w->quad_view);
        return std::string("wait 14\n");
    };
}

SceneStep minimise_and_back() {
    return [](ModelWindow* w) {
        window_minimise(&w->window);
        return std::string("wait 70\n");
    };
}
SceneStep bring_back() {
    return [](ModelWindow* w) {
        window_activate(&w->window);
        return std::string("wait 70\n");
    };
}

// Plays a scene in a new real-desktop session, with the panes drawn together
// or one by one, keeping the screen after every pass.
PlayedScene play_scene(const Scene& scene, const std::string& model_path, bool together) {
    PlayedScene out;
    quad_view_draw_together = together ? 1 : 0;
    const int32_t counted = quad_view_panes_drawn_together;
    // The screen's plasma is made from the clock, and the moving plasma's
    // dithering carries from one picture to the next.
    timer_use_manual_clock(true);
    clock_set_ms(0);
    plasma_rounding = 0;
    {
        GuiSession session(scene.vidmode, true);
        out.width = screen_width;
        animateplasma = scene.moving_plasma;
        load_lighting_map();
        ScratchDir dir;
        Model* model = load_model_file(model_path);
        ModelWindow* w =
            model ? reinterpret_cast<ModelWindow*>(model_window_open(model, model_path.c_str())) : nullptr;
        for (const SceneStep& step : scene.steps) {
            if (!w) break;
            write_file(dir.file("step.txt"), step(w) + "\n");
            input_select_headless(dir.file("step.txt").c_str(), true);
            for (int guard = 0; guard < 100000; ++guard) {
                input_backend->pump();
                if (input_backend->key_ready() && input_backend->read_key() == key_escape) break;
                gui_step();
                out.screens.push_back(session.back_buffer());
                std::string states;
                for (const Pane* pane : w->quad_view->panes) states += char('0' + pane->view.redraw_state);
                out.redraw_states.push_back(states);
            }
        }
        free_lighting_map();
    }
    out.drawn_together = quad_view_panes_drawn_together - counted;
    quad_view_draw_together = 1;
    return out;
}

// How many pixels differ, and the rectangle round them.
std::string differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t width) {
    Rect box{INT32_MAX, INT32_MAX, -1, -1};
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const int32_t x = int32_t(i) % width, y = int32_t(i) / width;
        box = Rect{std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    }
    return std::to_string(differing(a, b)) + " pixels differ in " + text_of(box);
}

void expect_same_screens(const Scene& scene, const std::string& model_path) {
    SCOPED_TRACE(scene.name);
    const PlayedScene in_turn = play_scene(scene, model_path, false);
    const PlayedScene together = play_scene(scene, model_path, true);
    EXPECT_EQ(in_turn.drawn_together, 0);
    if (scene.drawn_together) {
        EXPECT_GT(together.drawn_together, 0) << "the panes were never drawn together";
    } else {
        EXPECT_EQ(together.drawn_together, 0);
    }
    ASSERT_EQ(in_turn.screens.size(), together.screens.size());
    EXPECT_EQ(in_turn.redraw_states, together.redraw_states);
    for (size_t pass = 0; pass < in_turn.screens.size(); ++pass) {
        if (in_turn.screens[pass] == together.screens[pass]) continue;
        ADD_FAILURE() << "pass " << pass << " of " << in_turn.screens.size() << ": "
                      << differences(in_turn.screens[pass], together.screens[pass], together.width);
        return;
    }
}

std::vector<SceneStep> with_first(SceneStep first, std::vector<SceneStep> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

std::vector<Scene> scenes() {
    return {
        {"maximised, playing, with gestures", 0, 0, {maximise(), start_playing(), gestures()}, true},
        {"a tooltip and the strip over a pane, moving plasma",
         0,
         1,
         {maximise(), start_playing(), strip_and_tooltip(quad_top_right), rest_on_button(quad_top_right),
          leave_strip(quad_top_right)},
         true},
        {"a window over the panes", 0, 0, with_first(start_playing(), covered_crossing()), true},
        {"one pane", 0, 0, {one_pane(), start_playing(), gestures()}, false},
        {"partly off the bottom right", 0, 0, {place_window({250, 200, 810, 600}), start_playing(), gestures()}, true},
        {"one pane left on the screen", 0, 0, {place_window({-350, 300, 250, 800}), start_playing()}, false},
        {"minimised and brought back", 0, 0, {maximise(), start_playing(), minimise_and_back(), bring_back()}, true},
        {"maximised on 1024 x 768", 3, 0, {maximise(), start_playing(), gestures()}, true},
    };
}

TEST_F(QuadViewTest, PanesDrawnTogetherLeaveTheScreensOfPanesDrawnOneByOne) {
    ScratchDir models;
    const std::string path = models.file("board.mdl");
    write_file(path, board_model(6).bytes());
    for (const Scene& scene : scenes()) expect_same_screens(scene, path);
}

// The largest corpus model, as the four-pane benchmark plays it.
TEST_F(QuadViewTest, ACorpusModelDrawnTogetherLeavesTheSameScreens) {
    TARN_NEEDS_CORPUS();
    const Scene scene{"boss.mdl maximised on 1024 x 768", 3, 0, {maximise(), start_playing(), gestures()}, true};
    expect_same_screens(scene, corpus_path("boss.mdl"));
}

} // namespace
