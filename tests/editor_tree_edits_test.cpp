// The model tree's buttons in scripted sessions: a press chooses a frame or
// a skin and Shift+press extends the run; Rename (the button, F2 or a
// double click) types the name in place; Delete (asking before an
// animation's last frame, refusing the model's last frame), Duplicate,
// Group and Ungroup of frames and skins; a frame dragged onto another.
// Each is one step that Ctrl+Z takes back, and the tree follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/startup.h"
#include "editor/model_tree.h"
#include "editor/model_window.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/edit_field.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "model/edit_history.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/model_window_session.h"
#include "support/mdl_builder.h"

namespace {

class TreeEditsTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
};

// A window on a model of the frames and skins given, its tree pinned open.
ModelWindow* open_pinned(GuiSession& session, ScratchDir& dir, const std::vector<std::string>& frames, int skins = 1) {
    MdlBuilder b = small_model(frames);
    for (int k = 1; k < skins; ++k) b.add_skin(uint8_t(7 + k));
    write_file(dir.file("m.mdl"), b.bytes());
    ModelWindow* w = open_model_window(dir.file("m.mdl"));
    if (!w) return nullptr;
    session.run(centre_click(&w->tree_button->label.base) + "\npass 2");
    EXPECT_FALSE(w->model_tree->base.hidden);
    EXPECT_FALSE(w->tree_tools->base.hidden);
    return w;
}

TreeNode* named(TreeNode* n, const std::string& text) {
    for (; n; n = n->next) {
        if (n->text && text == n->text) return n;
        if (TreeNode* found = named(n->first_child, text)) return found;
    }
    return nullptr;
}

std::string press(ModelWindow* w, const std::string& text, bool shift = false) {
    TreeNode* n = named(w->model_tree->root, text);
    EXPECT_NE(n, nullptr) << text;
    if (!n) return "";
    // Its animation opened first, as a press on the box would.
    for (TreeNode* p = n->parent; p; p = p->parent) tree_node_expand(p);
    tree_layout(w->model_tree);
    return std::string(shift ? "shift on\n" : "") + click_node(w->model_tree, n) + (shift ? "\nshift off\n" : "\n");
}

std::string tool(ModelWindow* w, const std::string& tooltip) {
    const Toolbar* bar = w->tree_tools;
    for (int32_t i = 0; i < bar->button_count; ++i)
        if (tooltip == bar->buttons[i]->label.base.tooltip_text) return centre_click(&bar->buttons[i]->label.base) + "\n";
    ADD_FAILURE() << "no button " << tooltip;
    return "";
}

std::string names(const Model* m) {
    std::string out;
    for (int32_t f = 0; f < m->header.num_frames; ++f) {
        if (model_frame_group(m, f) >= 0 && m->frame_groups[model_frame_group(m, f)].first_frame == f) out += "[";
        out += std::string(m->frame_infos[f].name, strnlen(m->frame_infos[f].name, 16));
        const int32_t g = model_frame_group(m, f);
        if (g >= 0 && m->frame_groups[g].first_frame + m->frame_groups[g].frame_count - 1 == f) out += "]";
        out += " ";
    }
    return out;
}

std::vector<std::string> marked(const TreeNode* n) {
    std::vector<std::string> out;
    for (; n; n = n->next) {
        if (n->marked) out.push_back(n->text);
        for (const std::string& s : marked(n->first_child)) out.push_back(s);
    }
    return out;
}

const std::string undo = "ctrl on\nkey z\nctrl off\npass 2\n";
const std::string redo = "ctrl on\nkey y\nctrl off\npass 2\n";

TEST_F(TreeEditsTest, AShiftPressExtendsTheRunAndGroupAndUngroupAreUndoable) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1", "stand2", "run1", "run2", "run3"});
    ASSERT_NE(w, nullptr);
    session.run(press(w, "run1") + press(w, "run3", true));
    EXPECT_EQ(marked(w->model_tree->root), (std::vector<std::string>{"run1", "run2", "run3"}));
    session.run(tool(w, "Group"));
    EXPECT_EQ(names(w->model), "stand1 stand2 [run1 run2 run3] ");
    ASSERT_EQ(w->model->frame_group_count, 1);
    // 0.1 s a frame: the third ends at 0.3 s, as a reader reads the single 0.3.
    EXPECT_EQ(w->model->frame_groups[0].intervals[2].seconds, 19660);
    EXPECT_TRUE(w->model->changed);
    session.save(dir.file("grouped.bmp"));
    session.run(undo);
    EXPECT_EQ(names(w->model), "stand1 stand2 run1 run2 run3 ");
    EXPECT_FALSE(w->model->changed);
    session.run(redo);
    EXPECT_EQ(names(w->model), "stand1 stand2 [run1 run2 run3] ");
    // The group's frame nodes now hang under the group's timed animation.
    session.run(press(w, "run2") + tool(w, "Ungroup"));
    EXPECT_EQ(names(w->model), "stand1 stand2 run1 run2 run3 ");
    EXPECT_EQ(w->history->step_count, 2);
}

// A press on a frame group's own node chooses the group's frames: Ungroup
// then takes the group pressed apart.
TEST_F(TreeEditsTest, APressOnAGroupsNodeChoosesItsFramesForUngroup) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1", "run1", "run2", "run3"});
    ASSERT_NE(w, nullptr);
    session.run(press(w, "run1") + press(w, "run3", true) + tool(w, "Group"));
    ASSERT_EQ(names(w->model), "stand1 [run1 run2 run3] ");
    session.run(press(w, "stand1") + press(w, "Group1"));
    // Marked under the group and under the animation of their name.
    EXPECT_EQ(marked(w->model_tree->root), (std::vector<std::string>{"run1", "run2", "run3", "run1", "run2", "run3"}));
    session.run(tool(w, "Ungroup"));
    EXPECT_EQ(names(w->model), "stand1 run1 run2 run3 ");
    session.run(undo);
    EXPECT_EQ(names(w->model), "stand1 [run1 run2 run3] ");
}

TEST_F(TreeEditsTest, RenameTypesTheNameInPlaceAndTheFieldTakesEveryKey) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1", "stand2", "run1"});
    ASSERT_NE(w, nullptr);
    // F2 opens the field on the chosen frame.
    session.run(press(w, "run1") + "key f2\npass 2");
    ASSERT_NE(w->rename_field, nullptr);
    EXPECT_EQ(edit_field_active, w->rename_field);
    EXPECT_EQ(std::string(w->rename_field->text), "run1");
    // Home, Delete, Right, Backspace... and S types an S; 16 bytes at most.
    session.run("key home\nkey delete\nkey right\nkey backspace\nkey S\nkey end\nkey 2\npass 1");
    EXPECT_EQ(std::string(w->rename_field->text), "Sn12");
    session.save(dir.file("renaming.bmp"));
    session.run("key end\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n" + std::string("key w\nkey a\nkey l\nkey k\n") +
                "key 0\nkey 1\nkey 2\nkey 3\nkey 4\nkey 5\nkey 6\nkey 7\nkey 8\nkey 9\nkey x\nkey y\nkey z\npass 1");
    EXPECT_EQ(std::string(w->rename_field->text), "walk0123456789xy");
    session.run("key enter\npass 2");
    EXPECT_EQ(w->rename_field, nullptr);
    EXPECT_EQ(names(w->model), "stand1 stand2 walk0123456789xy ");
    EXPECT_NE(named(w->model_tree->root, "walk0123456789xy"), nullptr);
    // ESC cancels; the Rename button and a double click open it too.
    session.run(press(w, "stand1") + tool(w, "Rename") + "key x\nkey esc\npass 2");
    EXPECT_EQ(w->rename_field, nullptr);
    EXPECT_EQ(names(w->model), "stand1 stand2 walk0123456789xy ");
    TreeNode* n = named(w->model_tree->root, "stand2");
    int32_t depth = 0;
    const int32_t y = w->model_tree->base.client.y1 + row_of(n, &depth) * font_height + font_height / 2 -
                      w->model_tree->base.scroll_y;
    const int32_t x = w->model_tree->base.client.x1 + depth * tree_indent + tree_indent + 14;
    session.run("move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nup left\nwait 50\ndown left\nup left\nwait 300\n" +
                "key end\nkey backspace\nkey 9\nkey enter\npass 2");
    EXPECT_EQ(names(w->model), "stand1 stand9 walk0123456789xy ");
    session.run(undo);
    EXPECT_EQ(names(w->model), "stand1 stand2 walk0123456789xy ");
    // A press elsewhere in the tree drops the name being typed.
    session.run(press(w, "stand1") + "key f2\nkey x\npass 1\n" + press(w, "stand2"));
    EXPECT_EQ(w->rename_field, nullptr);
    EXPECT_EQ(edit_field_active, nullptr);
    EXPECT_EQ(names(w->model), "stand1 stand2 walk0123456789xy ");
}

TEST_F(TreeEditsTest, DeleteAsksBeforeAnAnimationsLastFrameAndKeepsTheModelsLast) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1", "stand2", "run1"});
    ASSERT_NE(w, nullptr);
    session.run(press(w, "stand2") + tool(w, "Delete"));
    EXPECT_EQ(names(w->model), "stand1 run1 ");
    EXPECT_TRUE(notice_texts().empty());
    // run1 is all of its animation: asked first; Cancel keeps it.
    session.run(press(w, "run1") + tool(w, "Delete"));
    ASSERT_EQ(notice_texts(), std::vector<std::string>{"This deletes the last frame of the animation run. Delete it?"});
    session.run(centre_click(&notice_button("Cancel")->label.base) + "\npass 2");
    EXPECT_EQ(names(w->model), "stand1 run1 ");
    session.run(press(w, "run1") + tool(w, "Delete"));
    session.run(centre_click(&notice_button("Delete")->label.base) + "\npass 2");
    EXPECT_EQ(names(w->model), "stand1 ");
    // The last frame stays.
    session.run(press(w, "stand1") + tool(w, "Delete"));
    ASSERT_EQ(notice_texts(), std::vector<std::string>{"The model's last frame cannot be deleted."});
    session.run(centre_click(&notice_button("OK")->label.base) + "\npass 2");
    EXPECT_EQ(names(w->model), "stand1 ");
    // The notices took the keys' window: it is clicked again first.
    session.run(centre_click(&w->window.title_label->base) + "\n" + undo + undo);
    EXPECT_EQ(names(w->model), "stand1 stand2 run1 ");
}

TEST_F(TreeEditsTest, DuplicateAndADraggedFrameMove) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1", "stand2", "run1"});
    ASSERT_NE(w, nullptr);
    session.run(press(w, "stand1") + press(w, "stand2", true) + tool(w, "Duplicate"));
    EXPECT_EQ(names(w->model), "stand1 stand1 stand2 stand2 run1 ");
    session.run(undo);
    EXPECT_EQ(names(w->model), "stand1 stand2 run1 ");
    // run1 dragged onto stand1 becomes frame 0.
    TreeNode* from = named(w->model_tree->root, "run1");
    TreeNode* to = named(w->model_tree->root, "stand1");
    tree_node_expand(to->parent);
    tree_layout(w->model_tree);
    int32_t depth = 0;
    const GuiObject* t = &w->model_tree->base;
    const int32_t x = t->client.x1 + 3 * tree_indent + 14;
    const int32_t fy = t->client.y1 + row_of(from, &depth) * font_height + font_height / 2;
    const int32_t ty = t->client.y1 + row_of(to, &depth) * font_height + font_height / 2;
    session.run("move " + str(x) + " " + str(fy) + "\nwait 14\ndown left\nmove " + str(x) + " " + str(fy + 6) + "\nmove " +
                str(x) + " " + str(ty) + "\nwait 14\nup left\nwait 300\npass 2");
    EXPECT_EQ(names(w->model), "run1 stand1 stand2 ");
    EXPECT_EQ(marked(w->model_tree->root), std::vector<std::string>{"run1"});
    session.run(undo);
    EXPECT_EQ(names(w->model), "stand1 stand2 run1 ");
}

// Duplicate reads the limits table: past the original engines' 256 frames
// it asks first (Cancel leaves the model, "Go ahead" copies), and past the
// 1024 current source ports load it refuses with the reason.
TEST_F(TreeEditsTest, DuplicateAsksPastTheOriginalEnginesAndRefusesPastCurrentPorts) {
    const struct {
        int32_t frames;
        const char* answer; // the question's button pressed; null: a refusal, told
        int32_t after;
        const char* text;
    } cases[] = {
        {256, "Cancel", 256, "Duplicating the frames gives 257 frames, more than 256, which the original Quake engines refuse."},
        {256, "Go ahead", 257, "Duplicating the frames gives 257 frames, more than 256, which the original Quake engines refuse."},
        {1024, nullptr, 1024,
         "Duplicating the frames would give 1025 frames, more than 1024, which current source ports refuse. The frames "
         "are left as they are."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "refused");
        GuiSession session(0, true);
        ScratchDir dir;
        std::vector<std::string> frames;
        for (int32_t i = 0; i < c.frames; ++i) frames.push_back("stand" + std::to_string(i + 1));
        ModelWindow* w = open_pinned(session, dir, frames);
        ASSERT_NE(w, nullptr);
        session.run(press(w, "stand1") + tool(w, "Duplicate"));
        EXPECT_EQ(w->model->header.num_frames, c.frames); // nothing yet
        std::vector<std::string> texts = notice_texts();
        for (std::string& text : texts) std::replace(text.begin(), text.end(), '\r', ' '); // the notice's line breaks
        EXPECT_EQ(texts, std::vector<std::string>{c.text});
        Button* button = notice_button(c.answer ? c.answer : "OK");
        ASSERT_NE(button, nullptr);
        session.run(centre_click(&button->label.base) + "\npass 2");
        EXPECT_EQ(w->model->header.num_frames, c.after);
        EXPECT_EQ(w->history->step_count, c.after - c.frames);
    }
}

TEST_F(TreeEditsTest, SkinsGroupUngroupAndTheLastSkinStays) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_pinned(session, dir, {"stand1"}, 3);
    ASSERT_NE(w, nullptr);
    session.run(press(w, "Skin1") + press(w, "Skin2", true) + tool(w, "Group"));
    ASSERT_EQ(w->model->skin_entry_count, 2);
    EXPECT_TRUE(w->model->skin_entries[0].is_group);
    EXPECT_EQ(w->model->skin_entries[0].picture_count, 2);
    EXPECT_NE(named(w->model_tree->root, "Picture2"), nullptr);
    session.run(press(w, "Skin1") + tool(w, "Ungroup"));
    EXPECT_EQ(w->model->skin_entry_count, 3);
    session.run(press(w, "Skin3") + tool(w, "Duplicate"));
    EXPECT_EQ(w->model->skin_entry_count, 4);
    EXPECT_EQ(w->model->skins[3]->pixels[0], w->model->skins[2]->pixels[0]);
    session.run(undo);
    EXPECT_EQ(w->model->skin_entry_count, 3);
    session.run(press(w, "Skin1") + press(w, "Skin3", true) + tool(w, "Delete"));
    ASSERT_EQ(notice_texts(), std::vector<std::string>{"The model's last skin cannot be deleted."});
    session.run(centre_click(&notice_button("OK")->label.base) + "\npass 2");
    session.run(press(w, "Skin2") + tool(w, "Delete"));
    EXPECT_EQ(w->model->skin_entry_count, 2);
    EXPECT_EQ(w->model->header.num_skins, 2);
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

// A picture dropped on a skin's node replaces that skin (on a skin group's
// picture, that picture), scaled to the skin size with a notice; dropped
// elsewhere it is a new skin, as before.
TEST_F(TreeEditsTest, APictureDroppedOnASkinReplacesIt) {
    struct Case {
        const char* node;
        int32_t picture; // which picture it replaces
        int32_t width, height;
        bool notice;
    };
    for (const Case c : {Case{"Skin1", 0, 8, 4, false}, Case{"Picture2", 2, 4, 2, true}}) {
        SCOPED_TRACE(c.node);
        GuiSession session(0, true);
        ScratchDir dir;
        ModelWindow* w = open_pinned(session, dir, {"stand1"}, 3);
        ASSERT_NE(w, nullptr);
        session.run(press(w, "Skin2") + press(w, "Skin3", true) + tool(w, "Group"));
        ASSERT_NE(named(w->model_tree->root, "Picture2"), nullptr);
        const int32_t steps = w->history->step_count;
        const uint8_t before = w->model->skins[c.picture]->pixels[2];
        Image* image = image_alloc(c.width, c.height);
        for (int32_t i = 0; i < c.width * c.height; ++i) image->pixels[i] = uint8_t(i % 2 ? 99 : 98);
        TreeNode* target = named(w->model_tree->root, c.node);
        int32_t depth = 0;
        const int32_t y = w->model_tree->base.client.y1 + row_of(target, &depth) * font_height + font_height / 2;
        session.run("move 5 300\ndown left\nwait 7");
        drag_start(image, drag_kind_picture, image, [] {
            if (drag_state.payload) mem_free(drag_state.payload);
        });
        session.run("move " + str(w->model_tree->base.client.x1 + 40) + " " + str(y) + "\nwait 300\nup left\nwait 7\npass 2");
        EXPECT_EQ(w->model->header.num_skins, 3) << "replaced, not added";
        EXPECT_EQ(w->history->step_count, steps + 1);
        const Image* skin = w->model->skins[c.picture];
        ASSERT_EQ(skin->width, 8);
        // Nearest texel: the 4 x 2 picture's texel (1, 0) covers skin texels 2 and 3.
        EXPECT_EQ(skin->pixels[1], c.width == 8 ? 99 : 98);
        EXPECT_EQ(skin->pixels[2], c.width == 8 ? 98 : 99);
        EXPECT_EQ(w->model->current_skin, c.picture);
        const std::vector<std::string> notices = notice_texts();
        if (c.notice) {
            ASSERT_EQ(notices, std::vector<std::string>{"The picture is 4 x 2 texels: it was scaled to the skin's 8 x 4."});
            session.run(centre_click(&notice_button("OK")->label.base) + "\npass 2");
        } else {
            EXPECT_TRUE(notices.empty());
        }
        session.run(centre_click(&w->window.title_label->base) + "\n" + undo);
        EXPECT_EQ(w->model->skins[c.picture]->pixels[2], before);
    }
}

} // namespace
