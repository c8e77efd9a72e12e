// The file browser: a window with a row of buttons at the top, the tree of
// "Your computer", its drives, directories and PAK archives on the left,
// and on the right the files of what the tree has selected, each with the
// picture of its type. Files open by "Open" or a double click, and can be
// dragged (onto the desktop, to open them there). "Refresh" reads the
// selected directory again; "Delete" moves the selected file to the
// desktop's trash after asking. "New PAK file" makes an empty archive in
// the selected folder; a file dropped on an archive in the tree is added
// to it, and "Compact PAK file" rewrites the selected archive without the
// bytes no entry reaches; the game's own pak0.pak and pak1.pak change only
// after asking. Directories are read when a node is first
// opened, and the file list on every release of a button in the tree.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "gui/listbox.h"
#include "gui/window.h"

struct Button;
struct Splitter;
struct Toolbar;
struct TreeNode;
struct TreeView;

// One file of the list.
struct FileListItem {
    const Image* picture; // a built-in picture (file_picture); not owned
    char* name;           // owned
};

// The list of files: a ListBox whose rows are the items.
struct FileList {
    ListBox list;
    char* pattern;       // owned: the directory, "\" and "*.*"; null while empty
    FileListItem* items; // owned with the names; ends with a record whose name is null
    const char** names;  // owned: the items' names in row order, then null (the rows of the ListBox)
    uint8_t in_archive;  // the pattern's directory is a PAK archive
    uint8_t drag_refused; // the held button's drag could not start (its picture did not decode)

    static const GuiKind gui_kind;
};

struct BrowserWindow {
    Window window;
    Toolbar* toolbar;
    TreeView* tree;
    FileList* file_list;
    Splitter* splitter;

    static const GuiKind gui_kind;
};

// The toolbar's buttons, in the order of its table.
enum : int32_t {
    browser_button_refresh = 0,
    browser_button_open = 1,
    browser_button_delete = 2,
    browser_button_new_pak = 3,
    browser_button_compact_pak = 4,
};

// The main menu's "File browser": a new browser window on the desktop.
void browser_open(Button* button);
// The same, giving the window: made at the cascade position with half the
// screen's size, linked to the desktop, drawn, and its tree opened along
// the game directory's progs folder.
BrowserWindow* browser_new();

// A tree node for a path ("C:", "C:\QUAKE", "C:\QUAKE\id1\pak0.pak"); null
// makes the root, "Your computer". The node is expandable and reads its
// children on demand.
TreeNode* browser_node_new(const char* path);
// The nodes' on_expand: the drives under the root, the directories and
// archives of a directory. Shows the busy pointer while the disk is read.
void browser_expand_node(TreeNode* node);
// Opens the tree along the path (a path on a drive, "\" or "/" between
// its parts, letter case ignored) as far as its nodes go; gives the deepest
// node on the way, or null.
TreeNode* browser_expand_path(TreeView* tree, const char* path);
// Shows the plain files of a directory, or the entries of a PAK archive,
// the last found first; null empties the list. Nothing is selected.
void browser_fill_list(FileList* list, const char* directory);
// Opens the current file of the list by its type.
void browser_open_selected(BrowserWindow* browser);
// "Refresh": reads the directory selected in the tree again, its
// subdirectories and its files, keeping the nodes and the file that are
// still there (and selected).
void browser_refresh(BrowserWindow* browser);
// The full path of the list's current file (a new string), or null.
char* browser_selected_path(const BrowserWindow* browser);
// The browser window an object belongs to, or null.
BrowserWindow* browser_of(GuiObject* obj);
// "Delete", and a file dropped on the status panel's delete icon: asks
// "Move NAME to the trash?"; its "Delete" moves the file to the desktop's
// trash and every browser showing its folder reads it again (a failure
// shows a notice).
void browser_ask_trash(const char* path);
// The keys of the active browser: Delete is its "Delete" button. False for
// any other key, or when the active window is no browser.
bool browser_key(uint16_t key);
// "New PAK file": an empty archive named new.pak, or new1.pak, new2.pak ...
// (never over a file that is there) in the folder selected in the tree (or
// beside the selected archive), then selected.
void browser_new_pak(BrowserWindow* browser);
// The clock, in milliseconds, that archive work ("Compact PAK file", files
// dropped onto an archive) times itself by: after half a second it shows
// its progress in a notice. Null: the host's steady clock.
extern uint32_t (*browser_archive_clock)();
