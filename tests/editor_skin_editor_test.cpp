// The skin editor paints: a stroke, a flood fill and a picked colour in a
// scripted session, each stroke one step of the window's history; the zoom
// by the keys and the wheel about the pointer, the scrollbars of a zoomed
// skin larger than the view, and the status line's texel.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "core/startup.h"
#include "editor/desktop.h"
#include "editor/model_window.h"
#include "editor/skin_view.h"
#include "gui/button.h"
#include "gui/label.h"
#include "gui/scrollbar.h"
#include "gui/toolbar.h"
#include "model/edit_history.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "render/lighting.h"
#include "support/gui_session.h"
#include "support/model_window_session.h"
#include "support/pane_screen.h"

namespace {

class SkinEditorTest : public ::testing::Test {
protected:
    void SetUp() override { load_lighting_map(); }
    void TearDown() override {
        free_lighting_map();
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
    PaneSettings settings_;
};

std::string at(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
std::string click(const GuiObject* o) {
    return "move " + at((o->outer.x1 + o->outer.x2) / 2, (o->outer.y1 + o->outer.y2) / 2) +
           "\nwait 7\ndown left\nup left\nwait 300\n";
}

// The skin editor of a board model, shown.
ModelWindow* open_skin_editor(GuiSession& session, ScratchDir& dir) {
    write_file(dir.file("board.mdl"), board_model().bytes());
    ModelWindow* w = open_model_window(dir.file("board.mdl"));
    if (!w) return nullptr;
    session.run(click(&toolbar_button(w->toolbar_3d, "Switch to skin editor")->label.base) + "pass 2");
    EXPECT_FALSE(w->skin_view->base.hidden);
    return w;
}

// The screen point in the middle of texel (s, t).
std::string texel(const SkinView* v, int32_t s, int32_t t) {
    const Rect& c = v->base.client;
    return at(c.x1 - v->base.scroll_x + s * v->zoom + v->zoom / 2, c.y1 - v->base.scroll_y + t * v->zoom + v->zoom / 2);
}

uint8_t skin_at(const ModelWindow* w, int32_t s, int32_t t) {
    return w->model->skins[0]->pixels[size_t(t) * board::skin_width + size_t(s)];
}

TEST_F(SkinEditorTest, StrokesFillsAndPicksAreEditsOfTheSkinThatUndoTakesBack) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_skin_editor(session, dir);
    ASSERT_NE(w, nullptr);
    SkinView* v = w->skin_view;
    set_current_colour(200);
    // A stroke across the left half's row 20, from s 2 to s 24.
    session.run("move " + texel(v, 2, 20) + "\ndown left\nmove " + texel(v, 12, 20) + "\nmove " + texel(v, 24, 20) +
                "\nup left\npass 2");
    for (int32_t s = 2; s <= 24; ++s) ASSERT_EQ(skin_at(w, s, 20), 200) << s;
    EXPECT_EQ(skin_at(w, 1, 20), board::left_colour);
    EXPECT_EQ(skin_at(w, 2, 21), board::left_colour);
    EXPECT_EQ(w->history->step_count, 1) << "one stroke, one step";
    EXPECT_TRUE(w->model->changed);
    // The view shows it at once, and so does the picture the panes draw from.
    EXPECT_EQ(session.pixel(v->base.client.x1 + 10, v->base.client.y1 + 20), 200);
    EXPECT_EQ(w->model->shown_skin->pixels[20 * board::skin_width + 10], 200);

    // A right click floods the right half.
    set_current_colour(90);
    session.run("move " + texel(v, 50, 3) + "\ndown right\nup right\nwait 300\npass 2");
    EXPECT_EQ(skin_at(w, 33, 0), 90);
    EXPECT_EQ(skin_at(w, 63, 31), 90);
    EXPECT_EQ(skin_at(w, 31, 0), board::left_colour);
    EXPECT_EQ(w->history->step_count, 2);

    // Alt and a press pick the colour instead of painting.
    session.run("alt on\nmove " + texel(v, 9, 5) + "\ndown left\nup left\nalt off\nwait 300\npass 2");
    EXPECT_EQ(current_colour, board::block_colour);
    EXPECT_EQ(skin_at(w, 9, 5), board::block_colour);
    EXPECT_EQ(w->history->step_count, 2) << "a pick is no edit";

    // Ctrl+Z takes back the fill, then the stroke; Ctrl+Y brings the stroke back.
    session.run("ctrl on\nkey z\nkey z\nkey y\nctrl off\npass 2");
    EXPECT_EQ(skin_at(w, 33, 0), board::right_colour);
    EXPECT_EQ(skin_at(w, 10, 20), 200);
    EXPECT_EQ(session.pixel(v->base.client.x1 + 40, v->base.client.y1 + 1), board::right_colour);
    session.save(dir.file("painted.bmp"));
}

TEST_F(SkinEditorTest, TheKeysAndTheWheelZoomAboutThePointerAndTheStatusLineTellsTheTexel) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_skin_editor(session, dir);
    ASSERT_NE(w, nullptr);
    SkinView* v = w->skin_view;
    const Rect c = v->base.client;
    session.run("move " + at(c.x1 + 9, c.y1 + 5) + "\nkey 4\npass 2");
    EXPECT_EQ(v->zoom, 4);
    // The skin fits the view at 4: it stays at the view's corner, each texel
    // four pixels a side.
    int32_t s = -1, t = -1;
    ASSERT_TRUE(skin_view_texel_at(v, c.x1 + 9 * 4 + 3, c.y1 + 5 * 4, &s, &t));
    EXPECT_EQ(s, 9);
    EXPECT_EQ(t, 5);
    EXPECT_EQ(session.pixel(c.x1 + 9 * 4 + 3, c.y1 + 5 * 4), board::block_colour);
    EXPECT_EQ(session.pixel(c.x1 + 8 * 4 - 1, c.y1 + 5 * 4), board::left_colour);
    session.run("move " + at(c.x1 + 9 * 4 + 1, c.y1 + 5 * 4 + 2) + "\npass 2");
    EXPECT_EQ(std::string(w->skin_status->text), "s 9, t 5: colour 60");
    EXPECT_FALSE(w->skin_status->base.hidden);
    // The wheel away from the user zooms in, towards the user out.
    session.run("wheel -1\npass 2");
    EXPECT_EQ(v->zoom, 8);
    EXPECT_EQ(session.pixel(c.x1 + 9 * 8 + 7, c.y1 + 5 * 8), board::block_colour);
    session.run("wheel 2\npass 2");
    EXPECT_EQ(v->zoom, 2);
    session.save(dir.file("zoom2.bmp"));
    // 0 fits: 64 × 32 texels at 8 fit the view of a 640 × 480 screen.
    session.run("key 0\npass 2");
    EXPECT_EQ(v->zoom, 8);
    EXPECT_EQ(v->base.hscrollbar, nullptr);
    session.save(dir.file("fit.bmp"));
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

TEST_F(SkinEditorTest, AZoomedSkinLargerThanTheViewScrolls) {
    GuiSession session(1, true); // 320 × 200: the view is smaller than 512 × 256
    ScratchDir dir;
    ModelWindow* w = open_skin_editor(session, dir);
    ASSERT_NE(w, nullptr);
    SkinView* v = w->skin_view;
    // The texel under the pointer stays under it as the zoom grows.
    const Rect c = v->base.client;
    session.run("move " + at(c.x1 + 20, c.y1 + 10) + "\nkey 8\npass 2");
    EXPECT_EQ(v->zoom, 8);
    ASSERT_NE(v->base.hscrollbar, nullptr);
    ASSERT_NE(v->base.vscrollbar, nullptr);
    int32_t ps = -1, pt = -1;
    ASSERT_TRUE(skin_view_texel_at(v, c.x1 + 20, c.y1 + 10, &ps, &pt));
    EXPECT_EQ(ps, 20);
    EXPECT_EQ(pt, 10);
    EXPECT_EQ(reinterpret_cast<Scrollbar*>(v->base.vscrollbar)->position, v->base.scroll_y);
    session.run("key 1\npass 2");
    EXPECT_EQ(v->base.hscrollbar, nullptr);
    EXPECT_EQ(v->base.scroll_x, 0);
    session.run("move 2 190\nkey 8\npass 2");
    // The bar's arrow moves the skin; painting then lands on the texel shown.
    Scrollbar* bar = reinterpret_cast<Scrollbar*>(v->base.hscrollbar);
    session.run(click(&bar->increase_button->label.base) + "pass 2");
    EXPECT_GT(v->base.scroll_x, 0);
    EXPECT_EQ(v->base.scroll_x, bar->position);
    set_current_colour(150);
    const int32_t s = (v->base.scroll_x + 4) / 8, t = (v->base.scroll_y + 4) / 8;
    session.run("move " + at(v->base.client.x1 + 4, v->base.client.y1 + 4) + "\ndown left\nup left\nwait 300\npass 2");
    EXPECT_EQ(skin_at(w, s, t), 150);
    session.save(dir.file("scrolled.bmp"));
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

} // namespace
