// The browser's PAK archives in scripted sessions: "New PAK file" with its
// numbering, files dropped on an archive in the tree added to it, "Compact
// PAK file", the question before the game's own pak0.pak changes, and the
// status panel's delete icon taking dropped files to the trash.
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
#include "files/pak_writer.h"
#include "gui/image_widget.h"

namespace {

class PakBrowserTest : public BrowserSessionTest {
protected:
    // A browser with the game folder open in the tree and its progs folder
    // listed, from where files are dragged onto archives.
    BrowserWindow* open_on_progs(GuiSession& session) {
        BrowserWindow* browser = open_on_game(session);
        if (browser) select_folder(session, browser, game + "/progs");
        return browser;
    }
    // A browser with the game folder open in the tree.
    BrowserWindow* open_on_game(GuiSession& session) {
        BrowserWindow* browser = open_browser(session);
        if (!browser) return nullptr;
        tree_node_expand(node_with_path(browser->tree->root, dos_path(game)));
        tree_layout(browser->tree);
        return browser;
    }
};

// The screen point on a node's text.
void node_point(TreeView* tree, const TreeNode* node, int32_t* x, int32_t* y) {
    int32_t depth = 0;
    const int32_t row = row_of(node, &depth);
    *y = bring_into_view(&tree->base, row * font_height, font_height) + font_height / 2;
    *x = tree->base.client.x1 + depth * tree_indent + tree_indent + 14;
}

// Presses on a file of the list and moves away, so that a drag starts.
std::string start_drag(FileList* list, const std::string& name) {
    int32_t x, y;
    row_point(list, row_named(list, name), &x, &y);
    return "move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nmove " + str(x + 3) + " " + str(y) + "\nwait 14";
}

std::string move_to(int32_t x, int32_t y) { return "move " + str(x) + " " + str(y) + "\nwait 14"; }
const char* const drop = "up left\nwait 300";

// The contents of an entry as TARN's reader finds it ("<none>" when not).
std::string entry_of(const std::string& archive_path, const char* name) {
    PakArchive* archive = pak_open(archive_path.c_str());
    if (!archive) return "<no archive>";
    std::string data = "<none>";
    uint32_t index;
    FileHandle handle;
    if (pak_find_entry(archive, name, &index) && vf_open_entry(archive, index, false, &handle)) {
        data.assign(vf_size(handle), '\0');
        data.resize(vf_read(handle, data.data(), uint32_t(data.size())));
        vf_close(handle);
    }
    pak_close(archive);
    return data;
}

GuiObject* delete_icon() {
    std::vector<GuiObject*> all;
    if (desktop) collect(desktop, &all);
    for (GuiObject* o : all)
        if (o->tooltip_text && std::string(o->tooltip_text) == "Delete dropped files") return o;
    return nullptr;
}

} // namespace

TEST_F(PakBrowserTest, NewPakFileMakesAnEmptyArchiveUnderAFreeNameAndSelectsIt) {
    write_file(game + "/new2.pak", "someone else's");
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    select_folder(session, browser, game);
    EXPECT_FALSE(enabled(browser, browser_button_compact_pak));
    // With the new archive selected, the next goes beside it.
    for (const char* name : {"new.pak", "new1.pak", "new3.pak"}) {
        SCOPED_TRACE(name);
        session.play(click_button(browser, browser_button_new_pak));
        EXPECT_TRUE(notice_texts().empty());
        EXPECT_EQ(read_file(game + "/" + name), std::string("PACK\x0c\0\0\0\0\0\0\0", 12));
        ASSERT_NE(browser->tree->selected, nullptr);
        EXPECT_EQ(static_cast<const char*>(browser->tree->selected->data), dos_path(game) + "\\" + name);
        EXPECT_TRUE(enabled(browser, browser_button_compact_pak));
        EXPECT_EQ(browser->file_list->list.count, 0);
        EXPECT_EQ(browser->tree->selected->icon, picture_archive_closed);
    }
    EXPECT_EQ(read_file(game + "/new2.pak"), "someone else's");
    select_folder(session, browser, game + "/progs");
    EXPECT_FALSE(enabled(browser, browser_button_compact_pak));
}

TEST_F(PakBrowserTest, AFileDroppedOnAnArchiveGoesIntoItAndTheGamesArchiveAsksFirst) {
    write_file(game + "/mod.pak", pak_bytes({{"progs/notes.txt", "older notes"}}));
    open_quake_paks();
    GuiSession session(0, true);
    BrowserWindow* browser = open_on_progs(session);
    ASSERT_NE(browser, nullptr);
    TreeView* tree = browser->tree;
    FileList* list = browser->file_list;
    TreeNode* mod = node_with_path(tree->root, dos_path(game) + "\\mod.pak");
    TreeNode* pak0 = node_with_path(tree->root, dos_path(game) + "\\pak0.pak");
    TreeNode* gfx = node_with_path(tree->root, dos_path(game) + "\\gfx");
    ASSERT_TRUE(mod && pak0 && gfx);

    // Over a folder the tree does not take the file; over an archive it does,
    // and the drop replaces the entry of that name (the file lies below the
    // archive's folder, so it goes in as progs/notes.txt).
    int32_t x, y;
    session.play(start_drag(list, "notes.txt"));
    ASSERT_TRUE(drag_state.active);
    node_point(tree, gfx, &x, &y);
    session.play(move_to(x, y));
    EXPECT_NE(drag_state.target, &tree->base);
    node_point(tree, mod, &x, &y);
    session.play(move_to(x, y));
    EXPECT_EQ(drag_state.target, &tree->base);
    session.play(drop);
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_EQ(entry_of(game + "/mod.pak", "progs/notes.txt"), "notes");
    // A picture file is dragged as its picture, but it is the file that goes in.
    session.play(start_drag(list, "wall.pcx"));
    ASSERT_EQ(drag_state.kind, drag_kind_picture);
    session.play(move_to(x, y) + "\n" + drop);
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_EQ(entry_of(game + "/mod.pak", "progs/wall.pcx"), read_file(game + "/progs/wall.pcx"));

    // pak0.pak of the game: Cancel leaves it, Change changes it and the file
    // layer reads the new entry from then on.
    const std::string pak0_before = read_file(game + "/pak0.pak");
    for (const char* answer : {"Cancel", "Change"}) {
        SCOPED_TRACE(answer);
        session.play(start_drag(list, "notes.txt"));
        node_point(tree, pak0, &x, &y);
        session.play(move_to(x, y) + "\n" + drop);
        ASSERT_EQ(notice_texts(), std::vector<std::string>{"Change pak0.pak, an archive of the game?"});
        Button* button = notice_button(answer);
        ASSERT_NE(button, nullptr);
        session.play(centre_click(&button->label.base));
        EXPECT_TRUE(notice_texts().empty());
        EXPECT_EQ(read_file(game + "/pak0.pak") == pak0_before, std::string(answer) == "Cancel");
    }
    EXPECT_EQ(entry_of(game + "/pak0.pak", "progs/box.mdl"), small_model().bytes());
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // The plain file is out of the way, so that the archive must answer.
    std::filesystem::rename(game + "/progs/notes.txt", root + "/notes.txt");
    ASSERT_TRUE(vf_load_whole("progs/notes.txt", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "notes");
    mem_free(data);
    std::filesystem::rename(root + "/notes.txt", game + "/progs/notes.txt");

    // A name the archive cannot hold: a notice with the reason, nothing changes.
    const std::string long_name = std::string(60, 'l') + ".txt";
    write_file(root + "/" + long_name, "long");
    const std::string mod_before = read_file(game + "/mod.pak");
    browser_refresh(browser);
    session.play(start_drag(list, "notes.txt"));
    // The long-named file lies elsewhere: the drag is given its path.
    mem_free(drag_state.payload);
    drag_state.payload = mem_strdup((dos_path(root) + "\\" + long_name).c_str());
    node_point(tree, mod, &x, &y);
    session.play(move_to(x, y) + "\n" + drop);
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("longer than 55"), std::string::npos) << notice_texts()[0];
    EXPECT_EQ(read_file(game + "/mod.pak"), mod_before);
    session.play(centre_click(&notice_button("OK")->label.base));
}

TEST_F(PakBrowserTest, CompactRewritesTheSelectedArchiveWithoutUnreachableBytes) {
    write_file(game + "/mod.pak", pak_bytes({{"a", "first a"}, {"b", "bee"}}));
    char failure[256];
    const std::string replacement(4000, 'r');
    const PakAddition again{"a", reinterpret_cast<const uint8_t*>(replacement.data()), uint32_t(replacement.size())};
    ASSERT_TRUE(pak_add((game + "/mod.pak").c_str(), &again, 1, failure, sizeof failure)) << failure;
    const size_t before = read_file(game + "/mod.pak").size();
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    tree_node_expand(node_with_path(browser->tree->root, dos_path(game)));
    tree_layout(browser->tree);
    select_folder(session, browser, game + "/mod.pak");
    ASSERT_TRUE(enabled(browser, browser_button_compact_pak));
    session.play(click_button(browser, browser_button_compact_pak));
    EXPECT_TRUE(notice_texts().empty());
    const size_t after = read_file(game + "/mod.pak").size();
    EXPECT_EQ(after, before - 7);
    EXPECT_EQ(after, 12u + replacement.size() + 3 + 2 * 64);
    EXPECT_EQ(entry_of(game + "/mod.pak", "a"), replacement);
    EXPECT_EQ(entry_of(game + "/mod.pak", "b"), "bee");
    // The list is read again: "a" now lies first in the file, so it is listed
    // first (the list shows the entry furthest in the file last).
    EXPECT_EQ(list_names(browser->file_list), (std::vector<std::string>{"a", "b"}));
}

// An archive that cannot be read (empty, or its directory past the end)
// lists nothing when selected in the tree, and a notice names it and says why.
TEST_F(PakBrowserTest, ADamagedArchiveSelectedInTheTreeIsNamedInANotice) {
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty.pak", "", "The PAK file is empty"},
        {"cut.pak", pak_bytes({{"a", "first a"}}).substr(0, 30), "The PAK file is damaged: its directory runs past the end of the file"},
        {"text.pak", "hello, this is no archive", "Not a PAK file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(game + "/" + c.name, c.bytes);
        GuiSession session(0, true);
        BrowserWindow* browser = open_on_game(session);
        ASSERT_NE(browser, nullptr);
        select_folder(session, browser, game + "/" + c.name);
        ASSERT_EQ(notice_texts().size(), 1u);
        EXPECT_NE(notice_texts()[0].find(c.name), std::string::npos) << notice_texts()[0];
        EXPECT_NE(notice_texts()[0].find(c.reason), std::string::npos) << notice_texts()[0];
        EXPECT_TRUE(list_names(browser->file_list).empty());
        session.play(centre_click(&notice_button("OK")->label.base));
        std::remove((game + "/" + c.name).c_str());
    }
}

// A double click on an archive in a folder's list opens it in the tree, as
// a press on its node there does: a sound one lists its entries, a damaged
// one is named in a notice.
TEST_F(PakBrowserTest, ADoubleClickOnAnArchiveInTheListOpensItInTheTree) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries; // listed after the double click
        const char* reason;               // of the notice; null: none
    } cases[] = {
        {"sound.pak", pak_bytes({{"progs/a.mdl", "first a"}, {"gfx/b.lmp", "bee"}}), {"gfx/b.lmp", "progs/a.mdl"},
         nullptr},
        {"empty.pak", "", {}, "The PAK file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(game + "/" + c.name, c.bytes);
        GuiSession session(0, true);
        BrowserWindow* browser = open_on_game(session);
        ASSERT_NE(browser, nullptr);
        select_folder(session, browser, game);
        int32_t x, y;
        row_point(browser->file_list, row_named(browser->file_list, c.name), &x, &y);
        session.play("move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nup left\nwait 30\ndown left\nup left\nwait 300");
        ASSERT_NE(browser->tree->selected, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(browser->tree->selected->data)), dos_path(game + "/" + c.name));
        std::vector<std::string> listed = list_names(browser->file_list);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.entries);
        if (c.reason) {
            ASSERT_EQ(notice_texts().size(), 1u);
            EXPECT_NE(notice_texts()[0].find(c.name), std::string::npos) << notice_texts()[0];
            EXPECT_NE(notice_texts()[0].find(c.reason), std::string::npos) << notice_texts()[0];
            session.play(centre_click(&notice_button("OK")->label.base));
        } else {
            EXPECT_TRUE(notice_texts().empty());
        }
        std::remove((game + "/" + c.name).c_str());
    }
}

// Archive work in the window: a name taken from another archive that would
// leave the game folder is refused, and so is an archive whose header claims
// more than the file holds, each with a notice and nothing changed; work
// that runs longer than half a second shows a bar in a notice meanwhile.
namespace {
uint32_t fake_now = 0;
GuiSession* working_session = nullptr;
std::vector<std::string> seen_during_work;
int32_t bar_changes_seen = 0;
std::vector<uint8_t> last_screen;
uint32_t slow_clock() {
    // Each look at the clock finds 120 ms gone; what the screen shows then
    // is noted.
    if (working_session) {
        for (const std::string& text : notice_texts()) {
            if (std::find(seen_during_work.begin(), seen_during_work.end(), text) == seen_during_work.end())
                seen_during_work.push_back(text);
        }
        std::vector<uint8_t> screen = working_session->back_buffer();
        if (!last_screen.empty() && screen != last_screen) ++bar_changes_seen;
        last_screen = std::move(screen);
    }
    return fake_now += 120;
}
} // namespace

TEST_F(PakBrowserTest, ArchiveWorkRefusesHostileNamesAndDamagedHeadersAndShowsItsProgress) {
    write_file(game + "/hostile.pak", pak_bytes({{"../../escape/evil.txt", "evil"}}));
    std::vector<PakSource> many;
    for (int i = 0; i < 40; ++i) many.push_back({std::string("maps/m").append(std::to_string(i)), std::string(3000, char('a' + i % 26))});
    write_file(game + "/mod.pak", pak_bytes(many));
    const std::string claims = std::string("PACK\x0c\0\0\0\xc0\xff\xff\xff", 12);
    write_file(game + "/claims.pak", claims);
    GuiSession session(0, true);
    BrowserWindow* browser = open_on_progs(session);
    ASSERT_NE(browser, nullptr);
    TreeView* tree = browser->tree;
    FileList* list = browser->file_list;
    const std::string mod_before = read_file(game + "/mod.pak");

    // An entry of another archive named to climb out of the game folder.
    TreeNode* mod = node_with_path(tree->root, dos_path(game) + "\\mod.pak");
    TreeNode* claims_node = node_with_path(tree->root, dos_path(game) + "\\claims.pak");
    ASSERT_TRUE(mod && claims_node);
    int32_t x, y;
    session.play(start_drag(list, "notes.txt"));
    mem_free(drag_state.payload);
    drag_state.payload = mem_strdup((dos_path(game) + "\\hostile.pak\\../../escape/evil.txt").c_str());
    node_point(tree, mod, &x, &y);
    session.play(move_to(x, y) + "\n" + drop);
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("../../escape/evil.txt: the name has an empty"), std::string::npos)
        << notice_texts()[0];
    EXPECT_EQ(read_file(game + "/mod.pak"), mod_before);
    session.play(centre_click(&notice_button("OK")->label.base));

    // A header claiming a 4 GB directory: dropping onto it and compacting it.
    session.play(start_drag(list, "notes.txt"));
    node_point(tree, claims_node, &x, &y);
    session.play(move_to(x, y) + "\n" + drop);
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("the archive is damaged"), std::string::npos) << notice_texts()[0];
    session.play(centre_click(&notice_button("OK")->label.base));
    select_folder(session, browser, game + "/claims.pak");
    // Selected, the damaged archive is named in a notice of its own.
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("claims.pak: The PAK file is damaged"), std::string::npos) << notice_texts()[0];
    session.play(centre_click(&notice_button("OK")->label.base));
    session.play(click_button(browser, browser_button_compact_pak));
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("the archive is damaged"), std::string::npos) << notice_texts()[0];
    EXPECT_EQ(read_file(game + "/claims.pak"), claims);
    session.play(centre_click(&notice_button("OK")->label.base));

    // Slow work: a notice with a filling bar while it runs, gone after.
    browser_archive_clock = slow_clock;
    working_session = &session;
    select_folder(session, browser, game + "/mod.pak");
    session.play(click_button(browser, browser_button_compact_pak));
    working_session = nullptr;
    browser_archive_clock = nullptr;
    EXPECT_EQ(seen_during_work, std::vector<std::string>{"Compacting mod.pak..."});
    EXPECT_GE(bar_changes_seen, 3) << "the bar fills as the work goes";
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_EQ(entry_of(game + "/mod.pak", "maps/m39"), std::string(3000, char('a' + 39 % 26)));
    session.passes(2); // the taskbar lets go of the notice's button
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

TEST_F(PakBrowserTest, TheDeleteIconTrashesADroppedFileAfterTheQuestionButNoArchiveEntry) {
    GuiSession session(0, true);
    BrowserWindow* browser = open_browser(session);
    ASSERT_NE(browser, nullptr);
    GuiObject* icon = delete_icon();
    ASSERT_NE(icon, nullptr);
    const int32_t ix = (icon->outer.x1 + icon->outer.x2) / 2, iy = (icon->outer.y1 + icon->outer.y2) / 2;
    select_folder(session, browser, game + "/progs");
    FileList* list = browser->file_list;

    for (const char* answer : {"Cancel", "Delete"}) {
        SCOPED_TRACE(answer);
        session.play(start_drag(list, "notes.txt") + "\n" + move_to(ix, iy));
        EXPECT_EQ(drag_state.target, icon);
        session.play(drop);
        ASSERT_EQ(notice_texts(), std::vector<std::string>{"Move notes.txt to the trash?"});
        ASSERT_NE(notice_button("Delete"), nullptr);
        session.play(centre_click(&notice_button(answer)->label.base));
        EXPECT_TRUE(notice_texts().empty());
    }
    EXPECT_FALSE(file_exists(game + "/progs/notes.txt"));
    EXPECT_EQ(read_file(root + "/data/Trash/files/notes.txt"), "notes");
    EXPECT_EQ(row_named(list, "notes.txt"), -1);

    // An entry of an archive is not taken, and its drop does nothing.
    select_folder(session, browser, game + "/pak0.pak");
    const std::string pak0 = read_file(game + "/pak0.pak");
    session.play(start_drag(list, "progs/box.mdl") + "\n" + move_to(ix, iy));
    ASSERT_TRUE(drag_state.active);
    EXPECT_NE(drag_state.target, icon);
    session.play(drop);
    EXPECT_TRUE(notice_texts().empty());
    EXPECT_EQ(read_file(game + "/pak0.pak"), pak0);
}
