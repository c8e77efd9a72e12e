// File types: the picture each name gets in the browser's list, which names
// can be opened, and what open_by_type does with each kind of file, a
// damaged one included (a notice with the reason).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "editor/file_types.h"
#include "files/file_access.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "model/model.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/picture_files.h"

namespace {

// Only the desktop's direct children are examined, and the handler decides which of them are
// windows: an object whose on_event is window_event may be cast to Window, others may not. The
// result is a snapshot, empty when there is no desktop.
std::vector<Window*> desktop_windows() {
    std::vector<Window*> found;
    for (GuiObject* o = desktop ? desktop->first_child : nullptr; o; o = o->next_sibling)
        if (o->on_event == window_event) found.push_back(reinterpret_cast<Window*>(o));
    return found;
}

// The message of the one notice on the desktop, or "" when there is none.
std::string notice_text() {
    for (Window* w : desktop_windows()) {
        // The caption tells a notice from the viewers and model windows, which carry other
        // captions in these tests.
        if (!w->title_label || std::string(w->title_label->text) != "TARN") continue;
        // The message is the first child besides the title bar that lets the mouse through; the
        // cast to Label relies on that.
        for (GuiObject* c = w->base.first_child; c; c = c->next_sibling)
            if (c != w->title_bar && c->mouse_transparent) return reinterpret_cast<Label*>(c)->text;
    }
    return "";
}

std::vector<std::string> opened_models;
// Takes the place of the real model window. It owns the model it is given, so it destroys it here,
// or the memory check in TearDown would fail. The path is copied into opened_models, which the
// test compares at its end.
GuiObject* recording_model_window(Model* model, const char* path) {
    opened_models.push_back(path);
    destroy_model(model);
    Window* w = window_new(-1, -1, 100, 60, "model", picture_model_window);
    desktop_add(&w->base);
    return &w->base;
}

class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override { saved_opener = open_model_window; }
    // Runs after the test body, so the session and scratch folder declared there are already gone
    // when the memory check is made. The opener and the list are globals and must be reset for the
    // next test.
    void TearDown() override {
        open_model_window = saved_opener;
        opened_models.clear();
        EXPECT_TRUE(mem_all_released());
    }
    ModelWindowOpener saved_opener = nullptr;
};

TEST_F(FileTypesTest, EachNameGetsThePictureOfItsLastExtension) {
    GuiSession session;
    const struct {
        const char* name;
        // The address of the picture variable, read only when the loop compares.
        Image* const* picture;
        bool openable;
    } cases[] = {
        {"PLAYER.MDL", &picture_file_model, true},
        {"progs/player.mdl", &picture_file_model, true},
        {"archive.tar.mdl", &picture_file_model, true}, // only the last extension counts
        {"model.mdlxx", &picture_file_generic, false},  // its code keeps "dlxx"
        {"pak0.pak", &picture_archive_closed, false},
        {"wall.pcx", &picture_file_image, true},
        {"Sky.Bmp", &picture_file_image, true},
        {"skin.png", &picture_file_image, true},
        {"skin.tga", &picture_file_image, true},
        {"autoexec.cfg", &picture_file_text, false},
        {"readme.txt", &picture_file_text, false},
        {"player.qc", &picture_file_text, false},
        {"run.bat", &picture_file_text, false},
        {"tarn.rc", &picture_file_text, false},
        {"pain.wav", &picture_file_sound, false},
        {"help0.lmp", &picture_file_lump, true},
        {"GFX.WAD", &picture_file_wad, false},
        {"gif.gif", &picture_file_generic, false},
        {"noextension", &picture_file_generic, false},
        {"ends.with.dot.", &picture_file_generic, false},
        {"", &picture_file_generic, false},
        {"dir.mdl/file", &picture_file_generic, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_picture(c.name), *c.picture) << c.name;
        // Two null pictures would pass the comparison above, so this shows that the picture really
        // exists.
        EXPECT_NE(file_picture(c.name), nullptr) << c.name;
        EXPECT_EQ(is_openable(c.name), c.openable) << c.name;
    }
    EXPECT_EQ(file_picture(nullptr), picture_file_generic);
    EXPECT_FALSE(is_openable(nullptr));
}

TEST_F(FileTypesTest, OpenByTypeOpensWhatItCanAndTellsWhyNot) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("good.mdl"), small_model().bytes());
    // Has the magic of a model file but ends long before a header would, so loading has to fail.
    write_file(dir.file("bad.mdl"), "IDPO but nothing more");
    write_file(dir.file("help.lmp"), lmp_bytes(4, 3, std::vector<uint8_t>(12, 7)));
    write_file(dir.file("wall.pcx"), pcx_bytes(2, 2, {1, 2, 3, 4}));
    write_file(dir.file("sky.bmp"), bmp8_bytes(3, 1, {10, 20, 30}));
    // The first 60 bytes of a bitmap that is otherwise the same as sky.bmp, so only the early end
    // can cause the failure.
    write_file(dir.file("cut.bmp"), bmp8_bytes(3, 1, {10, 20, 30}).substr(0, 60));
    write_file(dir.file("notes.txt"), "hello");
    write_file(dir.file("gfx.wad"), "WAD2");

    // Without a model window a model that loads opens nothing, and says nothing.
    open_model_window = nullptr;
    // The loaded model has no window to own it here, so open_by_type must release it itself;
    // TearDown would notice a leak.
    EXPECT_EQ(open_by_type(dir.file("good.mdl").c_str()), nullptr);
    EXPECT_EQ(notice_text(), "");
    open_model_window = recording_model_window;

    // Three outcomes are told apart: a window opens, a notice gives a reason, or nothing happens
    // at all. The last holds for types that are not openable, even for "noextension", which was
    // never written.
    const struct {
        std::string name;
        bool opens;
        const char* caption; // of the window opened
        int32_t outer_w, outer_h;
        bool notice; // a failure with a reason
    } cases[] = {
        {"good.mdl", true, "model", 101, 61, false},
        {"help.lmp", true, "help.lmp - Image Viewer", 0, 0, false},
        {"wall.pcx", true, "wall.pcx - Image Viewer", 0, 0, false},
        {"sky.bmp", true, "sky.bmp - Image Viewer", 0, 0, false},
        {"bad.mdl", false, nullptr, 0, 0, true},
        {"missing.mdl", false, nullptr, 0, 0, true},
        {"cut.bmp", false, nullptr, 0, 0, true},
        {"missing.pcx", false, nullptr, 0, 0, true},
        {"notes.txt", false, nullptr, 0, 0, false},
        {"gfx.wad", false, nullptr, 0, 0, false},
        {"noextension", false, nullptr, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // Each case must close whatever it opened, so that the count at the end of the loop
        // matches this one.
        const size_t before = desktop_windows().size();
        GuiObject* opened = open_by_type(path.c_str());
        EXPECT_EQ(opened != nullptr, c.opens);
        if (opened) {
            Window* w = reinterpret_cast<Window*>(opened);
            EXPECT_EQ(opened->parent, desktop) << "linked to the desktop";
            const std::string caption = w->title_label->text;
            // Only the tail is compared, because a viewer's caption has the full path: for
            // "help.lmp - Image Viewer" the last 23 characters.
            EXPECT_EQ(caption.substr(caption.size() - std::string(c.caption).size()), c.caption) << caption;
            window_close_request(w);
            // The close is a request, so the session runs on before windows are counted again.
            session.passes(2);
        }
        const std::string notice = notice_text();
        if (c.notice) {
            // Searching backwards from position 0 can match only at the start, so 0 means that the
            // notice begins with the path and a colon.
            EXPECT_EQ(notice.rfind(path + ": ", 0), 0u) << notice;
            EXPECT_GT(notice.size(), path.size() + 2) << "a reason follows the name";
            // Closing inside the loop is possible because it walks the snapshot and not the
            // desktop's own links.
            for (Window* w : desktop_windows())
                if (std::string(w->title_label->text) == "TARN") window_close_request(w);
            session.passes(2);
        } else {
            EXPECT_EQ(notice, "");
        }
        EXPECT_EQ(desktop_windows().size(), before);
    }
    // One entry proves that neither the failed loads nor the earlier call without an opener
    // reached the recording function.
    EXPECT_EQ(opened_models, std::vector<std::string>{dir.file("good.mdl")});
    // The reasons are the loader's own texts.
    open_by_type(dir.file("missing.mdl").c_str());
    EXPECT_EQ(notice_text(), dir.file("missing.mdl") + ": Unable to open file");
    EXPECT_EQ(open_by_type(nullptr), nullptr);
}

} // namespace
