// Save as in scripted sessions: the name dialog from the toolbar and from
// Ctrl+Shift+S, its edit fields (every key goes to the active field, S too),
// the refusals (inside an archive, an empty name), the question before a
// file is replaced, and the window belonging to the new file afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/memory.h"
#include "core/startup.h"
#include "editor/model_window.h"
#include "editor/name_dialog.h"
#include "gui/button.h"
#include "gui/edit_field.h"
#include "gui/toolbar.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "model/model_operations.h"
#include "graphics/font.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/model_window_session.h"
#include "support/mdl_builder.h"
#include "support/model_window_session.h"
#include "support/pak_builder.h"

namespace {

class SaveAsTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
};

const std::string ctrl_shift_s = "ctrl on\nshift on\nkey s\nshift off\nctrl off\n";

Window* dialog() { return dialog_titled("Save as"); }

std::string caption(const ModelWindow* w) { return w->window.title_label->text; }

EditField* field(const char* which) { return name_dialog_field("Save as", std::string(which) == "folder" ? 0 : 1); }

TEST_F(SaveAsTest, TheDialogStartsAtTheModelsFileAndEveryKeyGoesToItsField) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("ogre.mdl"), small_model().bytes());
    ModelWindow* w = open_model_window(dir.file("ogre.mdl"));
    ASSERT_NE(w, nullptr);
    session.run(centre_click(&toolbar_button(w->toolbar_3d, "Save as...")->label.base));
    ASSERT_NE(dialog(), nullptr);
    ASSERT_NE(field("name"), nullptr);
    EXPECT_EQ(std::string(field("folder")->text), dir.path());
    EXPECT_EQ(std::string(field("name")->text), "ogre.mdl");
    EXPECT_EQ(edit_field_active, field("name"));
    // ESC cancels; Ctrl+Shift+S opens it again.
    session.run("key esc\npass 2");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(edit_field_active, nullptr);
    session.run(ctrl_shift_s + "pass 1");
    ASSERT_NE(dialog(), nullptr);
    // S and the other keys edit the field: the cursor at the end, "xS"
    // typed, Left, Backspace (the x goes), Home, Delete (the o goes).
    session.run(typed("xS") + "key left\nkey backspace\nkey home\nkey delete\npass 1");
    EXPECT_EQ(std::string(field("name")->text), "gre.mdlS");
    EXPECT_FALSE(std::filesystem::exists("tarnpic.gif") && std::filesystem::last_write_time("tarnpic.gif") >
                 std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5));
    // Tab goes to the folder field; typing there leaves the name alone.
    session.run("key tab\nkey end\nkey backspace\npass 1");
    EXPECT_EQ(edit_field_active, field("folder"));
    EXPECT_EQ(std::string(field("folder")->text), dir.path().substr(0, dir.path().size() - 1));
    EXPECT_EQ(std::string(field("name")->text), "gre.mdlS");
}

TEST_F(SaveAsTest, ANewNameSavesThereAndTheWindowBelongsToIt) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("ogre.mdl"), small_model().bytes());
    ModelWindow* w = open_model_window(dir.file("ogre.mdl"));
    ASSERT_NE(w, nullptr);
    w->model->changed = 1;
    session.run(ctrl_shift_s + "pass 1\n" + emptied() + typed("knight.mdl") + "key enter\npass 2");
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(std::filesystem::exists(dir.file("knight.mdl")));
    EXPECT_EQ(std::string(w->model->file_name), dir.file("knight.mdl"));
    EXPECT_EQ(caption(w), "Knight");
    EXPECT_EQ(w->model->changed, 0);
    // The saved file is the model: it loads with the same counts.
    const char* failure = nullptr;
    Model* back = load_mdl(dir.file("knight.mdl").c_str(), &failure);
    ASSERT_NE(back, nullptr) << failure;
    EXPECT_EQ(back->header.num_frames, w->model->header.num_frames);
    EXPECT_EQ(back->header.num_verts, w->model->header.num_verts);
    destroy_model(back);
    // A later Save goes to the new file.
    const auto before = std::filesystem::last_write_time(dir.file("ogre.mdl"));
    std::filesystem::remove(dir.file("knight.mdl"));
    ASSERT_TRUE(model_window_save(w));
    EXPECT_TRUE(std::filesystem::exists(dir.file("knight.mdl")));
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("ogre.mdl")), before);
}

// Each typed name and what comes of it.
TEST_F(SaveAsTest, RefusedNamesAndTheQuestionBeforeReplacing) {
    struct Case {
        const char* what;
        std::string name;        // typed into the name field (the folder stays)
        std::string answer;      // the notice button clicked, or "" for none
        std::string notice_part; // in the notice's text
        bool written;            // the model went to the name
    };
    const Case cases[] = {
        {"inside an archive", "game.pak/progs/x.mdl", "OK", "inside an archive", false},
        {"an empty name", "", "OK", "no file name", false},
        {"a folder", "sub", "OK", "folder", false},
        {"a file there, replaced", "old.mdl", "Replace", "Replace it?", true},
        {"a file there, kept", "old.mdl", "Cancel", "Replace it?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("ogre.mdl"), small_model().bytes());
        write_file(dir.file("old.mdl"), "old");
        write_file(dir.file("game.pak"), pak_bytes({{"progs/x.mdl", "x"}}));
        std::filesystem::create_directory(dir.file("sub"));
        ModelWindow* w = open_model_window(dir.file("ogre.mdl"));
        ASSERT_NE(w, nullptr);
        session.run(ctrl_shift_s + "pass 1\n" + emptied() + typed(c.name) + "key enter\npass 2");
        ASSERT_NE(dialog(), nullptr) << "asked or refused: the dialog stays";
        const std::vector<std::string> notices = notice_texts();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.notice_part), std::string::npos) << notices[0];
        Button* b = notice_button(c.answer);
        ASSERT_NE(b, nullptr);
        session.run(centre_click(&b->label.base) + "\npass 2");
        EXPECT_TRUE(notice_texts().empty());
        const std::string target = dir.file(c.name);
        EXPECT_EQ(dialog() == nullptr, c.written);
        if (c.name == "old.mdl") {
            EXPECT_EQ(read_file(target) != "old", c.written);
        }
        EXPECT_EQ(std::string(w->model->file_name), c.written ? target : dir.file("ogre.mdl"));
        EXPECT_EQ(read_file(dir.file("game.pak")), pak_bytes({{"progs/x.mdl", "x"}}));
    }
}

// Enter on the notice of a refused name, or of a save that failed (a
// folder that is not there), closes that notice; it does not reach the
// dialog's name field behind it, which would answer again and open a second
// notice.
TEST_F(SaveAsTest, EnterClosesTheNoticeInFrontOfTheDialog) {
    for (const char* name : {"sub", "missing/x.mdl"}) {
        SCOPED_TRACE(name);
        GuiSession session(0, true);
        ScratchDir dir;
        write_file(dir.file("ogre.mdl"), small_model().bytes());
        std::filesystem::create_directory(dir.file("sub"));
        ModelWindow* w = open_model_window(dir.file("ogre.mdl"));
        ASSERT_NE(w, nullptr);
        session.run(ctrl_shift_s + "pass 1\n" + emptied() + typed(name) + "key enter\npass 2");
        ASSERT_EQ(notice_texts().size(), 1u);
        session.run("key enter\npass 2");
        EXPECT_TRUE(notice_texts().empty());
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(std::string(field("name")->text), name);
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
        // The name field takes the keys again, to mend the name.
        session.run("key x\npass 2");
        EXPECT_EQ(std::string(field("name")->text), std::string(name) + "x");
    }
}

} // namespace
