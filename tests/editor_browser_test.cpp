// The file browser in scripted sessions: the tree of "Your computer" with
// its drives opened down to the game directory's progs folder, PAK archives
// as leaves whose entries fill the list, the list's files with their
// pictures in reverse search order, "Open" and "Delete" enabled by what is
// selected, opening and dragging files onto the desktop, "Refresh", and
// "Delete" moving a file to the trash only after the question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/browser.h"
#include "editor/file_types.h"
#include "editor/image_viewer.h"
#include "editor/model_window.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "graphics/font.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"
#include "gui/splitter.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "gui/window.h"
#include "model/model.h"
#include "platform/dos_files.h"
#include "support/browser_screen.h"
#include "support/browser_session.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/pak_builder.h"
#include "support/picture_files.h"

namespace {

std::string click_file(FileList* list, const std::string& name) {
    int32_t x, y;
    row_point(list, row_named(list, name), &x, &y);
    return click_at(x, y);
}

// The names the file layer's search finds for a pattern, in its order.
std::vector<std::string> search(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    char* name = nullptr;
    uint8_t attribute = 0;
    for (bool more = find_first(pattern.c_str(), mask, &name, &attribute); more; more = find_next(&name, &attribute)) {
        names.push_back(name);
        mem_free(name);
    }
    return names;
}

class BrowserTest : public BrowserSessionTest {};

TEST_F(BrowserTest, ANewBrowserShowsTheDrivesAndOpensDownToTheProgsFolder) {
    // With the game directory inside the home directory the way goes
    // through H:; elsewhere through C:.
    for (const bool in_home : {true, false}) {
        SCOPED_TRACE(in_home ? "in the home directory" : "outside it");
        if (!in_home) {
            std::filesystem::create_directories(root + "/other/id1/progs");
            mem_free(quakedir);
            quakedir = mem_strdup((root + "/other/id1/").c_str());
        }
        GuiSession session(0, true);
        BrowserWindow* browser = open_browser(session);
        ASSERT_NE(browser, nullptr);
        EXPECT_STREQ(browser->window.title_label->text, "Browser");
        const Rect& r = browser->window.base.outer;
        EXPECT_EQ(r.x2 - r.x1, 320);
        EXPECT_EQ(r.y2 - r.y1, 240);

        TreeNode* top = browser->tree->root;
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->text, "Your computer");
        EXPECT_EQ(top->icon, picture_computer);
        EXPECT_TRUE(top->expanded);
        EXPECT_EQ(browser->tree->selected, top) << "the root stays selected";
        TreeNode* c = top->first_child;
        ASSERT_NE(c, nullptr);
        TreeNode* h = c->next;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->next, nullptr);
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        std::string short_host(host);
        short_host = short_host.substr(0, short_host.find('.'));
        EXPECT_EQ(std::string(c->text), short_host + " (C:)");
        EXPECT_STREQ(static_cast<const char*>(c->data), "C:");
        EXPECT_STREQ(h->text, "Home (H:)");
        EXPECT_STREQ(static_cast<const char*>(h->data), "H:");
        EXPECT_EQ(c->icon, picture_drive);
        EXPECT_EQ(h->icon, picture_drive);

        const std::string game_dir = in_home ? game : root + "/other/id1";
        const std::string progs = dos_path(game_dir) + "\\progs";
        EXPECT_EQ(progs.substr(0, 2), in_home ? "H:" : "C:");
        EXPECT_EQ(in_home ? h->expanded : c->expanded, 1);
        EXPECT_EQ(in_home ? c->expanded : h->expanded, 0) << "the other drive stays shut";
        TreeNode* progs_node = node_with_path(top, progs);
        ASSERT_NE(progs_node, nullptr) << progs;
        for (TreeNode* n = progs_node->parent; n; n = n->parent) EXPECT_TRUE(n->expanded) << n->text;
        // progs holds no directory: it shows no box.
        EXPECT_FALSE(progs_node->expandable);
        EXPECT_STREQ(progs_node->text, "progs");
        EXPECT_EQ(progs_node->icon, picture_folder_closed);
        EXPECT_EQ(progs_node->icon_selected, picture_folder_open);
        // The tree was read with the busy pointer, and gave the arrow back.
        EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
        EXPECT_FALSE(enabled(browser, browser_button_open));
        EXPECT_FALSE(enabled(browser, browser_button_delete));
        EXPECT_TRUE(enabled(browser, browser_button_refresh));
        EXPECT_TRUE(enabled(browser, browser_button_new_pak));
        EXPECT_FALSE(enabled(browser, browser_button_compact_pak));
        if (in_home) {
            if (const char* folder = std::getenv("TARN_BROWSER_PICTURES")) {
                select_folder(session, browser, game + "/progs");
                session.play(click_file(browser->file_list, "player.mdl") + "\nmove 600 300\nwait 14");
                session.save(std::string(folder) + "/browser.bmp");
            }
        }
    }
}

TEST_F(BrowserTest, TheListShowsTheSelectedFoldersFilesAndOpenFollowsTheirType) {
    write_file(game + "/progs/gfx.wad", "WAD2");
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    FileList* list = browser->file_list;
    EXPECT_EQ(list->list.count, 0) << "the root is selected: no files";

    select_folder(session, browser, game + "/progs");
    // The files, not the directories, the last found first.
    std::vector<std::string> expected = search(dos_path(game + "/progs") + "\\*.*", 0);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(list_names(list), expected);
    EXPECT_EQ(list->list.count, 6);
    EXPECT_EQ(list->list.current, -1);
    EXPECT_STREQ(list->pattern, (dos_path(game + "/progs") + "\\*.*").c_str());
    EXPECT_EQ(list->items[row_named(list, "player.mdl")].picture, picture_file_model);
    EXPECT_EQ(list->items[row_named(list, "notes.txt")].picture, picture_file_text);

    const struct {
        const char* name;
        bool openable;
    } files[] = {
        {"player.mdl", true}, {"notes.txt", false}, {"wall.pcx", true}, {"gfx.wad", false},
        {"sky.bmp", true},    {"help.lmp", true},
    };
    for (const auto& f : files) {
        session.play(click_file(list, f.name));
        EXPECT_EQ(list->list.current, row_named(list, f.name)) << f.name;
        EXPECT_EQ(enabled(browser, browser_button_open), f.openable) << f.name;
        EXPECT_TRUE(enabled(browser, browser_button_delete)) << f.name;
    }
    // "Open" on a file that cannot be opened does nothing: it stays disabled.
    session.play(click_file(list, "gfx.wad") + "\n" + click_button(browser, browser_button_open));
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_EQ(windows_titled("Model").size(), 0u);

    // "Open" on the model opens it.
    session.play(click_file(list, "player.mdl") + "\n" + click_button(browser, browser_button_open));
    ASSERT_EQ(models_opened.size(), 1u);
    EXPECT_EQ(models_opened[0], dos_path(game + "/progs") + "\\player.mdl");

    // Selecting the root again empties the list and disables both.
    session.play(click_node(browser->tree, browser->tree->root));
    EXPECT_EQ(list->list.count, 0);
    EXPECT_EQ(list->pattern, nullptr);
    EXPECT_FALSE(enabled(browser, browser_button_open));
    EXPECT_FALSE(enabled(browser, browser_button_delete));
}

// A link to one of the folder's own ancestors shows as a leaf: opening it
// would go round the same folders for ever. Other linked folders open.
TEST_F(BrowserTest, ALinkToAnAncestorIsALeaf) {
    std::filesystem::create_directories(game + "/progs/skins/more");
    std::filesystem::create_directory_symlink("..", game + "/progs/up");
    std::filesystem::create_directory_symlink(".", game + "/progs/self");
    std::filesystem::create_directory_symlink("../..", game + "/progs/top");
    std::filesystem::create_directory_symlink("skins", game + "/progs/also");
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    TreeNode* progs = node_with_path(browser->tree->root, dos_path(game + "/progs"));
    ASSERT_NE(progs, nullptr);
    for (const char* leaf : {"up", "self", "top"}) {
        TreeNode* node = node_with_path(progs, dos_path(game + "/progs") + "\\" + leaf);
        ASSERT_NE(node, nullptr) << leaf;
        EXPECT_FALSE(node->expandable) << leaf;
    }
    for (const char* folder : {"skins", "also"}) {
        TreeNode* node = node_with_path(progs, dos_path(game + "/progs") + "\\" + folder);
        ASSERT_NE(node, nullptr) << folder;
        EXPECT_TRUE(node->expandable) << folder;
    }
}

TEST_F(BrowserTest, APakArchiveIsALeafWhoseEntriesOpenFromTheList) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    const std::string pak = dos_path(game) + "\\pak0.pak";
    TreeNode* id1 = node_with_path(browser->tree->root, dos_path(game));
    TreeNode* archive = node_with_path(browser->tree->root, pak);
    ASSERT_NE(id1, nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(id1->expandable) << "a folder with an archive has a box";
    EXPECT_FALSE(archive->expandable) << "an archive is a leaf";
    EXPECT_EQ(archive->icon, picture_archive_closed);
    EXPECT_EQ(archive->icon_selected, picture_archive_open);
    // gfx is empty: no box either.
    TreeNode* gfx = node_with_path(browser->tree->root, dos_path(game + "/gfx"));
    ASSERT_NE(gfx, nullptr);
    EXPECT_FALSE(gfx->expandable);
    // The folder's own list shows the archive with the same picture.
    select_folder(session, browser, game);
    FileList* list = browser->file_list;
    ASSERT_GE(row_named(list, "pak0.pak"), 0);
    EXPECT_EQ(list->items[row_named(list, "pak0.pak")].picture, picture_archive_closed);

    // Selected, the archive lists its entries in the order they lie in it.
    session.play(click_node(browser->tree, archive));
    ASSERT_EQ(browser->tree->selected, archive);
    EXPECT_EQ(list_names(list), (std::vector<std::string>{"progs/box.mdl", "gfx/pic.lmp", "gfx/broken.lmp"}));
    EXPECT_EQ(list->items[0].picture, picture_file_model);
    EXPECT_EQ(list->items[1].picture, picture_file_lump);

    // An entry of an archive opens, but cannot be deleted.
    session.play(click_file(list, "progs/box.mdl"));
    EXPECT_TRUE(enabled(browser, browser_button_open));
    EXPECT_FALSE(enabled(browser, browser_button_delete));
    session.play(click_button(browser, browser_button_delete));
    EXPECT_TRUE(notice_texts().empty());
    session.play(click_button(browser, browser_button_open));
    ASSERT_EQ(models_opened.size(), 1u);
    EXPECT_EQ(models_opened[0], pak + "\\progs/box.mdl");

    // With the program's own model window the entry opens there, read
    // through the archive.
    open_model_window = saved_opener;
    session.play(click_button(browser, browser_button_open));
    ModelWindow* model_window = model_window_first();
    ASSERT_NE(model_window, nullptr);
    EXPECT_NE(model_window->model, nullptr);
    EXPECT_STREQ(model_window->window.title_label->text, "Box"); // named after box.mdl
    window_close_request(&model_window->window);
    session.passes(2);
    EXPECT_EQ(model_window_first(), nullptr);
    open_model_window = stand_in_model_window;

    // A picture in the archive opens in a viewer named after its path; a
    // double click does what "Open" does.
    int32_t x, y;
    row_point(list, row_named(list, "gfx/pic.lmp"), &x, &y);
    session.play("move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nup left\nwait 30\ndown left\nup left\nwait 300");
    const std::vector<Window*> viewers = windows_titled("Image Viewer");
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(std::string(viewers[0]->title_label->text), pak + "\\gfx/pic.lmp - Image Viewer");

    // One that does not decode tells why.
    session.play(click_file(list, "gfx/broken.lmp") + "\n" + click_button(browser, browser_button_open));
    const std::vector<std::string> notices = notice_texts();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(pak + "\\gfx/broken.lmp: ", 0), 0u) << notices[0];
    EXPECT_GT(notices[0].size(), pak.size() + 18) << "a reason follows the name";
}

TEST_F(BrowserTest, FilesDroppedOnTheDesktopOpenByTheirType) {
    write_file(game + "/progs/broken.pcx", "\x0A\x05\x01\x08 and no more");
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game + "/progs");
    FileList* list = browser->file_list;
    const struct {
        const char* name;
        const char* window;   // the caption of the window the drop opens; null: none
        bool picture_dragged; // the drag carries the decoded picture
        int32_t width, height; // of the picture shown
    } drops[] = {
        {"player.mdl", "Model ", false, 0, 0},
        {"wall.pcx", "Image Viewer", true, 2, 2}, // no name: the picture came, not the file
        {"sky.bmp", "Image Viewer", true, 2, 2},
        {"help.lmp", "help.lmp - Image Viewer", false, 3, 2},
        {"notes.txt", nullptr, false, 0, 0},
        {"broken.pcx", nullptr, false, 0, 0}, // does not decode: no drag at all
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        const size_t windows_before = windows_titled("").size();
        int32_t x, y;
        row_point(list, row_named(list, d.name), &x, &y);
        session.play("move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nmove " + str(x + 3) + " " + str(y) +
                     "\nwait 14");
        const bool dragging = std::string(d.name) != "broken.pcx";
        EXPECT_EQ(drag_state.active != 0, dragging);
        if (dragging) {
            EXPECT_EQ(drag_state.kind, d.picture_dragged ? drag_kind_picture : drag_kind_file_path);
        }
        EXPECT_EQ(drag_state.icon, dragging ? list->items[row_named(list, d.name)].picture : nullptr);
        // A dragged picture is not read again when it is dropped.
        if (d.picture_dragged) std::filesystem::rename(game + "/progs/" + d.name, root + "/moved-away");
        session.play("move 500 400\nwait 14\nup left\nwait 300");
        if (d.picture_dragged) std::filesystem::rename(root + "/moved-away", game + "/progs/" + d.name);
        EXPECT_FALSE(drag_state.active);
        EXPECT_TRUE(notice_texts().empty());
        const std::vector<Window*> all = windows_titled("");
        if (!d.window) {
            EXPECT_EQ(all.size(), windows_before);
            continue;
        }
        ASSERT_EQ(all.size(), windows_before + 1);
        Window* opened = all.back();
        const std::string caption = opened->title_label->text;
        if (std::string(d.window) == "Image Viewer") {
            EXPECT_EQ(caption, d.window);
        } else {
            EXPECT_NE(caption.find(d.window), std::string::npos) << caption;
        }
        if (d.width) {
            // The picture shown is the file's, as its decoder reads it.
            const Image* picture = reinterpret_cast<ImageViewer*>(opened)->picture;
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width, d.width);
            EXPECT_EQ(picture->height, d.height);
            Image* expected = decode_picture_file((game + "/progs/" + d.name).c_str(), nullptr);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(picture->pixels, picture->pixels + d.width * d.height),
                      std::vector<uint8_t>(expected->pixels, expected->pixels + d.width * d.height));
            mem_free(expected);
        }
        window_close_request(opened);
        session.passes(2);
    }
    EXPECT_EQ(models_opened.size(), 1u);
}

TEST_F(BrowserTest, RefreshReadsTheFolderAgainAndKeepsWhatIsStillThere) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game + "/progs");
    FileList* list = browser->file_list;
    TreeNode* progs = browser->tree->selected;
    session.play(click_file(list, "player.mdl"));
    ASSERT_TRUE(enabled(browser, browser_button_open));

    // New files and a new folder appear; the selection moves with its file.
    write_file(game + "/progs/a_new.mdl", "x");
    write_file(game + "/progs/z_new.txt", "x");
    std::filesystem::create_directories(game + "/progs/sounds");
    std::filesystem::remove(game + "/progs/notes.txt");
    session.play(click_button(browser, browser_button_refresh));
    std::vector<std::string> expected = search(dos_path(game + "/progs") + "\\*.*", 0);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(list_names(list), expected);
    EXPECT_EQ(row_named(list, "notes.txt"), -1);
    ASSERT_GE(row_named(list, "a_new.mdl"), 0);
    EXPECT_EQ(list->list.current, row_named(list, "player.mdl"));
    EXPECT_TRUE(enabled(browser, browser_button_open));
    EXPECT_TRUE(progs->expandable) << "progs has a folder now";
    EXPECT_EQ(browser->tree->selected, progs);

    // The selected file gone: nothing is selected, and both are disabled.
    std::filesystem::remove(game + "/progs/player.mdl");
    session.play(click_button(browser, browser_button_refresh));
    EXPECT_EQ(list->list.current, -1);
    EXPECT_FALSE(enabled(browser, browser_button_open));
    EXPECT_FALSE(enabled(browser, browser_button_delete));

    // On an opened folder the children still there keep their nodes (and
    // what is open under them); new ones come, gone ones go.
    TreeNode* id1 = node_with_path(browser->tree->root, dos_path(game));
    ASSERT_NE(id1, nullptr);
    TreeNode* kept = node_with_path(browser->tree->root, dos_path(game + "/progs"));
    std::filesystem::create_directories(game + "/maps");
    std::filesystem::remove_all(game + "/gfx");
    select_folder(session, browser, game);
    const int32_t rows_before = browser->tree->root->rows;
    session.play(click_button(browser, browser_button_refresh));
    EXPECT_EQ(node_with_path(browser->tree->root, dos_path(game + "/progs")), kept);
    EXPECT_EQ(node_with_path(browser->tree->root, dos_path(game + "/gfx")), nullptr);
    ASSERT_NE(node_with_path(browser->tree->root, dos_path(game + "/maps")), nullptr);
    EXPECT_EQ(browser->tree->root->rows, rows_before) << "one folder came, one went";
    int32_t shown = 0;
    for (TreeNode* n = id1->first_child; n; n = n->next) shown += n->rows;
    EXPECT_EQ(id1->rows, 1 + shown);
    EXPECT_EQ(browser->tree->base.content_height, browser->tree->root->rows * font_height);
}

// The Delete key in the active browser is its Delete button; the question
// takes ESC as Cancel and Enter as Delete.
TEST_F(BrowserTest, TheDeleteKeyAsksAndTheQuestionTakesEscAndEnter) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game + "/progs");
    session.play(click_file(browser->file_list, "notes.txt"));
    session.play_keys("key delete\npass 1");
    ASSERT_EQ(notice_texts(), std::vector<std::string>{"Move notes.txt to the trash?"});
    // While it is open, other keys do nothing: no new browser.
    session.play_keys("ctrl on\nkey o\nctrl off\nkey delete\npass 2");
    EXPECT_EQ(browsers().size(), 1u);
    ASSERT_EQ(notice_texts().size(), 1u);
    session.play_keys("key esc\npass 2");
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_TRUE(file_exists(game + "/progs/notes.txt"));
    session.play(click_file(browser->file_list, "notes.txt"));
    session.play_keys("key delete\npass 1\nkey enter\npass 2");
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_FALSE(file_exists(game + "/progs/notes.txt"));
    EXPECT_EQ(read_file(root + "/data/Trash/files/notes.txt"), "notes");
}

TEST_F(BrowserTest, DeleteMovesTheFileToTheTrashOnlyAfterTheQuestion) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game + "/progs");
    FileList* list = browser->file_list;
    session.play(click_file(list, "notes.txt"));
    ASSERT_TRUE(enabled(browser, browser_button_delete));

    // Cancel: the file stays.
    session.play(click_button(browser, browser_button_delete));
    ASSERT_EQ(notice_texts(), std::vector<std::string>{"Move notes.txt to the trash?"});
    Button* cancel = notice_button("Cancel");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(notice_button("Delete"), nullptr);
    session.play(centre_click(&cancel->label.base));
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_TRUE(file_exists(game + "/progs/notes.txt"));
    EXPECT_FALSE(file_exists(root + "/data/Trash"));

    // Closing the question with its close button is Cancel too.
    session.play(click_button(browser, browser_button_delete));
    ASSERT_EQ(windows_titled("TARN").size(), 1u);
    session.play(centre_click(&windows_titled("TARN")[0]->close_button->label.base));
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_TRUE(file_exists(game + "/progs/notes.txt"));

    // Delete: into the trash, with its info; the list no longer has it.
    session.play(click_button(browser, browser_button_delete));
    Button* yes = notice_button("Delete");
    ASSERT_NE(yes, nullptr);
    session.play(centre_click(&yes->label.base));
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_FALSE(file_exists(game + "/progs/notes.txt"));
    EXPECT_EQ(read_file(root + "/data/Trash/files/notes.txt"), "notes");
    const std::string info = read_file(root + "/data/Trash/info/notes.txt.trashinfo");
    EXPECT_NE(info.find("\nPath=" + game + "/progs/notes.txt\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    EXPECT_EQ(row_named(list, "notes.txt"), -1);
    EXPECT_EQ(list->list.current, -1);
    EXPECT_FALSE(enabled(browser, browser_button_delete));
}

TEST_F(BrowserTest, WithoutLongNamesOnlyShortNamesShowInCapitals) {
    write_file(game + "/progs/A long name.txt", "x");
    lfn_available = 0; // as with nolfns set
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    // The way down is found without regard to case.
    std::string upper = dos_path(game) + "\\progs";
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    TreeNode* progs = node_with_path(browser->tree->root, upper);
    ASSERT_NE(progs, nullptr) << upper;
    EXPECT_TRUE(progs->parent->expanded);
    EXPECT_STREQ(progs->text, "PROGS");
    session.play(click_node(browser->tree, progs));
    std::vector<std::string> names = list_names(browser->file_list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HELP.LMP", "NOTES.TXT", "PLAYER.MDL", "SKY.BMP", "WALL.PCX"}));
    session.play(click_file(browser->file_list, "PLAYER.MDL") + "\n" + click_button(browser, browser_button_open));
    ASSERT_EQ(models_opened.size(), 1u);
    EXPECT_EQ(models_opened[0], upper + "\\PLAYER.MDL");
}

// "New PAK file" and "Compact PAK file" have tests of their own
// (editor_pak_browser_test.cpp); with a folder selected Compact is disabled.
TEST_F(BrowserTest, CompactChangesNothingWhileAFolderIsSelected) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game);
    const std::vector<std::string> before = search(dos_path(game) + "\\*.*", attr_directory);
    EXPECT_FALSE(enabled(browser, browser_button_compact_pak));
    session.play(click_button(browser, browser_button_compact_pak));
    EXPECT_EQ(search(dos_path(game) + "\\*.*", attr_directory), before);
    EXPECT_EQ(windows_titled("").size(), 1u);
    EXPECT_EQ(browsers().size(), 1u);
}

TEST_F(BrowserTest, EveryBrowserReadsTheDiskAfreshAndClosesCleanly) {
    GuiSession session(0, true);
    BrowserWindow* first = open_browser(session);
    ASSERT_NE(first, nullptr);
    std::filesystem::create_directories(game + "/progs/later");
    session.play(click_at(58 + 8, 10));
    ASSERT_EQ(browsers().size(), 2u);
    BrowserWindow* second = browsers().back();
    EXPECT_NE(second, first);
    const std::string progs = dos_path(game + "/progs");
    EXPECT_FALSE(node_with_path(first->tree->root, progs)->expandable);
    EXPECT_TRUE(node_with_path(second->tree->root, progs)->expandable);
    // The second opened one step further down and right.
    EXPECT_EQ(second->window.base.outer.x1 - first->window.base.outer.x1,
              second->window.base.outer.y1 - first->window.base.outer.y1);
    EXPECT_GT(second->window.base.outer.x1, first->window.base.outer.x1);
    session.play(centre_click(&second->window.close_button->label.base));
    EXPECT_EQ(browsers().size(), 1u);
}

TEST_F(BrowserTest, TheSmallestBrowserKeepsItsButtonsOnOneRowAboveTheTreeAndTheList) {
    GuiSession session(1, true); // 320 × 200: a window of 161 × 101
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    const GuiObject* client = &browser->window.base;
    const GuiObject* bar = &browser->toolbar->base;
    const GuiObject* first = &browser->toolbar->buttons[browser_button_refresh]->label.base;
    const GuiObject* last = &browser->toolbar->buttons[browser_button_compact_pak]->label.base;
    EXPECT_EQ(last->outer.y1, first->outer.y1) << "one row";
    EXPECT_EQ(first->outer.y1, client->client.y1 + 17);
    EXPECT_LE(last->outer.x2, client->client.x2);
    EXPECT_EQ(browser->tree->base.outer.y1, client->client.y1 + 34);
    EXPECT_GT(browser->tree->base.outer.y1, bar->outer.y2);
    EXPECT_EQ(browser->file_list->list.base.outer.y1, browser->tree->base.outer.y1);
    // Tree, bar and list share the width without overlapping, to the
    // client area's edges.
    EXPECT_EQ(browser->tree->base.outer.x1, client->client.x1);
    EXPECT_LT(browser->tree->base.outer.x2, browser->splitter->base.outer.x1);
    EXPECT_LT(browser->splitter->base.outer.x2, browser->file_list->list.base.outer.x1);
    EXPECT_EQ(browser->file_list->list.base.outer.x2, client->client.x2);
    EXPECT_EQ(browser->tree->base.outer.y2, client->client.y2);
    // Resizing lays them out alike: the list takes the new width.
    const int32_t tree_width = browser->tree->base.outer.x2 - browser->tree->base.outer.x1;
    window_maximise(&browser->window);
    EXPECT_EQ(browser->tree->base.outer.x2 - browser->tree->base.outer.x1, tree_width);
    EXPECT_EQ(browser->file_list->list.base.outer.x2, client->client.x2);
    EXPECT_EQ(browser->file_list->list.base.outer.y2, client->client.y2);
    EXPECT_EQ(browser->tree->base.outer.y1, client->client.y1 + 34);
}

} // namespace
