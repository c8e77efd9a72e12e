// Model windows on headless screens: the layout, the model tree (its grace
// and pin, its contents, Group and Ungroup), switching to the skin editor
// and its overlays, pictures dropped as new skins, Take piccy, saving
// (also a model read from an archive), the " *" of unsaved changes and the
// questions before they are lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "editor/model_save.h"
#include "editor/model_tree.h"
#include "editor/model_window.h"
#include "editor/notice.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "editor/skin_view.h"
#include "editor/status_line.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "graphics/screenshot.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/label.h"
#include "gui/splitter.h"
#include "gui/gui_step.h"
#include "gui/taskbar.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "gui/window.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "model/model_operations.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/pak_builder.h"
#include "support/pane_screen.h"

namespace {

class ModelWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
    PaneSettings settings_;
};

std::string at(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
std::string click(int32_t x, int32_t y) { return "move " + at(x, y) + "\nwait 7\ndown left\nup left\nwait 7\n"; }
std::string click(const GuiObject* obj) {
    return click((obj->outer.x1 + obj->outer.x2) / 2, (obj->outer.y1 + obj->outer.y2) / 2);
}

// The window of a model file, opened as open_by_type opens it.
ModelWindow* open_window(const std::string& path) {
    const char* failure = nullptr;
    Model* model = load_mdl(path.c_str(), &failure);
    EXPECT_NE(model, nullptr) << (failure ? failure : "");
    if (!model) return nullptr;
    return reinterpret_cast<ModelWindow*>(model_window_open(model, path.c_str()));
}

// The toolbar button with this tooltip.
Button* button(const Toolbar* bar, const char* tooltip) {
    for (int32_t i = 0; i < bar->button_count; ++i)
        if (bar->buttons[i]->label.base.tooltip_text && std::string(bar->buttons[i]->label.base.tooltip_text) == tooltip)
            return bar->buttons[i];
    ADD_FAILURE() << "no button " << tooltip;
    return nullptr;
}

const GuiObject* obj(Button* b) { return &b->label.base; }

// A button anywhere on the desktop with this text (a question's answer), or
// null.
GuiObject* button_with_text(const std::string& text) {
    GuiObject* found = nullptr;
    std::vector<GuiObject*> stack = {desktop};
    while (!stack.empty()) {
        GuiObject* o = stack.back();
        stack.pop_back();
        for (GuiObject* k = o->first_child; k; k = k->next_sibling) stack.push_back(k);
        const Label* label = reinterpret_cast<const Label*>(o);
        if (o->on_event == button_event && label->text && label->text == text) found = o;
    }
    return found;
}

std::vector<std::string> node_texts(const TreeNode* n) {
    std::vector<std::string> out;
    for (; n; n = n->next) {
        out.push_back(n->text ? n->text : "");
        for (const std::string& child : node_texts(n->first_child)) out.push_back("  " + child);
    }
    return out;
}

// A screen that follows the window, resized: a maximised model window fills
// the new area with its panes, a window dragged towards the right and the
// bottom comes back onto a screen that shrinks, one beyond the old edge
// moves back no further than it has to, and the screen is as a fresh draw
// makes it.
TEST_F(ModelWindowTest, WindowsFollowTheScreensNewSize) {
    screen = mem_strdup("window");
    startinonepane = 0;
    {
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("m.mdl"), small_model({"stand1"}).bytes());
        ModelWindow* model_window = open_window(dir.file("m.mdl"));
        ASSERT_NE(model_window, nullptr);
        window_maximise(&model_window->window);
        Window* dragged = window_new(100, 100, 399, 299, "dragged", nullptr);
        desktop_add(&dragged->base);
        refresh_object(&dragged->base);
        session.play("resize 1920 1080\nwait 7");
        const GuiObject& m = model_window->window.base;
        EXPECT_EQ(m.outer.x1, -2);
        EXPECT_EQ(m.outer.y1, 18);
        EXPECT_EQ(m.outer.x2, 1921);
        EXPECT_EQ(m.outer.y2, 1081);
        const GuiObject& q = model_window->quad_view->base;
        EXPECT_EQ(q.outer.x1, 0);
        EXPECT_EQ(q.outer.x2, 1919);
        EXPECT_EQ(q.outer.y1, 20 + model_window_editor_top);
        EXPECT_EQ(q.outer.y2, 1079);
        // The panes reach the new edges (the crossing stays where it was,
        // as when the window is resized by its edges).
        const Rect bottom_right = model_window->quad_view->panes[3]->base.outer;
        EXPECT_EQ(bottom_right.x2, q.client.x2);
        EXPECT_EQ(bottom_right.y2, q.client.y2);

        // Dragged by its title bar to the bottom right, beyond the next size.
        session.play("drag 200 108 1600 888\nwait 7");
        ASSERT_EQ(dragged->base.outer.x1, 1500);
        ASSERT_EQ(dragged->base.outer.y1, 880);
        session.play("resize 800 600\nwait 7");
        EXPECT_EQ(dragged->base.outer.x1, 500);
        EXPECT_EQ(dragged->base.outer.x2, 799);
        EXPECT_EQ(dragged->base.outer.y1, 400);
        EXPECT_EQ(dragged->base.outer.y2, 599);
        EXPECT_EQ(m.outer.x2, 801);
        EXPECT_EQ(m.outer.y2, 601);
        EXPECT_EQ(session.differs_from_redraw(), 0);
        // Taller than the screen: its top stops below the top bar. One that
        // already hung over the old edge keeps that overhang.
        session.play("resize 320 200\nwait 7");
        EXPECT_EQ(dragged->base.outer.x1, 20);
        EXPECT_EQ(dragged->base.outer.y1, 18);
        set_rect(&dragged->base, 200, 100, 499, 299);
        session.play("resize 400 250\nwait 7\nresize 360 240\nwait 7");
        EXPECT_EQ(dragged->base.outer.x1, 160);
        EXPECT_EQ(dragged->base.outer.y1, 90);
        EXPECT_EQ(session.differs_from_redraw(), 0);
        // Restored, the model window comes back to a place on the screen.
        window_restore(&model_window->window);
        EXPECT_LE(m.outer.x1, 360 - 31);
        EXPECT_LE(m.outer.y1, 240 - 17);
    }
    mem_free(screen);
    screen = nullptr;
    startinonepane = 1;
}

TEST_F(ModelWindowTest, TheLayoutAndTheTreesContents) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model({"stand1", "stand2", "run1"}).bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    const Rect c = w->window.base.client;
    // The editor below the toolbars, the toolbars at row 17, the tree button
    // at the right end.
    EXPECT_EQ(w->quad_view->base.outer.y1, c.y1 + model_window_editor_top);
    EXPECT_EQ(w->quad_view->base.outer.x2, c.x2);
    EXPECT_EQ(w->toolbar_3d->base.outer.y1, c.y1 + 17);
    EXPECT_EQ(obj(w->tree_button)->outer.x2, c.x2 - 1);
    EXPECT_EQ(obj(w->tree_button)->outer.x1, c.x2 - 16);
    EXPECT_TRUE(w->model_tree->base.hidden);
    EXPECT_TRUE(w->skin_view->base.hidden);
    // Skins, animations (stand has two frames, run one) and objects (the
    // loader makes one of each separate piece of the mesh).
    const std::vector<std::string> expected = {"M",           "  Skins",       "    Skin1", "  Animations",
                                               "    stand",   "      stand1",  "      stand2", "    run1",
                                               "  Objects",   "    Object1",   "    Object2"};
    std::vector<std::string> got = node_texts(w->model_tree->root);
    ASSERT_GE(got.size(), 1u);
    got[0] = "M"; // the display name
    EXPECT_EQ(got, expected);
}

// A window just opened keeps what lay under it, and only that: moved or
// minimised, it leaves the desktop as a fresh draw shows it (no toolbars or
// dividers left behind).
TEST_F(ModelWindowTest, ANewWindowMovedOrMinimisedLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool minimise;
    };
    for (const Case c : {Case{"moved", false}, Case{"minimised", true}}) {
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("m.mdl"), small_model({"stand1"}).bytes());
        ModelWindow* w = open_window(dir.file("m.mdl"));
        ASSERT_NE(w, nullptr);
        session.passes(3);
        if (c.minimise) {
            session.play(click(obj(w->window.minimise_button)));
        } else {
            const Rect& bar = w->window.title_bar->outer;
            session.play("drag " + at(bar.x1 + 30, (bar.y1 + bar.y2) / 2) + " " + at(bar.x1 + 90, bar.y2 + 70) +
                         "\nwait 7\n");
        }
        session.passes(3);
        EXPECT_EQ(session.differs_from_redraw(), 0) << c.name;
    }
}

TEST_F(ModelWindowTest, TheTreeShowsOnItsButtonAndHidesHalfASecondAfterTheAreaIsLeft) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    const GuiObject* b = obj(w->tree_button);
    session.play("move " + at(b->outer.x1 + 5, b->outer.y1 + 5) + "\nwait 14");
    ASSERT_FALSE(w->model_tree->base.hidden);
    // Across the splitter into the tree: it stays.
    const Rect t = w->model_tree->base.outer;
    session.play("move " + at(t.x1 + 20, t.y1 + 30) + "\nwait 1000");
    EXPECT_FALSE(w->model_tree->base.hidden);
    // Away from all three: gone after the grace.
    session.play("move 100 200\nwait 300");
    EXPECT_FALSE(w->model_tree->base.hidden);
    session.play("wait 300");
    EXPECT_TRUE(w->model_tree->base.hidden);
    // Pinned it stays until the button is clicked again.
    session.play(click(b) + "move 100 200\nwait 2000");
    EXPECT_FALSE(w->model_tree->base.hidden);
    EXPECT_TRUE(w->tree_pinned);
    session.play(click(b) + "move 100 200\nwait 700");
    EXPECT_TRUE(w->model_tree->base.hidden);
}

TEST_F(ModelWindowTest, GroupAddsTheObjectUnderTheCurrentOneAndUngroupTakesItAway) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    Model* model = w->model;
    Button* group = button(w->toolbar_3d, "Group");
    Button* ungroup = button(w->toolbar_3d, "Ungroup");
    const int32_t pieces = model->object_count;
    session.play(click(obj(group)));
    EXPECT_EQ(+model->object_count, pieces) << "nothing selected: nothing grouped";

    select_object(model, 1);
    const int32_t first = model->object_vertices[0]->vertices[0];
    set_vertex_flags(model, first, vertex_flag_selected, 0);
    session.play(click(obj(group)));
    ASSERT_EQ(+model->object_count, pieces + 1);
    const TreeNode* object1 = model_tree_object_node(w->model_tree, 1);
    ASSERT_NE(object1, nullptr);
    ASSERT_NE(object1->first_child, nullptr);
    EXPECT_EQ(std::string(object1->first_child->text), "Object" + std::to_string(pieces + 1));

    select_object(model, pieces + 1);
    session.play(click(obj(ungroup)));
    EXPECT_EQ(+model->object_count, pieces);
    EXPECT_EQ(model_tree_object_node(w->model_tree, pieces + 1), nullptr);
    EXPECT_EQ(+model->current_object, 1);
}

TEST_F(ModelWindowTest, TheSkinEditorShowsTheSkinAndItsOverlays) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("board.mdl"), board_model().bytes());
    ModelWindow* w = open_window(dir.file("board.mdl"));
    ASSERT_NE(w, nullptr);
    session.play(click(obj(button(w->toolbar_3d, "Switch to skin editor"))));
    ASSERT_FALSE(w->skin_view->base.hidden);
    ASSERT_TRUE(w->quad_view->base.hidden);
    const Rect c = w->skin_view->base.client;
    EXPECT_EQ(session.pixel(c.x1 + 1, c.y1 + 1), board::left_colour);
    EXPECT_EQ(session.pixel(c.x1 + 9, c.y1 + 5), board::block_colour);
    EXPECT_EQ(session.pixel(c.x1 + 40, c.y1 + 1), board::right_colour);

    session.play(click(obj(button(w->toolbar_skin, "Show/hide vertices"))) + "wait 7");
    const SkinVertex& v = w->model->skin_vertices[0];
    EXPECT_EQ(session.pixel(c.x1 + v.s, c.y1 + v.t), skin_marker_plain);
    // Back to the panes and again: the overlay's state stays with its button.
    session.play(click(obj(button(w->toolbar_skin, "Switch to 3D editor"))));
    EXPECT_FALSE(w->quad_view->base.hidden);
    session.play(click(obj(button(w->toolbar_3d, "Switch to skin editor"))) + "wait 7");
    EXPECT_EQ(w->skin_view->show_vertices, 1);
    EXPECT_EQ(session.pixel(c.x1 + v.s, c.y1 + v.t), skin_marker_plain);
}

TEST_F(ModelWindowTest, ADroppedPictureBecomesTheLastSkinAndIsChosen) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("board.mdl"), board_model().bytes());
    ModelWindow* w = open_window(dir.file("board.mdl"));
    ASSERT_NE(w, nullptr);
    Image* picture = image_alloc(board::skin_width, board::skin_height);
    for (int32_t i = 0; i < board::skin_width * board::skin_height; ++i) picture->pixels[i] = 99;
    const Rect pane = w->quad_view->panes[quad_top_left]->base.client;
    session.play("move 5 300\ndown left\nwait 7");
    drag_start(picture, drag_kind_picture, picture, [] {
        if (drag_state.payload) mem_free(drag_state.payload);
    });
    session.play("move " + at(pane.x1 + 30, pane.y1 + 40) + "\nwait 600");
    EXPECT_EQ(w->drop_receiver, &w->quad_view->panes[quad_top_left]->base);
    session.play("up left\nwait 7");
    EXPECT_FALSE(drag_state.active);
    ASSERT_EQ(+w->model->header.num_skins, 2);
    EXPECT_EQ(+w->model->current_skin, 1);
    EXPECT_EQ(w->model->skins[1]->pixels[0], 99);
    EXPECT_TRUE(w->model->changed);
    const std::vector<std::string> texts = node_texts(w->model_tree->root);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "    Skin2"), texts.end());
}

TEST_F(ModelWindowTest, TakePiccyNumbersItsPictures) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    const GuiObject* piccy = obj(button(w->toolbar_3d, "Take piccy"));
    std::string script;
    for (int i = 0; i < 4; ++i) script += click(piccy) + "wait 300\n";
    session.play(script);
    for (const char* name : {"mdlpic00.bmp", "mdlpic01.bmp", "mdlpic02.bmp", "mdlpic03.bmp"})
        EXPECT_TRUE(file_exists(dir.file(name))) << name;
    EXPECT_FALSE(file_exists(dir.file("mdlpic04.bmp")));
}

TEST_F(ModelWindowTest, SaveWritesTheEditsAndTheCaptionLosesItsMark) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    Model* model = w->model;
    // An edit: a texel of the skin, and a vertex moved.
    model->skins[0]->pixels[3] = 201;
    select_skin(model, 0);
    model->frames[0][1].x += 3 * 65536;
    model->changed = 1;
    session.passes(1);
    EXPECT_NE(std::string(w->window.title_label->text).find(" *"), std::string::npos);
    session.play(click(obj(button(w->toolbar_3d, "Save (Ctrl+S)"))) + "move 5 300\nwait 7");
    EXPECT_EQ(std::string(w->window.title_label->text).find(" *"), std::string::npos);
    // Nothing of the longer caption is left on the screen: it equals a
    // fresh drawing of the whole desktop.
    const std::vector<uint8_t> shown = session.back_buffer();
    draw_object(desktop);
    EXPECT_TRUE(session.back_buffer() == shown);
    const char* failure = nullptr;
    Model* again = load_mdl(dir.file("m.mdl").c_str(), &failure);
    ASSERT_NE(again, nullptr) << failure;
    EXPECT_EQ(again->skins[0]->pixels[3], 201);
    const int64_t step = fixed_from_single(again->header.scale[0]);
    EXPECT_LE(std::abs(int64_t(again->frames[0][1].x) - model->frames[0][1].x), step);
    destroy_model(again);
}

// A model read from inside pak0.pak is saved as a plain file at the same
// place under the game directory; the archive stays as it was.
TEST_F(ModelWindowTest, AModelFromAnArchiveIsSavedBesideIt) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("id1"));
    write_file(dir.file("id1/pak0.pak"), pak_bytes({{"progs/thing.mdl", small_model().bytes()}}));
    const std::string before = read_file(dir.file("id1/pak0.pak"));
    char* saved_quakedir = quakedir;
    const std::string game = dir.file("id1") + "/";
    quakedir = mem_strdup(game.c_str());
    vhandle_table_create();
    open_quake_paks();
    {
        GuiSession session(0, true);
        ModelWindow* w = open_window("progs/thing.mdl");
        ASSERT_NE(w, nullptr);
        char path[512];
        bool relocated = false;
        ASSERT_TRUE(model_save_path(w->model, path, sizeof path, &relocated));
        EXPECT_TRUE(relocated);
        EXPECT_EQ(std::string(path), game + "progs/thing.mdl");
        EXPECT_TRUE(model_window_save(w));
        EXPECT_TRUE(file_exists(dir.file("id1/progs/thing.mdl")));
        EXPECT_EQ(read_file(dir.file("id1/pak0.pak")), before);
        // Now the plain file is found first, so the next save goes there.
        ASSERT_TRUE(model_save_path(w->model, path, sizeof path, &relocated));
        EXPECT_FALSE(relocated);
    }
    files_shutdown();
    mem_free(quakedir);
    quakedir = saved_quakedir;
}

// An entry name that climbs out of the game folder (or starts at the root)
// is never joined to it: Save says why in a notice, writes nothing, and
// offers another name when the window has a way to ask for one.
TEST_F(ModelWindowTest, AModelWhoseArchiveNameLeavesTheGameFolderIsNotSavedThere) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("game/id1"));
    const std::string absolute = dir.file("abs/evil.mdl");
    write_file(dir.file("game/id1/pak0.pak"), pak_bytes({{"../../escape/evil.mdl", small_model().bytes()},
                                                         {absolute, small_model().bytes()},
                                                         {"progs/./dot.mdl", small_model().bytes()}}));
    const std::string before = read_file(dir.file("game/id1/pak0.pak"));
    char* saved_quakedir = quakedir;
    quakedir = mem_strdup((dir.file("game/id1") + "/").c_str());
    vhandle_table_create();
    open_quake_paks();
    static ModelWindow* asked = nullptr;
    for (const std::string& name : {std::string("../../escape/evil.mdl"), absolute, std::string("progs/./dot.mdl")}) {
        SCOPED_TRACE(name);
        GuiSession session(0, true);
        ModelWindow* w = open_window(name);
        ASSERT_NE(w, nullptr);
        char path[512];
        bool relocated = false;
        const char* refused = nullptr;
        EXPECT_FALSE(model_save_path(w->model, path, sizeof path, &relocated, &refused));
        EXPECT_NE(refused, nullptr);
        w->model->changed = 1;
        EXPECT_FALSE(model_window_save(w));
        EXPECT_EQ(w->model->changed, 1) << "still unsaved";
        const std::vector<std::string> texts = notice_texts();
        ASSERT_FALSE(texts.empty());
        std::string all;
        for (const std::string& t : texts) all += t + " ";
        EXPECT_NE(all.find("Cannot save"), std::string::npos) << all;
        EXPECT_NE(all.find("outside the folder"), std::string::npos) << all;
        // The notice offers "Save as...", and the answer opens its dialog.
        Button* offered = notice_button("Save as...");
        ASSERT_NE(offered, nullptr);
        session.play(centre_click(&offered->label.base));
        EXPECT_EQ(windows_titled("Save as").size(), 1u);

        // The answer goes to whatever asks for the name.
        void (*const saved_ask)(ModelWindow*) = model_window_ask_save_name;
        model_window_ask_save_name = [](ModelWindow* window) { asked = window; };
        asked = nullptr;
        EXPECT_FALSE(model_window_save(w));
        Button* save_as = notice_button("Save as...");
        ASSERT_NE(save_as, nullptr);
        session.play(centre_click(&save_as->label.base));
        EXPECT_EQ(asked, w);
        model_window_ask_save_name = saved_ask;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("game/escape")));
    EXPECT_FALSE(std::filesystem::exists(absolute));
    EXPECT_FALSE(std::filesystem::exists(dir.file("game/id1/progs")));
    EXPECT_EQ(read_file(dir.file("game/id1/pak0.pak")), before);
    files_shutdown();
    mem_free(quakedir);
    quakedir = saved_quakedir;
}

// Closing windows draws what is left once: the program's end draws no
// window again while the desktop goes, and closing the lowest window draws
// each later taskbar button once at its new place (not once per move).
namespace {
int32_t paints = 0;
GuiPaintRoutine window_paint = nullptr, button_paint = nullptr;
void counted_window_paint(GuiObject* obj) {
    ++paints;
    window_paint(obj);
}
void counted_button_paint(GuiObject* obj) {
    ++paints;
    button_paint(obj);
}
} // namespace

TEST_F(ModelWindowTest, ClosingManyWindowsDrawsWhatIsLeftOnce) {
    constexpr int count = 12;
    GuiSession session(0, true);
    std::vector<ModelWindow*> windows;
    for (int i = 0; i < count; ++i) {
        const std::string bytes = small_model().bytes();
        const char* failure = nullptr;
        Model* model = load_mdl_from_memory("progs/m.mdl", reinterpret_cast<const uint8_t*>(bytes.data()),
                                            uint32_t(bytes.size()), &failure);
        ASSERT_NE(model, nullptr) << failure;
        windows.push_back(reinterpret_cast<ModelWindow*>(model_window_open(model, "progs/m.mdl")));
    }
    ASSERT_NE(taskbar, nullptr);
    window_paint = windows[0]->window.base.paint;
    for (ModelWindow* w : windows) w->window.base.paint = counted_window_paint;
    button_paint = taskbar->entries->button->button.label.base.paint;
    for (TaskbarEntry* e = taskbar->entries; e; e = e->next) e->button->button.label.base.paint = counted_button_paint;

    // The lowest window closes: the later buttons move left, each drawn
    // once where the strip shows it.
    for (ModelWindow* w : windows) w->window.base.paint = window_paint;
    paints = 0;
    object_destroy(&windows[0]->window.base);
    windows.erase(windows.begin());
    int32_t shown = 0;
    for (TaskbarEntry* e = taskbar->entries; e; e = e->next)
        if (e->button->button.label.base.outer.x1 <= taskbar->base.client.x2) ++shown;
    EXPECT_GT(shown, 2);
    // One more: the button of the window that becomes the active one takes
    // the active colour.
    EXPECT_LE(paints, shown + 1) << "each later taskbar button once";

    // At the end nothing is drawn while everything goes.
    for (ModelWindow* w : windows) w->window.base.paint = counted_window_paint;
    paints = 0;
    gui_shutdown();
    EXPECT_EQ(paints, 0);
}

// Ending the program with unsaved changes asks: Cancel keeps everything,
// Discard lets the end go on, Save writes and lets it go on.
TEST_F(ModelWindowTest, EndingWithUnsavedChangesAsksFirst) {
    const struct {
        const char* answer;
        bool ends;
        bool saved;
    } cases[] = {{"Cancel", false, false}, {"Discard", true, false}, {"Save", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("m.mdl"), small_model().bytes());
        const std::string original = read_file(dir.file("m.mdl"));
        ModelWindow* w = open_window(dir.file("m.mdl"));
        ASSERT_NE(w, nullptr);
        w->model->skins[0]->pixels[0] = 222;
        w->model->changed = 1;
        quit_requested = 0;
        EXPECT_FALSE(model_windows_may_quit());
        session.passes(1);
        // The question is the top window: find its button by its text.
        GuiObject* answer = button_with_text(c.answer);
        ASSERT_NE(answer, nullptr);
        session.play(click(answer) + "wait 14");
        EXPECT_EQ(quit_requested != 0, c.ends);
        if (c.ends) EXPECT_TRUE(model_windows_may_quit());
        else EXPECT_TRUE(w->model->changed);
        EXPECT_EQ(read_file(dir.file("m.mdl")) != original, c.saved);
    }
}

// Once a notice or a question in front of a model window goes (answered by
// a key or a click), the model window is active again, so its keys (Ctrl+Z,
// Ctrl+S) reach it without a press; after Discard there is none to be.
TEST_F(ModelWindowTest, TheModelWindowIsActiveAgainWhenANoticeInFrontGoes) {
    const struct {
        const char* what;
        bool question; // the question of Ctrl+W on a changed model, or a plain notice
        const char* answer; // a key, or the text of the button clicked
        bool stays;
    } cases[] = {
        {"question, ESC", true, "esc", true},
        {"question, Cancel", true, "Cancel", true},
        {"question, Discard", true, "Discard", false},
        {"notice, Enter", false, "enter", true},
        {"notice, OK", false, "OK", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("m.mdl"), small_model().bytes());
        ModelWindow* w = open_window(dir.file("m.mdl"));
        ASSERT_NE(w, nullptr);
        w->model->changed = 1;
        if (c.question) session.run("ctrl on\nkey w\nctrl off\npass 2");
        else notice_show("Something failed");
        session.passes(1);
        EXPECT_NE(active_window, &w->window);
        const std::string answer = c.answer;
        if (answer == "esc" || answer == "enter") session.run("key " + answer + "\npass 2");
        else {
            GuiObject* b = button_with_text(answer);
            ASSERT_NE(b, nullptr);
            session.run(click(b) + "pass 2");
        }
        if (c.stays) EXPECT_EQ(active_window, &w->window);
        else EXPECT_EQ(active_window, nullptr);
        if (c.stays) w->model->changed = 0;
    }
}

// A skin group shows as one skin with a node for each picture; a press on
// a picture shows it, on the group its first picture. The skin editor
// chooses among them too.
TEST_F(ModelWindowTest, TheTreeShowsASkinGroupWithItsPictures) {
    GuiSession session(0, true);
    ScratchDir dir;
    MdlBuilder b = small_model({"stand1"});
    b.skins.push_back(builder_skin_group(b, {0.1f, 0.2f}, 20));
    write_file(dir.file("m.mdl"), b.bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    std::vector<std::string> got = node_texts(w->model_tree->root);
    got.resize(6);
    got[0] = "M";
    const std::vector<std::string> expected = {"M", "  Skins", "    Skin1", "    Skin2", "      Picture1", "      Picture2"};
    EXPECT_EQ(got, expected);
    const TreeNode* skin2 = w->model_tree->root->first_child->first_child->next;
    ASSERT_NE(skin2, nullptr);
    const TreeNode* presses[] = {skin2->first_child->next, skin2->first_child, skin2};
    for (const TreeNode* n : presses) {
        model_tree_choose(static_cast<const ModelTreeItem*>(n->data));
        const int32_t want = n == skin2->first_child->next ? 2 : 1;
        EXPECT_EQ(+w->model->current_skin, want) << n->text;
    }
    // The skin editor steps through the group's pictures, round and round,
    // and shows the one chosen; a single skin has no others.
    session.play(click(obj(button(w->toolbar_3d, "Switch to skin editor"))) + "wait 14");
    Button* next = button(w->toolbar_skin, "Next picture of the skin group");
    Button* previous = button(w->toolbar_skin, "Previous picture of the skin group");
    const struct {
        Button* press;
        int32_t picture;
    } steps[] = {{next, 2}, {next, 1}, {previous, 2}, {previous, 1}};
    for (const auto& step : steps) {
        session.play(click(obj(step.press)) + "wait 14");
        EXPECT_EQ(+w->model->current_skin, step.picture);
        EXPECT_EQ(w->skin_view->picture, w->model->shown_skin);
        EXPECT_EQ(+w->model->shown_skin->pixels[0], 20 + step.picture - 1);
    }
    select_skin(w->model, 0);
    session.play(click(obj(next)) + "wait 14");
    EXPECT_EQ(+w->model->current_skin, 0);
}

// Resampling a 960 × 480 skin gives a height of 960, which only the original
// engines refuse: the window asks, Cancel leaves the model as it was and
// "Go ahead" resamples.
TEST_F(ModelWindowTest, ResampleAsksBeforeBreakingAnOriginalEnginesLimit) {
    for (const char* answer : {"Cancel", "Go ahead"}) {
        SCOPED_TRACE(answer);
        GuiSession session(0, true);
        ScratchDir dir;
        MdlBuilder b = small_model();
        b.skins.clear();
        b.skin_width = 960;
        b.skin_height = 480;
        b.add_skin(7);
        write_file(dir.file("m.mdl"), b.bytes());
        ModelWindow* w = open_window(dir.file("m.mdl"));
        ASSERT_NE(w, nullptr);
        const Image* before = w->model->skins[0];
        session.play(click(obj(button(w->toolbar_3d, "Resample skins"))) + "wait 14");
        EXPECT_EQ(+w->model->header.skin_width, 960); // nothing yet: a question
        GuiObject* choice = button_with_text(answer);
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(button_with_text("Cancel"), nullptr);
        session.play(click(choice) + "wait 14");
        EXPECT_EQ(button_with_text(answer), nullptr); // the question is gone
        const bool done = std::string(answer) == "Go ahead";
        EXPECT_EQ(+w->model->header.skin_width, done ? 1920 : 960);
        EXPECT_EQ(+w->model->header.skin_height, done ? 960 : 480);
        EXPECT_EQ(w->model->skins[0] == before, !done);
        EXPECT_EQ(+w->model->changed, done ? 1 : 0);
        EXPECT_EQ(model_window_undo(w), done);
        EXPECT_EQ(+w->model->header.skin_height, 480);
    }
}

// Reducing a skin of 8 × 4 gives a width of 4 and a height of 2: nothing
// any engine refuses, so it is done without a question.
TEST_F(ModelWindowTest, ReduceWithinTheLimitsAsksNothing) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    ASSERT_NE(w, nullptr);
    session.play(click(obj(button(w->toolbar_3d, "Reduce skins"))) + "wait 14");
    EXPECT_EQ(button_with_text("Go ahead"), nullptr);
    EXPECT_EQ(+w->model->header.skin_width, 4);
}

// Save asks only about what current source ports refuse (33 skins); a skin
// width that is not a multiple of 4 matters only to the original engines.
TEST_F(ModelWindowTest, SaveAsksOnlyAboutTheLimitsOfCurrentSourcePorts) {
    const struct {
        const char* what;
        MdlBuilder model;
        const char* answer; // null: saved without a question
        bool saved;
    } cases[] = {
        {"a width of 10", sized_model(3, 1, 1, 1, 10, 4), nullptr, true},
        {"33 skins, cancelled", sized_model(3, 1, 1, 33), "Cancel", false},
        {"33 skins, saved anyway", sized_model(3, 1, 1, 33), "Save anyway", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("m.mdl"), c.model.bytes());
        const std::string original = read_file(dir.file("m.mdl"));
        ModelWindow* w = open_window(dir.file("m.mdl"));
        ASSERT_NE(w, nullptr);
        session.play(click(obj(button(w->toolbar_3d, "Save (Ctrl+S)"))) + "wait 14");
        if (c.answer) {
            GuiObject* choice = button_with_text(c.answer);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(read_file(dir.file("m.mdl")), original); // nothing written while asking
            session.play(click(choice) + "wait 14");
        } else {
            EXPECT_EQ(button_with_text("Save anyway"), nullptr);
        }
        EXPECT_EQ(read_file(dir.file("m.mdl")) != original, c.saved);
    }
}

} // namespace

namespace {

struct ViewState {
    fixed16 distance, pan_x, pan_y;
    int32_t yaw, pitch;
    bool operator==(const ViewState&) const = default;
};

ViewState view_of(const ModelWindow* w, int32_t which) {
    const Pane* p = w->quad_view->panes[which];
    return {p->view.view_distance, p->view.pan_x, p->view.pan_y, w->model->yaw & 4095, w->model->pitch & 4095};
}

std::vector<uint8_t> pixels_of(const GuiSession& session, const Rect& r) {
    std::vector<uint8_t> out;
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x) out.push_back(session.pixel(x, y));
    return out;
}

// The wheel, a both-button zoom (right pressed first) to the nearest
// distance and long right-button pans and a turn: the pane is lost.
std::string lose_the_view(const Rect& r) {
    const int32_t cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
    std::string s = "move " + at(cx, cy) + "\nwait 7\nwheel -40\npass 1\ndown right\nwait 7\ndown left\n";
    for (int i = 1; i <= 6; ++i) s += "move " + at(cx, cy + 8 * i) + "\nwait 7\n";
    s += "up left\nup right\nwait 7\n";
    for (int i = 0; i < 4; ++i) s += "drag " + at(r.x1 + 2, cy) + " " + at(r.x2 - 2, cy) + " right\nwait 7\n";
    s += "drag " + at(r.x1 + 30, r.y2 - 30) + " " + at(r.x1 + 90, r.y2 - 10) + "\nwait 7\n";
    return s;
}

} // namespace

// A model window on a small model written into `dir`, its animation
// stopped so that the panes stay as they are.
ModelWindow* open_still_window(const ScratchDir& dir, const MdlBuilder& model = small_model()) {
    write_file(dir.file("m.mdl"), model.bytes());
    ModelWindow* w = open_window(dir.file("m.mdl"));
    if (w) stop_animation(w->model);
    return w;
}

// "Reset views" and Home bring every pane back to a new window's view of
// the model, however far the view was driven away; nothing is changed.
TEST_F(ModelWindowTest, ResetViewsAndHomeBringALostModelBack) {
    for (const char* how : {"button", "key"}) {
        SCOPED_TRACE(how);
        GuiSession session(0, true);
        ScratchDir dir;
        ModelWindow* w = open_still_window(dir);
        ASSERT_NE(w, nullptr);
        session.play("move 5 300\nwait 7");
        const Rect r = w->quad_view->panes[0]->base.client;
        const ViewState fresh = view_of(w, 0), fresh_side = view_of(w, 1);
        const std::vector<uint8_t> shown = pixels_of(session, r);

        session.play(lose_the_view(r));
        const ViewState lost = view_of(w, 0);
        EXPECT_EQ(lost.distance, nearest_view_distance);
        EXPECT_GT(std::abs(int64_t(lost.pan_x)), 1000 * int64_t(fixed_one));
        EXPECT_NE(lost.yaw, fresh.yaw);
        EXPECT_NE(pixels_of(session, r), shown);

        if (std::string(how) == "button")
            session.play(click(obj(button(w->toolbar_3d, "Reset views (Home)"))) + "move 5 300\nwait 7");
        else
            session.play_keys("move 5 300\nkey home\nwait 7");
        EXPECT_TRUE(view_of(w, 0) == fresh);
        EXPECT_TRUE(view_of(w, 1) == fresh_side);
        EXPECT_EQ(pixels_of(session, r), shown);
        EXPECT_EQ(w->model->changed, 0);
    }
}

// The keys act on the active model window: Space plays and stops, Left and
// Right step the frames, Ctrl+S saves, Ctrl+O opens a browser and Ctrl+W
// closes the active window as its close button does (asking first when
// the model is changed).
TEST_F(ModelWindowTest, TheKeysOfTheActiveWindow) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_still_window(dir, small_model({"a1", "a2", "a3"}));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(active_window, &w->window);
    session.play_keys("key space\npass 1");
    EXPECT_TRUE(w->model->playing);
    session.play_keys("key space\npass 1");
    EXPECT_FALSE(w->model->playing);
    const int32_t frame = w->model->current_frame;
    session.play_keys("key right\npass 1");
    EXPECT_EQ(w->model->current_frame, frame + 1);
    session.play_keys("key left\nkey left\npass 1");
    EXPECT_NE(w->model->current_frame, frame + 1);

    w->model->skins[0]->pixels[0] = 201;
    w->model->changed = 1;
    session.play_keys("ctrl on\nkey s\nctrl off\npass 2");
    EXPECT_EQ(w->model->changed, 0);
    Model* saved = load_mdl(dir.file("m.mdl").c_str(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->skins[0]->pixels[0], 201);
    destroy_model(saved);

    // Ctrl+O: a browser, which becomes the active window; Ctrl+W closes it.
    Window* before = active_window;
    session.play_keys("ctrl on\nkey o\nctrl off\npass 2");
    ASSERT_NE(active_window, before);
    Window* browser = active_window;
    session.play_keys("ctrl on\nkey w\nctrl off\npass 2");
    EXPECT_NE(active_window, browser);
    EXPECT_EQ(model_window_first(), w);
    // A changed model asks before its window closes.
    window_activate(&w->window);
    w->model->changed = 1;
    session.play_keys("ctrl on\nkey w\nctrl off\npass 2");
    EXPECT_EQ(model_window_first(), w) << "asked first";
    w->model->changed = 0;
}

// Take piccy and the S key say in the status line where they wrote, for a
// few seconds; then the line goes and leaves the screen as it was.
TEST_F(ModelWindowTest, PicturesSayWhereTheyWentInTheStatusLine) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_still_window(dir);
    ASSERT_NE(w, nullptr);
    const std::string here = std::filesystem::current_path().string();
    model_picture_counter = 0; // as at the start of a run
    session.play(click(obj(button(w->toolbar_3d, "Take piccy"))) + "move 5 300\nwait 7");
    ASSERT_TRUE(file_exists(dir.file("mdlpic00.bmp")));
    ASSERT_NE(status_line_label(), nullptr);
    EXPECT_STREQ(status_line_label()->text, ("Panes saved as " + here + "/mdlpic00.bmp").c_str());
    session.play_keys("key s\npass 1");
    ASSERT_NE(status_line_label(), nullptr);
    EXPECT_STREQ(status_line_label()->text, ("Screen saved as " + here + "/tarnpic.gif").c_str());
    const GuiObject* line = &status_line_label()->base;
    EXPECT_LE(line->outer.x2, 639);
    EXPECT_EQ(line->outer.y2, 479 - 8);
    session.play("wait " + std::to_string(status_line_ms + 14));
    EXPECT_EQ(status_line_label(), nullptr);
    EXPECT_EQ(session.differs_from_redraw(), 0);
}
