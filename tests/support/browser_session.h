// The file browser's scripted sessions share one scene: a home directory
// with a game directory in it, the file layer pointed at it, model windows
// replaced by a stand-in that records what was opened, and a check at the
// end that every handle and heap block was given back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "editor/browser.h"
#include "editor/model_window.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "gui/pictures.h"
#include "gui/tree_view.h"
#include "gui/window.h"
#include "model/model.h"
#include "platform/dos_files.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/pak_builder.h"
#include "support/picture_files.h"

inline std::string click_button(BrowserWindow* browser, int32_t index) {
    return centre_click(&browser->toolbar->buttons[index]->label.base);
}

inline bool enabled(BrowserWindow* browser, int32_t index) { return browser->toolbar->buttons[index]->enabled != 0; }

inline std::vector<std::string> list_names(const FileList* list) {
    std::vector<std::string> names;
    for (int32_t row = 0; row < list->list.count; ++row) names.push_back(list->items[row].name);
    return names;
}

inline std::string dos_path(const std::string& host) {
    char out[512];
    EXPECT_TRUE(dosfs_drive_path(host.c_str(), out, sizeof out)) << host;
    return out;
}

// The browser needs no real model window: a stand-in opens a
// plain window named after the model's path and records the openings.
inline std::vector<std::string> models_opened;
inline GuiObject* stand_in_model_window(Model* model, const char* path) {
    models_opened.push_back(path);
    destroy_model(model);
    std::string caption = "Model ";
    caption += path;
    // Out of the browser's way, in the bottom right corner.
    Window* w = window_new(500, 380, 620, 460, caption.c_str(), picture_model_window);
    desktop_add(&w->base);
    refresh_object(&w->base);
    return &w->base;
}

// A home directory with the game directory in it:
//   home/quake/id1/progs/  player.mdl, notes.txt, wall.pcx, sky.bmp, help.lmp
//   home/quake/id1/gfx/    (empty)
//   home/quake/id1/pak0.pak  progs/box.mdl, gfx/pic.lmp, gfx/broken.lmp
class BrowserSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::canonical(scratch.path()).string();
        home = root + "/home";
        game = home + "/quake/id1";
        std::filesystem::create_directories(game + "/progs");
        std::filesystem::create_directories(game + "/gfx");
        write_file(game + "/progs/player.mdl", small_model().bytes());
        write_file(game + "/progs/notes.txt", "notes");
        write_file(game + "/progs/wall.pcx", pcx_bytes(2, 2, {1, 2, 3, 4}));
        write_file(game + "/progs/sky.bmp", bmp8_bytes(2, 2, {5, 6, 7, 8}));
        write_file(game + "/progs/help.lmp", lmp_bytes(3, 2, {1, 2, 3, 4, 5, 255}));
        write_file(game + "/pak0.pak", pak_bytes({{"progs/box.mdl", small_model().bytes()},
                                                  {"gfx/pic.lmp", lmp_bytes(2, 1, {9, 10})},
                                                  {"gfx/broken.lmp", "\x05\x00"}}));
        home_override = std::make_unique<EnvOverride>("HOME", home.c_str());
        data_override = std::make_unique<EnvOverride>("XDG_DATA_HOME", (root + "/data").c_str());
        lfn_available = 1;
        quakedir = mem_strdup((game + "/").c_str());
        vhandle_table_create();
        models_opened.clear();
        saved_opener = open_model_window;
    }
    void TearDown() override {
        open_model_window = saved_opener;
        files_shutdown();
        find_close();
        mem_free(quakedir);
        quakedir = nullptr;
        lfn_available = 0;
        data_override.reset();
        home_override.reset();
        EXPECT_EQ(dosfs_handles_in_use(), 0);
        EXPECT_TRUE(mem_all_released());
    }

    // Opens a browser through the main menu's "File browser". Models open
    // in the stand-in window.
    BrowserWindow* open_browser(GuiSession& session) {
        open_model_window = stand_in_model_window;
        session.play(click_at(58 + 8, 10));
        const std::vector<BrowserWindow*> all = browsers();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all.back();
    }
    // Selects the node of a host path in the tree.
    void select_folder(GuiSession& session, BrowserWindow* browser, const std::string& host) {
        TreeNode* node = node_with_path(browser->tree->root, dos_path(host));
        ASSERT_NE(node, nullptr) << host;
        session.play(click_node(browser->tree, node));
        ASSERT_EQ(browser->tree->selected, node) << host;
    }

    ScratchDir scratch;
    std::string root, home, game;
    std::unique_ptr<EnvOverride> home_override, data_override;
    ModelWindowOpener saved_opener = nullptr;
};
