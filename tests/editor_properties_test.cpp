// The "Model properties" window in a scripted session: Alt+Enter and the
// toolbar button open it; a flag's check box, the sync type, an eye
// coordinate and a frame's duration are each one undoable edit, and the
// window follows undo and redo; the facts; "rotate" turns a playing model
// as the game does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/startup.h"
#include "editor/model_properties.h"
#include "editor/model_window.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/edit_field.h"
#include "gui/label.h"
#include "gui/taskbar.h"
#include "gui/toolbar.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "render/animation.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/model_window_session.h"
#include "support/mdl_builder.h"

namespace {

class PropertiesTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
};

ModelWindow* open_window(ScratchDir& dir) {
    MdlBuilder b = small_model({"stand1", "stand2"});
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {0.25f, 0.5f};
    group.frames = {builder_frame("glow1", 5), builder_frame("glow2", 5)};
    b.frames.push_back(group);
    write_file(dir.file("m.mdl"), b.bytes());
    return open_model_window(dir.file("m.mdl"));
}

// The children of the properties window of a kind, in the order made.
template <typename T>
std::vector<T*> children(Window* window, GuiEventRoutine kind) {
    std::vector<T*> out;
    for (GuiObject* c = window->base.first_child; c; c = c->next_sibling)
        if (c->on_event == kind) out.push_back(reinterpret_cast<T*>(c));
    return out;
}

CheckBox* box_named(Window* window, const std::string& start) {
    for (GuiObject* c = window->base.first_child; c; c = c->next_sibling) {
        const Label* l = reinterpret_cast<const Label*>(c);
        if (c->on_event != window->base.first_child->on_event && l->text && std::string(l->text).rfind(start, 0) == 0 &&
            c->paint != label_paint)
            return reinterpret_cast<CheckBox*>(c);
    }
    return nullptr;
}

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

std::string typed_over(const std::string& text) {
    std::string out = "key end\n";
    for (int i = 0; i < 24; ++i) out += "key backspace\n";
    for (char c : text) out += "key " + std::string(1, c) + "\n";
    return out + "key enter\npass 2\n";
}

const std::string undo = "ctrl on\nkey z\nctrl off\npass 2\n";
const std::string redo = "ctrl on\nkey y\nctrl off\npass 2\n";

TEST_F(PropertiesTest, EachFieldIsOneUndoableEditAndTheWindowFollows) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_window(dir);
    ASSERT_NE(w, nullptr);
    Model* m = w->model;
    session.run("pass 1\nalt on\nkey enter\nalt off\npass 2");
    Window* props = model_properties_of(w);
    ASSERT_NE(props, nullptr);
    // The toolbar's button brings the same window back, not a second one.
    session.run(centre_click(&toolbar_button(w->toolbar_3d, "Model properties")->label.base));
    EXPECT_EQ(model_properties_of(w), props);
    EXPECT_EQ(windows_titled("Model properties").size(), 1u);

    CheckBox* rotate = box_named(props, "Rotate");
    ASSERT_NE(rotate, nullptr);
    session.run(centre_click(&rotate->label.base) + "\npass 2");
    EXPECT_EQ(m->header.flags, 8);
    CheckBox* gib = box_named(props, "Gib blood");
    ASSERT_NE(gib, nullptr);
    session.run(centre_click(&gib->label.base) + "\npass 2");
    EXPECT_EQ(m->header.flags, 12);
    EXPECT_EQ(w->history->step_count, 2);
    // Undo (the properties window's keys are its model window's): the box follows.
    session.run(undo);
    EXPECT_EQ(m->header.flags, 8);
    EXPECT_FALSE(gib->checked);
    session.run(redo);
    EXPECT_TRUE(gib->checked);

    // The sync type.
    std::vector<Button*> buttons = children<Button>(props, button_event);
    Button* sync = nullptr;
    for (Button* b : buttons)
        if (b->label.text && (std::string(b->label.text) == "Synced")) sync = b;
    ASSERT_NE(sync, nullptr);
    // The model window came to the front for the keys: the properties come back.
    session.run(centre_click(reinterpret_cast<GuiObject*>(props->taskbar_entry->button)) + "\n" + centre_click(&sync->label.base) + "\npass 2");
    EXPECT_EQ(m->header.sync_type, 1);
    EXPECT_EQ(std::string(sync->label.text), "Random");

    // The eye's x: typed, then Enter.
    std::vector<EditField*> fields;
    for (GuiObject* c = props->base.first_child; c; c = c->next_sibling)
        if (c->border == 1 && c->on_destroy && c->paint && c->on_event != button_event && !c->mouse_transparent &&
            c != &rotate->label.base)
            fields.push_back(reinterpret_cast<EditField*>(c));
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(std::string(fields[2]->text), "24");
    session.run(centre_click(&fields[0]->base) + "\n" + typed_over("12.5"));
    EXPECT_EQ(m->header.eye_position[0], bits_of(12.5f));
    // A text that is no number changes nothing.
    session.run(centre_click(&fields[1]->base) + "\n" + typed_over("x"));
    EXPECT_EQ(m->header.eye_position[1], bits_of(0.0f));
    EXPECT_EQ(std::string(fields[1]->text), "0");

    // The frame group's durations: the current frame is in the group.
    select_frame(m, 3);
    session.run("pass 2");
    ASSERT_GE(fields.size(), 5u);
    EXPECT_EQ(std::string(fields[3]->text), "0.250");
    EXPECT_EQ(std::string(fields[4]->text), "0.250");
    session.run(centre_click(&fields[4]->base) + "\n" + typed_over("1"));
    EXPECT_EQ(m->frame_groups[0].intervals[1].seconds, 16384 + 65536);
    const int32_t steps = w->history->step_count;
    EXPECT_EQ(steps, 5);
    session.run(undo);
    EXPECT_EQ(m->frame_groups[0].intervals[1].seconds, 32768);
    session.run(centre_click(reinterpret_cast<GuiObject*>(props->taskbar_entry->button)) + "\npass 2");
    EXPECT_EQ(std::string(fields[4]->text), "0.250");
    session.save(dir.file("properties.bmp"));
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

// Closing the properties window (Ctrl+W) makes its model window active
// again: Ctrl+Z then takes back the change made in the properties.
TEST_F(PropertiesTest, ClosingTheWindowGivesTheKeysBackToTheModelWindow) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_window(dir);
    ASSERT_NE(w, nullptr);
    session.run("pass 1\nalt on\nkey enter\nalt off\npass 2");
    Window* props = model_properties_of(w);
    ASSERT_NE(props, nullptr);
    session.run(centre_click(&box_named(props, "Rotate")->label.base) + "\npass 2");
    ASSERT_EQ(w->model->header.flags, 8);
    session.run("ctrl on\nkey w\nctrl off\npass 2");
    EXPECT_EQ(model_properties_of(w), nullptr);
    EXPECT_EQ(active_window, &w->window);
    session.run("ctrl on\nkey z\nctrl off\npass 2");
    EXPECT_EQ(w->model->header.flags, 0);
    EXPECT_FALSE(w->model->changed);
}

TEST_F(PropertiesTest, TheFactsTellTheCountsAndTheLimits) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_window(dir);
    ASSERT_NE(w, nullptr);
    Window* props = model_properties_open(w);
    session.run("pass 2");
    std::string facts;
    for (GuiObject* c = props->base.first_child; c; c = c->next_sibling) {
        const Label* l = reinterpret_cast<const Label*>(c);
        if (c->paint == label_paint && l->text && std::string(l->text).rfind("Frames", 0) == 0) facts = l->text;
    }
    EXPECT_NE(facts.find("Frames 4, 2 of them in 1 frame groups"), std::string::npos) << facts;
    EXPECT_NE(facts.find("Skins 1, 0 of them skin groups (1 picture), 8 x 4 texels"), std::string::npos) << facts;
    EXPECT_NE(facts.find("Vertices 5, triangles 2"), std::string::npos) << facts;
    EXPECT_NE(facts.find("File size " + std::to_string(read_file(dir.file("m.mdl")).size()) + " bytes"),
              std::string::npos)
        << facts;
    EXPECT_NE(facts.find("Within every engine's limits"), std::string::npos) << facts;
    // The window goes with its model window.
    window_close_request(&w->window);
    session.run("pass 3");
    EXPECT_TRUE(windows_titled("Model properties").empty());
}

TEST_F(PropertiesTest, RotateTurnsAPlayingModelAsTheGameDoes) {
    GuiSession session(0, true);
    ScratchDir dir;
    ModelWindow* w = open_window(dir);
    ASSERT_NE(w, nullptr);
    Model* m = w->model;
    const struct {
        int32_t flags;
        bool playing;
        int32_t turned; // yaw units after 980 clock units (one second)
    } cases[] = {{0, true, 0}, {8, false, 0}, {8, true, 4096 * 100 / 360}, {8 | 1, true, 4096 * 100 / 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        model_set_flags(m, c.flags);
        stop_animation(m);
        if (c.playing) play_animation(m);
        const int32_t before = m->yaw;
        session.run("wait 980");
        EXPECT_NEAR(m->yaw - before, c.turned, 2);
    }
    model_set_flags(m, 0);
}

} // namespace
