// Undo and redo in model windows, played through the main loop as a user
// plays them: every kind of edit made by its real gesture or button, then
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z; the caption's " *" against the saved
// state, saving in the middle of the history, keys reaching only the active
// model window, and a long random run of edits, undos and redos against a
// replay of the states it went through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/main_sequence.h"
#include "core/memory.h"
#include "core/startup.h"
#include "editor/desktop.h"
#include "editor/model_tree.h"
#include "editor/model_window.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "editor/skin_view.h"
#include "graphics/screenshot.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/label.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "model/edit_history.h"
#include "model/model_operations.h"
#include "platform/input_backend.h"
#include "render/lighting.h"
#include "support/pane_screen.h"

namespace {

// Everything an edit may change, as plain values.
struct ModelState {
    int32_t num_skins = 0, skin_width = 0, skin_height = 0, current_skin = 0;
    std::vector<uint8_t> frames;   // every vertex of every frame, byte for byte
    std::vector<uint8_t> skins;    // every skin's texels, one after another
    std::vector<int32_t> skin_vertices;
    std::vector<std::string> objects; // name, parent and vertex list of each
    std::vector<int32_t> vertex_object;
    int32_t current_object = 0;

    bool operator==(const ModelState&) const = default;
};

ModelState state_of(const Model* model) {
    ModelState s;
    const MdlHeader& h = model->header;
    s.num_skins = h.num_skins;
    s.skin_width = h.skin_width;
    s.skin_height = h.skin_height;
    s.current_skin = model->current_skin;
    for (int32_t f = 0; f < h.num_frames; ++f) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(model->frames[f]);
        s.frames.insert(s.frames.end(), bytes, bytes + size_t(h.num_verts) * sizeof(ModelVertex));
    }
    for (int32_t k = 0; k < h.num_skins; ++k) {
        const Image* skin = model->skins[k];
        s.skins.push_back(uint8_t(skin->width));
        s.skins.push_back(uint8_t(skin->height));
        s.skins.insert(s.skins.end(), skin->pixels, skin->pixels + size_t(skin->width) * skin->height);
    }
    for (int32_t v = 0; v < h.num_verts; ++v) {
        const SkinVertex& sv = model->skin_vertices[v];
        s.skin_vertices.insert(s.skin_vertices.end(), {sv.on_seam, sv.s, sv.t});
    }
    for (int32_t k = 0; k < model->object_count; ++k) {
        std::string text = model->objects[k].name ? model->objects[k].name : "";
        text += " under ";
        text += std::to_string(model->objects[k].parent);
        text += ':';
        if (const ObjectVertices* list = model->object_vertices[k])
            for (int32_t i = 0; i < list->count; ++i) {
                text += ' ';
                text += std::to_string(list->vertices[i]);
            }
        s.objects.push_back(text);
    }
    if (model->vertex_object) s.vertex_object.assign(model->vertex_object, model->vertex_object + h.num_verts);
    s.current_object = model->current_object;
    return s;
}

std::string at(int32_t x, int32_t y) {
    std::string s = std::to_string(x);
    s += ' ';
    s += std::to_string(y);
    return s;
}
std::string move_to(int32_t x, int32_t y) {
    std::string s = "move ";
    s += at(x, y);
    s += '\n';
    return s;
}
std::string click(const GuiObject* obj) {
    return move_to((obj->outer.x1 + obj->outer.x2) / 2, (obj->outer.y1 + obj->outer.y2) / 2) +
           "wait 7\ndown left\nup left\nwait 7\n";
}

const char* const ctrl_z = "ctrl on\nkey z\nctrl off\n";
const char* const ctrl_y = "ctrl on\nkey y\nctrl off\n";
const char* const ctrl_shift_z = "ctrl on\nshift on\nkey z\nshift off\nctrl off\n";

Button* button(const Toolbar* bar, const char* tooltip) {
    for (int32_t i = 0; i < bar->button_count; ++i)
        if (bar->buttons[i]->label.base.tooltip_text && std::string(bar->buttons[i]->label.base.tooltip_text) == tooltip)
            return bar->buttons[i];
    ADD_FAILURE() << "no button " << tooltip;
    return nullptr;
}

bool marked(const ModelWindow* w) {
    const char* text = w->window.title_label->text;
    return text && std::strstr(text, " *") != nullptr;
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override { load_lighting_map(); }
    void TearDown() override {
        free_lighting_map();
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }

    // Plays a script through main_loop_pass, keys and all, until it runs out.
    // Modifiers outlive a script (as held keys would): each starts with all
    // of them released.
    void run(const std::string& script) {
        std::string text = "shift off\nctrl off\nalt off\n";
        text += script;
        text += '\n';
        write_file(files_.file("script.txt"), text);
        ASSERT_TRUE(input_select_headless(files_.file("script.txt").c_str(), true));
        int guard = 0;
        while (main_loop_pass() && ++guard < 1000000) {
        }
    }

    ModelWindow* open_board(const std::string& name = "board.mdl", int frames = 2) {
        const std::string path = files_.file(name);
        write_file(path, board_model(frames).bytes());
        Model* model = load_model_file(path);
        if (!model) return nullptr;
        ModelWindow* w = reinterpret_cast<ModelWindow*>(model_window_open(model, path.c_str()));
        run("pass 1");
        return w;
    }

    PaneSettings settings_;
    ScratchDir files_;
};

Pane* main_pane(const ModelWindow* w) { return w->quad_view->panes[quad_top_left]; }

// Where vertex v shows in the window's main pane, and a point a fraction
// (in tenths) of the way from vertex a to vertex b.
std::array<int32_t, 2> vertex_at(const ModelWindow* w, int32_t v) {
    const ModelVertex& sv = main_pane(w)->view.screen_vertices[v];
    return {sv.x, sv.y};
}
std::array<int32_t, 2> between(const ModelWindow* w, int32_t a, int32_t b, int32_t across, int32_t down) {
    const auto p = vertex_at(w, a), q = vertex_at(w, b);
    return {p[0] + (q[0] - p[0]) * across / 10, p[1] + (q[1] - p[1]) * down / 10};
}

// Vertex markers on in the main pane, and the board's first object (squares
// A and B) chosen, as a click in the tree would.
void vertices_editable(ModelWindow* w) {
    main_pane(w)->view.show_vertex_markers = 1;
    select_object(w->model, 1);
}

// The tree follows the model: a node for every skin and every object.
void expect_tree_follows(const ModelWindow* w) {
    const TreeNode* skins = w->model_tree->root ? w->model_tree->root->first_child : nullptr;
    ASSERT_NE(skins, nullptr);
    int32_t skin_nodes = 0;
    for (const TreeNode* n = skins->first_child; n; n = n->next) ++skin_nodes;
    EXPECT_EQ(skin_nodes, w->model->header.num_skins);
    for (int32_t k = 1; k <= w->model->object_count; ++k)
        EXPECT_NE(model_tree_object_node(w->model_tree, k), nullptr) << "object " << k;
    EXPECT_EQ(model_tree_object_node(w->model_tree, w->model->object_count + 1), nullptr);
}

enum class Edit { vertex_drag, paint_stroke, flood_fill, group, ungroup, new_skin, resample, reduce };

class UndoEdits : public UndoTest {
protected:
    void prepare(ModelWindow* w, Edit edit) {
        Model* model = w->model;
        switch (edit) {
        case Edit::vertex_drag:
            vertices_editable(w);
            break;
        case Edit::group:
        case Edit::ungroup:
            select_object(model, 1);
            set_vertex_flags(model, 2, vertex_flag_selected, 0);
            set_vertex_flags(model, 3, vertex_flag_selected, 0);
            if (edit == Edit::ungroup) {
                run(click(&button(w->toolbar_3d, "Group")->label.base));
                ASSERT_EQ(+model->object_count, 3);
                select_object(model, 3);
            }
            break;
        default:
            break;
        }
        set_current_colour(100);
        run("pass 1");
    }

    // The edit through its gesture or button.
    void make(ModelWindow* w, Edit edit) {
        switch (edit) {
        case Edit::vertex_drag: {
            const auto v = vertex_at(w, 0);
            run(move_to(v[0] + 4, v[1]) + "drag " + at(v[0], v[1]) + " " + at(v[0] + 12, v[1] + 7) + "\npass 1");
            break;
        }
        case Edit::paint_stroke: {
            const auto from = between(w, 0, 4, 7, 3), to = between(w, 0, 4, 2, 7);
            run(move_to(from[0], from[1]) + "down left\n" + move_to(to[0], to[1]) + "up left\npass 1");
            break;
        }
        case Edit::flood_fill: {
            const auto p = between(w, 0, 4, 3, 3);
            run(move_to(p[0], p[1]) + "down right\nup right\npass 1");
            break;
        }
        case Edit::group:
            run(click(&button(w->toolbar_3d, "Group")->label.base));
            break;
        case Edit::ungroup:
            run(click(&button(w->toolbar_3d, "Ungroup")->label.base));
            break;
        case Edit::new_skin: {
            Image* picture = image_alloc(board::skin_width, board::skin_height);
            for (int32_t i = 0; i < board::skin_width * board::skin_height; ++i) picture->pixels[i] = uint8_t(90 + i % 7);
            const Rect pane = main_pane(w)->base.client;
            run("move 5 300\ndown left\nwait 7");
            drag_start(picture, drag_kind_picture, picture, [] {
                if (drag_state.payload) mem_free(drag_state.payload);
            });
            run(move_to(pane.x1 + 30, pane.y1 + 40) + "wait 600\nup left\nwait 7");
            break;
        }
        case Edit::resample:
            run(click(&button(w->toolbar_3d, "Resample skins")->label.base));
            break;
        case Edit::reduce:
            run(click(&button(w->toolbar_3d, "Reduce skins")->label.base));
            break;
        }
    }
};

// Each kind of edit: Ctrl+Z gives back the exact model it had before, and
// the caption loses its " *"; Ctrl+Y and Ctrl+Shift+Z give back the edited
// one, and the mark.
TEST_F(UndoEdits, EveryKindOfEditIsUndoneAndRedoneByTheKeys) {
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"vertex drag", Edit::vertex_drag}, {"paint stroke", Edit::paint_stroke}, {"flood fill", Edit::flood_fill},
        {"group", Edit::group},             {"ungroup", Edit::ungroup},           {"new skin", Edit::new_skin},
        {"resample skins", Edit::resample}, {"reduce skins", Edit::reduce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiSession session(0, true);
        ModelWindow* w = open_board();
        ASSERT_NE(w, nullptr);
        prepare(w, c.edit);
        ASSERT_TRUE(model_window_save(w));
        run("pass 1");
        ASSERT_FALSE(marked(w));
        const ModelState before = state_of(w->model);

        make(w, c.edit);
        const ModelState after = state_of(w->model);
        ASSERT_FALSE(after == before) << "the edit changed nothing";
        EXPECT_TRUE(marked(w));
        EXPECT_EQ(&active_window->base, &w->window.base);

        const struct {
            const char* keys;
            bool edited;
        } steps[] = {{ctrl_z, false}, {ctrl_y, true}, {ctrl_y, true}, {ctrl_z, false}, {ctrl_shift_z, true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.keys);
            run(std::string(step.keys) + "pass 1");
            EXPECT_TRUE(state_of(w->model) == (step.edited ? after : before));
            EXPECT_EQ(marked(w), step.edited);
            EXPECT_EQ(w->model->changed != 0, step.edited);
            EXPECT_EQ(w->skin_view->picture, w->model->shown_skin);
            expect_tree_follows(w);
        }
    }
}

// Saving keeps the history: undoing past the saved state marks the model
// changed again, and coming back to it clears the mark.
TEST_F(UndoEdits, SavingKeepsTheHistoryAndMovesTheSavedPoint) {
    GuiSession session(0, true);
    ModelWindow* w = open_board();
    ASSERT_NE(w, nullptr);
    prepare(w, Edit::flood_fill);
    const ModelState loaded = state_of(w->model);
    make(w, Edit::flood_fill);
    const ModelState filled = state_of(w->model);
    ASSERT_TRUE(model_window_save(w));
    run("pass 1");
    EXPECT_FALSE(marked(w));
    set_current_colour(150);
    make(w, Edit::paint_stroke);
    const ModelState painted = state_of(w->model);
    ASSERT_FALSE(painted == filled);
    EXPECT_TRUE(marked(w));

    const struct {
        const char* keys;
        const ModelState* state;
        bool marked;
    } steps[] = {{ctrl_z, &filled, false}, {ctrl_z, &loaded, true}, {ctrl_z, &loaded, true},
                 {ctrl_y, &filled, false}, {ctrl_shift_z, &painted, true}, {ctrl_z, &filled, false}};
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(n++);
        run(std::string(step.keys) + "pass 1");
        EXPECT_TRUE(state_of(w->model) == *step.state);
        EXPECT_EQ(marked(w), step.marked);
    }
    // The file holds the filled model: what undo came back to.
    Model* again = load_model_file(files_.file("board.mdl"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(state_of(again).skins, filled.skins);
    destroy_model(again);
}

// The keys go to the active window, and only as Ctrl+Z, Ctrl+Y and
// Ctrl+Shift+Z: a plain z does nothing, and Ctrl+S is no screenshot (S
// alone still is).
TEST_F(UndoEdits, TheKeysReachOnlyTheActiveModelWindow) {
    GuiSession session(0, true);
    ModelWindow* first = open_board("first.mdl");
    ASSERT_NE(first, nullptr);
    prepare(first, Edit::flood_fill);
    const ModelState first_before = state_of(first->model);
    make(first, Edit::flood_fill);
    const ModelState first_after = state_of(first->model);
    ModelWindow* second = open_board("second.mdl");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(active_window, &second->window);
    const ModelState second_before = state_of(second->model);

    run(std::string("key z\nshift on\nkey z\nkey Z\nshift off\nkey y\n") + ctrl_z + "pass 1");
    EXPECT_TRUE(state_of(first->model) == first_after) << "the first window is not the active one";
    EXPECT_TRUE(state_of(second->model) == second_before);

    window_activate(&first->window);
    run("key z\nkey y\npass 1");
    EXPECT_TRUE(state_of(first->model) == first_after) << "no Ctrl, no undo";
    run(std::string(ctrl_z) + "pass 1");
    EXPECT_TRUE(state_of(first->model) == first_before);

    // With a window that is no model window active the keys do nothing.
    window_activate(&second->window);
    run(std::string(ctrl_y) + "pass 1");
    EXPECT_TRUE(state_of(first->model) == first_before);

    run("ctrl on\nkey s\nctrl off\npass 1");
    EXPECT_FALSE(file_exists(screenshot_name));
    run("key s\npass 1");
    EXPECT_TRUE(file_exists(screenshot_name));
}

// Shown in other player colours (the translated copy), a stroke still paints
// the skin itself, is undone there, and the copy follows.
TEST_F(UndoEdits, StrokesOverPlayerColoursPaintTheSkinItself) {
    GuiSession session(0, true);
    ModelWindow* w = open_board();
    ASSERT_NE(w, nullptr);
    run(click(&button(w->toolbar_3d, "Change armour colour")->label.base) + "pass 1");
    ASSERT_EQ(w->model->shown_skin, w->model->translated_skin);
    prepare(w, Edit::paint_stroke);
    const ModelState before = state_of(w->model);
    make(w, Edit::paint_stroke);
    const ModelState after = state_of(w->model);
    ASSERT_FALSE(after == before) << "the stroke reached the stored skin";
    // The copy shown is the skin translated afresh.
    auto shown_matches = [&] {
        const Image* shown = w->model->shown_skin;
        const std::vector<uint8_t> pixels(shown->pixels, shown->pixels + size_t(shown->width) * shown->height);
        translate_skin(w->model);
        return w->model->shown_skin == shown &&
               std::vector<uint8_t>(shown->pixels, shown->pixels + size_t(shown->width) * shown->height) == pixels;
    };
    EXPECT_TRUE(shown_matches());
    run(std::string(ctrl_z) + "pass 1");
    EXPECT_TRUE(state_of(w->model) == before);
    EXPECT_TRUE(shown_matches());
    run(std::string(ctrl_y) + "pass 1");
    EXPECT_TRUE(state_of(w->model) == after);
    EXPECT_TRUE(shown_matches());
}

/*
================
A long run

Strokes, fills and vertex drags at random places, undos, redos and saves,
through the main loop; the model is compared after every step with the
state the run's own replay says it must be in (the states the edits made,
walked back and forth), and the caption with whether that is the saved one.
================
*/
TEST_F(UndoEdits, ALongRandomRunEndsAsItsReplay) {
    GuiSession session(0, true);
    ModelWindow* w = open_board("long.mdl", 3);
    ASSERT_NE(w, nullptr);
    vertices_editable(w);
    run("pass 1");
    std::vector<ModelState> states = {state_of(w->model)};
    size_t present = 0, saved = 0;
    std::mt19937 random(1414);
    auto pick = [&](int n) { return int32_t(random() % uint32_t(n)); };
    // A point inside one of the board's three squares.
    auto somewhere = [&] {
        static const int32_t corners[3][2] = {{0, 4}, {1, 5}, {6, 9}};
        const auto& c = corners[pick(3)];
        return between(w, c[0], c[1], 1 + pick(9), 1 + pick(9));
    };
    int undos = 0, redos = 0, edits = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const int what = pick(10);
        if (what < 3) {
            run(std::string(ctrl_z) + "pass 1");
            if (present > 0) --present, ++undos;
        } else if (what < 5) {
            run(std::string(pick(2) ? ctrl_y : ctrl_shift_z) + "pass 1");
            if (present + 1 < states.size()) ++present, ++redos;
        } else if (what == 5) {
            ASSERT_TRUE(model_window_save(w));
            saved = present;
        } else {
            set_current_colour(uint8_t(pick(256)));
            if (what == 6) {
                const auto p = somewhere();
                run(move_to(p[0], p[1]) + "down right\nup right\npass 1");
            } else if (what < 9) {
                const auto a = somewhere(), b = somewhere();
                run(move_to(a[0], a[1]) + "down left\n" + move_to(b[0], b[1]) + "up left\npass 1");
            } else {
                const auto v = vertex_at(w, pick(6));
                run(move_to(v[0] + 3, v[1]) + "drag " + at(v[0], v[1]) + " " +
                    at(v[0] + pick(21) - 10, v[1] + pick(21) - 10) + "\npass 1");
            }
            const ModelState now = state_of(w->model);
            if (!(now == states[present])) {
                states.resize(present + 1);
                states.push_back(now);
                ++present;
                ++edits;
                if (saved >= present) saved = SIZE_MAX; // the saved state was undone and is gone
            }
        }
        ASSERT_TRUE(state_of(w->model) == states[present]);
        ASSERT_EQ(marked(w), present != saved);
    }
    EXPECT_GT(edits, 20);
    EXPECT_GT(undos, 10);
    EXPECT_GT(redos, 5);
}

} // namespace
