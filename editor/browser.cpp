#include "editor/browser.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "editor/file_types.h"
#include "editor/notice.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/pak_writer.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/button.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/pictures.h"
#include "gui/pointer_object.h"
#include "gui/scrollbar.h"
#include "gui/splitter.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "platform/dos_files.h"
#include "platform/input_backend.h"
#include "platform/trash.h"

namespace {

// The tree and the list start this far below the client top: under the
// title bar and one row of buttons, with a row of space.
constexpr int32_t browser_area_top = 34;
constexpr int32_t browser_side_min_width = 24;

char* heap_copy(const std::string& text) { return mem_strdup(text.c_str()); }

std::string joined(const char* directory, const char* name) {
    std::string path(directory);
    path.push_back('\\');
    path.append(name);
    return path;
}

// --- The busy pointer ---------------------------------------------------------

// Draws the pointer object where the current shape puts it, so that a
// new shape shows before the next pass.
void place_pointer() {
    if (!pointer_object) return;
    int32_t x, y;
    uint32_t buttons;
    mouse_read(&x, &y, &buttons);
    const int32_t x1 = x - pointer_hot_x, y1 = y - pointer_hot_y;
    set_rect(pointer_object, x1, y1, x1 + pointer_object_size - 1, y1 + pointer_object_size - 1);
}

// The busy pointer while the disk is read, shown on the screen at once
// (the pass that reads presents only afterwards).
class BusyPointer {
public:
    BusyPointer() : previous_(pointer_shape) {
        if (!picture_pointer_busy) return;
        set_pointer_shape(&pointer_shape_busy);
        place_pointer();
        present();
    }
    ~BusyPointer() {
        if (!picture_pointer_busy) return;
        if (previous_) set_pointer_shape(previous_);
        place_pointer();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    const PointerShape* previous_;
};

// --- Reading the disk -----------------------------------------------------------

// What the tree shows of a directory: its directories and PAK archives.
bool tree_entry(const char* name, uint8_t attribute) {
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    return (attribute & attr_directory) || ext_code(name) == ext_pak;
}

// The full paths of the entries the tree shows under a directory, in the
// order of the search; with `first_only` the search stops at the first.
std::vector<std::string> tree_entries(const char* directory, bool first_only) {
    std::vector<std::string> found;
    const std::string pattern = joined(directory, "*.*");
    char* name = nullptr;
    uint8_t attribute = 0;
    for (bool more = find_first(pattern.c_str(), attr_directory, &name, &attribute); more;
         more = find_next(&name, &attribute)) {
        const bool keep = tree_entry(name, attribute);
        if (keep) {
            std::string path = joined(directory, name);
            if (path.size() <= size_t(vf_path_max)) found.push_back(std::move(path));
        }
        mem_free(name);
        if (keep && first_only && !found.empty()) {
            find_close();
            break;
        }
    }
    return found;
}

bool has_tree_entries(const char* directory) { return !tree_entries(directory, true).empty(); }

bool is_drive_path(const char* path) { return path[0] && path[1] == ':' && !path[2]; }

bool is_archive(const char* path) {
    if (ext_code(path) != ext_pak) return false;
    FileHandle handle;
    if (!vf_open(path, &handle)) return false;
    vf_close(handle);
    return true;
}

// A drive's label: its volume label and the letter, "MYHOST (C:)", or
// just "C:" when it has none.
std::string drive_label(const char* drive) {
    std::string label(drive);
    const std::string pattern = joined(drive, "*.*");
    char* name = nullptr;
    uint8_t attribute = 0;
    for (bool more = find_first(pattern.c_str(), attr_volume, &name, &attribute); more;
         more = find_next(&name, &attribute)) {
        if (!(attribute & attr_volume)) {
            mem_free(name);
            continue;
        }
        std::string volume(name);
        mem_free(name);
        find_close();
        // An eleven-letter DOS label comes as a file name, NAME.EXT.
        if (volume.size() > 8 && volume[8] == '.') volume.erase(8, 1);
        volume.append(" (");
        volume.append(drive);
        volume.push_back(')');
        label = volume;
        break;
    }
    return label;
}

// --- Tree nodes -----------------------------------------------------------------

void set_children(TreeNode* node, const std::vector<TreeNode*>& children) {
    node->first_child = nullptr;
    TreeNode* last = nullptr;
    for (TreeNode* child : children) {
        child->parent = node;
        child->next = nullptr;
        if (last) last->next = child;
        else node->first_child = child;
        last = child;
    }
}

// The children a node has on the disk now: the drives under the root, the
// directories and archives of a directory; each with its box only when it
// has something to show (drives always keep theirs).
std::vector<std::string> child_paths(const TreeNode* node) {
    std::vector<std::string> paths;
    if (!node->data) {
        for (const char* letter = dosfs_drive_letters(); *letter; ++letter) {
            std::string drive(1, *letter);
            drive.push_back(':');
            paths.push_back(drive);
        }
        return paths;
    }
    return tree_entries(static_cast<const char*>(node->data), false);
}

// The folder a path names, by device and inode; false when it is none.
bool folder_identity(const char* path, dev_t* device, ino_t* inode) {
    char host[PATH_MAX];
    struct stat st;
    if (!path || !dosfs_host_path(path, host, sizeof host) || stat(host, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

struct FolderIdentity {
    dev_t device;
    ino_t inode;
};

// The folders from a node up to the root, by device and inode: looked up
// once for all the children a node is given, not once for each child.
std::vector<FolderIdentity> folders_up_from(const TreeNode* node) {
    std::vector<FolderIdentity> folders;
    for (; node; node = node->parent) {
        FolderIdentity id;
        if (folder_identity(static_cast<const char*>(node->data), &id.device, &id.inode)) folders.push_back(id);
    }
    return folders;
}

// True when the node's folder is one of those above it (a link to a folder
// above it): opening it would go round the same folders for ever.
bool is_own_ancestor(const TreeNode* child, const std::vector<FolderIdentity>& above) {
    FolderIdentity id;
    if (!folder_identity(static_cast<const char*>(child->data), &id.device, &id.inode)) return false;
    for (const FolderIdentity& a : above)
        if (a.device == id.device && a.inode == id.inode) return true;
    return false;
}

// above: folders_up_from (the child's parent).
void decide_box(TreeNode* child, const std::vector<FolderIdentity>& above) {
    const char* path = static_cast<const char*>(child->data);
    if (is_drive_path(path)) return;
    child->expandable = has_tree_entries(path) && !is_own_ancestor(child, above) ? 1 : 0;
}

// The rows a node takes, after its children changed.
void recount_rows(TreeNode* node) {
    int32_t rows = 1;
    if (node->expanded)
        for (const TreeNode* c = node->first_child; c; c = c->next) rows += c->rows;
    const int32_t delta = rows - node->rows;
    node->rows = rows;
    for (TreeNode* a = node->parent; a && a->expanded; a = a->parent) a->rows += delta;
}

// --- The file list --------------------------------------------------------------

FileList* as_file_list(ListBox* list) { return gui_cast<FileList>(&list->base); }

void clear_items(FileList* list) {
    if (list->items)
        for (FileListItem* item = list->items; item->name; ++item) mem_free(item->name);
    mem_free(list->items);
    mem_free(list->names);
    mem_free(list->pattern);
    list->items = nullptr;
    list->names = nullptr;
    list->pattern = nullptr;
    list->in_archive = 0;
}

// The picture, centred in the row, and the name a pixel to its right.
void draw_file_item(ListBox* list, int32_t row, int32_t x, int32_t y) {
    const FileListItem& item = as_file_list(list)->items[row];
    int32_t text_x = x + 1;
    if (item.picture) {
        blit_image(item.picture, text_x, y + (list->row_height - item.picture->height) / 2);
        text_x += item.picture->width + 1;
    }
    draw_text(item.name, text_x, y + (list->row_height - font_height) / 2);
}

void file_list_destroy(GuiObject* obj) {
    FileList* list = gui_cast<FileList>(obj);
    clear_items(list);
    mem_free(list->list.selected);
    list->list.selected = nullptr;
}

void free_drag_payload() {
    mem_free(drag_state.payload);
    drag_state.payload = nullptr;
}

// A picture file is dragged as the decoded picture; the file it came from
// is kept too, so that dropped on an archive the file itself goes in.
char* picture_drag_source = nullptr;

void free_picture_drag() {
    free_drag_payload();
    mem_free(picture_drag_source);
    picture_drag_source = nullptr;
}

// The file a drag carries: its path, or the file of a picture dragged from
// a list; null for anything else.
const char* dragged_file() {
    if (!drag_state.active) return nullptr;
    if (drag_state.kind == drag_kind_file_path) return static_cast<const char*>(drag_state.payload);
    if (drag_state.kind == drag_kind_picture && drag_state.payload) return picture_drag_source;
    return nullptr;
}

// Drags the current file: its path, or for a PCX or BMP file the picture
// itself, decoded now (a picture that does not decode is not dragged).
void start_file_drag(FileList* list) {
    BrowserWindow* browser = browser_of(&list->list.base);
    char* path = browser ? browser_selected_path(browser) : nullptr;
    if (!path) return;
    const FileListItem& item = list->items[list->list.current];
    const uint32_t code = ext_code(item.name);
    if (code == ext_pcx || code == ext_bmp) {
        Image* picture = decode_picture_file(path, nullptr);
        if (!picture) {
            mem_free(path);
            list->drag_refused = 1;
            return;
        }
        if (drag_start(item.picture, drag_kind_picture, picture, free_picture_drag)) {
            mem_free(picture_drag_source);
            picture_drag_source = path;
        } else {
            mem_free(picture);
            mem_free(path);
        }
        return;
    }
    if (!drag_start(item.picture, drag_kind_file_path, path, free_drag_payload)) mem_free(path);
}

// Moving the pointer with the left button held (pressed in the list)
// drags the current file instead of moving the selection.
void file_list_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    FileList* list = gui_cast<FileList>(obj);
    if (message == msg_button_down) list->drag_refused = 0;
    const bool held = message == msg_pointer_moved && (obj->pressed_inside & int32_t(button_left)) &&
                      (button & int32_t(button_left));
    if (held && (drag_state.active || list->drag_refused)) return;
    if (held && list->list.current >= 0) {
        start_file_drag(list);
        return;
    }
    listbox_event(obj, message, x, y, button);
}

FileList* file_list_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // listbox_new's record, moved into the larger one (nothing points at
    // it yet: it is linked nowhere and has no children).
    ListBox* made = listbox_new(x1, y1, x2, y2);
    FileList* list = static_cast<FileList*>(mem_alloc(sizeof(FileList)));
    std::memcpy(&list->list, made, sizeof(ListBox));
    mem_free(made);
    list->list.base.kind = &FileList::gui_kind;
    list->pattern = nullptr;
    list->items = nullptr;
    list->names = nullptr;
    list->in_archive = 0;
    list->drag_refused = 0;
    list->list.draw_item = draw_file_item;
    list->list.base.on_event = file_list_event;
    list->list.base.on_destroy = file_list_destroy;
    return list;
}

// --- Buttons ----------------------------------------------------------------------

Button* toolbar_button(BrowserWindow* browser, int32_t index) {
    return browser->toolbar && index < browser->toolbar->button_count ? browser->toolbar->buttons[index] : nullptr;
}

// A button that changes between enabled and disabled is drawn again with
// what lies behind it: a disabled button has no face to cover the old one.
void set_button_enabled(BrowserWindow* browser, int32_t index, bool enabled) {
    Button* button = toolbar_button(browser, index);
    if (!button || (button->enabled != 0) == enabled) return;
    if (enabled) button_enable(button);
    else button_disable(button);
    GuiObject* obj = &button->label.base;
    if (!object_on_desktop(obj)) return;
    // The window's face is drawn again under the button only; the pixels
    // the window saved from under itself must not take in its own face.
    GuiObject* window = &browser->window.base;
    const uint8_t save_under = window->save_under;
    window->save_under = 0;
    clip_push_rect(obj->outer.x1, obj->outer.y1, obj->outer.x2, obj->outer.y2);
    refresh_object(window);
    clip_pop();
    window->save_under = save_under;
}

// "Open" for a file that can be opened; "Delete" for any file on the disk.
void update_file_buttons(BrowserWindow* browser) {
    const FileList* list = browser->file_list;
    const int32_t row = list->list.current;
    const bool file = row >= 0 && row < list->list.count;
    set_button_enabled(browser, browser_button_open, file && is_openable(list->items[row].name));
    set_button_enabled(browser, browser_button_delete, file && !list->in_archive);
}

void refresh_action(Button* button) {
    if (BrowserWindow* browser = browser_of(&button->label.base)) browser_refresh(browser);
}

void open_action(Button* button) {
    if (BrowserWindow* browser = browser_of(&button->label.base)) browser_open_selected(browser);
}

void browser_window_destroy(GuiObject* obj);

// Every browser that shows the directory of `path` reads it again.
void refresh_browsers_showing(const char* path) {
    if (!desktop) return;
    const size_t directory_length = size_t(path_file_part(path) - path);
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling) {
        if (!gui_is(o, BrowserWindow::gui_kind)) continue;
        BrowserWindow* browser = gui_cast<BrowserWindow>(o);
        const char* pattern = browser->file_list->pattern;
        if (pattern && std::strlen(pattern) == directory_length + 3 && !std::strncmp(pattern, path, directory_length))
            browser_refresh(browser);
    }
}

// The answer "Delete" to the question: the file goes to the trash.
void trash_answer(const char* path) {
    const char* failure = nullptr;
    if (!trash_file(path, &failure)) {
        notice_show_failure(path, failure);
        return;
    }
    refresh_browsers_showing(path);
}

void delete_action(Button* button) {
    BrowserWindow* browser = browser_of(&button->label.base);
    if (!browser || browser->file_list->in_archive) return;
    char* path = browser_selected_path(browser);
    if (!path) return;
    browser_ask_trash(path);
    mem_free(path);
}

// --- Making and changing PAK archives --------------------------------------------

bool same_text_ignoring_case(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

bool same_file(const char* a, const char* b) {
    char host_a[PATH_MAX], host_b[PATH_MAX];
    if (!dosfs_host_path(a, host_a, sizeof host_a) || !dosfs_host_path(b, host_b, sizeof host_b)) return false;
    struct stat sa, sb;
    return stat(host_a, &sa) == 0 && stat(host_b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The game's own archives are asked about before they change: a mistake
// there breaks the game.
bool is_quake_pak(const char* path) {
    if (!quakedir || !*quakedir) return false;
    for (const char* name : {"pak0.pak", "pak1.pak"}) {
        const char* quake_path = make_quake_path(name);
        if (!quake_path) continue;
        const std::string candidate(quake_path);
        if (same_file(path, candidate.c_str())) return true;
    }
    return false;
}

// The name a dropped file gets in the archive: an entry of another archive
// keeps its name there ("progs/player.mdl"); a file in the archive's own
// folder or below it is named by its way down from there, as the game
// looks for it; any other file by its file name.
std::string entry_name_for(const char* archive, const char* source) {
    for (size_t i = 0; source[i]; ++i) {
        if (source[i] != '\\' || i < 4) continue;
        const std::string before(source, i);
        if (ext_code(before.c_str()) == ext_pak && is_archive(before.c_str())) return std::string(source + i + 1);
    }
    const size_t folder = size_t(path_file_part(archive) - archive);
    if (folder > 0 && std::strlen(source) > folder && same_text_ignoring_case(archive, source, folder)) {
        std::string name(source + folder);
        for (char& c : name)
            if (c == '\\') c = '/';
        return name;
    }
    return std::string(path_file_part(source));
}

// Every browser that shows the archive's entries or its folder reads them again.
void refresh_browsers_of_archive(const char* archive) {
    if (!desktop) return;
    std::string pattern(archive);
    pattern.append("\\*.*");
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling) {
        if (!gui_is(o, BrowserWindow::gui_kind)) continue;
        BrowserWindow* browser = gui_cast<BrowserWindow>(o);
        const char* shown = browser->file_list->pattern;
        if (shown && same_text_ignoring_case(shown, pattern.c_str(), pattern.size() + 1)) browser_refresh(browser);
    }
    refresh_browsers_showing(archive);
}

// Archive work that runs long shows how far it has come in a notice, made
// when the writer first reports (after half a second) and gone with the work.
struct ArchiveProgress {
    std::string text;
    Window* notice = nullptr;
};

void report_archive_progress(void* context, uint64_t done, uint64_t total) {
    ArchiveProgress* progress = static_cast<ArchiveProgress*>(context);
    if (!progress->notice) progress->notice = notice_progress_open(progress->text.c_str());
    notice_progress_set(progress->notice, done, total);
}

// A change waiting for its answer is told as a text: "A" with the archive,
// a line break and the file to add, or "C" with the archive to compact.
void apply_pak_change(const char* change) {
    const char kind = change[0];
    const char* rest = change + 1;
    const char* line_break = std::strchr(rest, '\n');
    const std::string archive = line_break ? std::string(rest, size_t(line_break - rest)) : std::string(rest);
    char failure[vf_path_max * 2 + 128];
    bool ok;
    ArchiveProgress shown;
    const PakProgress progress{report_archive_progress, &shown, browser_archive_clock};
    if (kind == 'A' && line_break) {
        const char* source = line_break + 1;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!vf_load_whole(source, &data, &size)) {
            notice_show_failure(source, "cannot be read");
            return;
        }
        const std::string name = entry_name_for(archive.c_str(), source);
        const PakAddition addition{name.c_str(), data, size};
        shown.text = "Adding " + name + " to " + path_file_part(archive.c_str()) + "...";
        ok = pak_add(archive.c_str(), &addition, 1, failure, sizeof failure, &progress);
        mem_free(data);
    } else {
        shown.text = std::string("Compacting ") + path_file_part(archive.c_str()) + "...";
        ok = pak_compact(archive.c_str(), failure, sizeof failure, &progress);
    }
    notice_progress_close(shown.notice);
    if (!ok) {
        notice_show(failure);
        return;
    }
    refresh_browsers_of_archive(archive.c_str());
}

// Runs the change, after asking when it is one of the game's archives.
void offer_pak_change(const std::string& change, const std::string& archive) {
    if (!is_quake_pak(archive.c_str())) {
        apply_pak_change(change.c_str());
        return;
    }
    std::string question("Change ");
    question.append(path_file_part(archive.c_str()));
    question.append(", an archive of the game?");
    notice_ask(question.c_str(), "Change", "Cancel", apply_pak_change, change.c_str());
}

void new_pak_action(Button* button) {
    if (BrowserWindow* browser = browser_of(&button->label.base)) browser_new_pak(browser);
}

void compact_pak_action(Button* button) {
    BrowserWindow* browser = browser_of(&button->label.base);
    TreeNode* node = browser && browser->tree ? browser->tree->selected : nullptr;
    const char* path = node ? static_cast<const char*>(node->data) : nullptr;
    if (!path || !is_archive(path)) return;
    std::string change("C");
    change.append(path);
    offer_pak_change(change, path);
}

// The archive node under the pointer, or null.
TreeNode* archive_node_at(TreeView* tree, int32_t y) {
    const GuiObject* obj = &tree->base;
    const int32_t offset = y - obj->client.y1 + obj->scroll_y;
    if (offset < 0 || font_height <= 0) return nullptr;
    TreeNode* node = tree_node_at_row(tree, offset / font_height, nullptr);
    const char* path = node ? static_cast<const char*>(node->data) : nullptr;
    return path && is_archive(path) ? node : nullptr;
}

// The tree takes a dragged file while the pointer is over an archive: the
// drop adds the file to it. The pointer moves over the tree without
// leaving it, so the answer is given again on every move.
void browser_tree_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    TreeView* tree = gui_cast<TreeView>(obj);
    const char* file = dragged_file();
    if (drag_state.active && (message == msg_drag_enter || message == msg_pointer_moved)) {
        if (file && archive_node_at(tree, y)) {
            if (drag_state.target != obj) drag_accept(obj);
        } else {
            drag_release_target(obj);
        }
    } else if (message == msg_drag_leave) {
        drag_release_target(obj);
    } else if (message == msg_drop && file && drag_state.target == obj) {
        if (TreeNode* node = archive_node_at(tree, y)) {
            const std::string archive(static_cast<const char*>(node->data));
            std::string change("A");
            change.append(archive);
            change.push_back('\n');
            change.append(file);
            offer_pak_change(change, archive);
        }
    }
    tree_event(obj, message, x, y, button);
}

// --- The tree and the list's handlers --------------------------------------------

void tree_changed(TreeView* tree, TreeNode* node, int32_t message) {
    if (message != msg_button_up) return;
    BrowserWindow* browser = browser_of(&tree->base);
    if (!browser) return;
    set_button_enabled(browser, browser_button_open, false);
    set_button_enabled(browser, browser_button_delete, false);
    const char* path = node ? static_cast<const char*>(node->data) : nullptr;
    set_button_enabled(browser, browser_button_compact_pak, path && is_archive(path));
    browser_fill_list(browser->file_list, path);
    refresh_if_shown(&browser->file_list->list.base);
}

void list_changed(ListBox* list, int32_t row, int32_t message) {
    if (row < 0) return;
    BrowserWindow* browser = browser_of(&list->base);
    if (!browser) return;
    if (message == msg_double_click) browser_open_selected(browser);
    else if (message == msg_button_up) update_file_buttons(browser);
}

// --- The window ---------------------------------------------------------------------

// Tree, bar and list share the client area below the buttons.
void browser_resized(Window* window) {
    BrowserWindow* browser = gui_cast<BrowserWindow>(&window->base);
    if (!browser->splitter || !browser->toolbar) return;
    const Rect& c = window->base.client;
    int32_t top = c.y1 + browser_area_top;
    if (top < browser->toolbar->base.outer.y2 + 2) top = browser->toolbar->base.outer.y2 + 2;
    splitter_set_area(browser->splitter, c.x1, top, c.x2, c.y2);
}

void browser_window_destroy(GuiObject* obj) {
    BrowserWindow* browser = gui_cast<BrowserWindow>(obj);
    browser->toolbar = nullptr;
    browser->tree = nullptr;
    browser->file_list = nullptr;
    browser->splitter = nullptr;
    window_destroy(obj);
}

// The tree opens along the game directory's progs folder, told as a path
// on the drives.
std::string progs_target() {
    std::string target;
    char drive_path[vf_path_max + 1];
    if (quakedir && *quakedir && dosfs_drive_path(quakedir, drive_path, sizeof drive_path)) target.assign(drive_path);
    target.append("\\progs");
    return target;
}

// The row a shown node is on, counted from the root's.
int32_t row_of(const TreeNode* node) {
    int32_t row = 0;
    for (const TreeNode* n = node; n->parent; n = n->parent) {
        row += 1; // the parent's own row
        for (const TreeNode* s = n->parent->first_child; s != n; s = s->next) row += s->rows;
    }
    return row;
}

// A tree opened deep down shows where it was opened to: scrolled so that
// the node's row is in the middle, when it lies below the view.
void scroll_into_view(TreeView* tree, const TreeNode* node) {
    GuiObject* obj = &tree->base;
    Scrollbar* bar = gui_cast<Scrollbar>(obj->vscrollbar);
    if (!bar) return;
    const int32_t height = obj->client.y2 - obj->client.y1 + 1;
    const int32_t y = row_of(node) * font_height;
    if (y + font_height <= obj->scroll_y + height) return;
    scrollbar_step(bar, y - height / 2 - obj->scroll_y);
}

bool same_start(const char* node_path, const char* target, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char a = node_path[i], b = target[i];
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (b >= 'A' && b <= 'Z') b = char(b + 32);
        if (a != b || !b) return false;
    }
    return true;
}

} // namespace

uint32_t (*browser_archive_clock)() = nullptr;

BrowserWindow* browser_of(GuiObject* obj) {
    for (GuiObject* o = obj; o; o = o->parent)
        if (gui_is(o, BrowserWindow::gui_kind)) return gui_cast<BrowserWindow>(o);
    return nullptr;
}

TreeNode* browser_node_new(const char* path) {
    TreeNode* node;
    if (!path) {
        node = tree_node_new("Your computer");
        node->icon = node->icon_selected = picture_computer;
    } else if (is_drive_path(path)) {
        const char letter = char(path[0] & ~0x20);
        if (letter == 'A' || letter == 'B') {
            node = tree_node_new(path);
            node->icon = node->icon_selected = picture_floppy;
        } else {
            node = tree_node_new(drive_label(path).c_str());
            // No drive of this host is a CD-ROM: there are C: and H: only.
            node->icon = node->icon_selected = picture_drive;
        }
        node->data = heap_copy(path);
    } else {
        node = tree_node_new(path_file_part(path));
        if (is_archive(path)) {
            node->icon = picture_archive_closed;
            node->icon_selected = picture_archive_open;
        } else {
            node->icon = picture_folder_closed;
            node->icon_selected = picture_folder_open;
        }
        node->data = heap_copy(path);
    }
    node->expandable = 1;
    node->on_expand = browser_expand_node;
    return node;
}

void browser_expand_node(TreeNode* node) {
    BusyPointer busy;
    // One search at a time: the entries are all read before the new
    // children look into themselves.
    const std::vector<std::string> paths = child_paths(node);
    std::vector<TreeNode*> children;
    for (const std::string& path : paths) children.push_back(browser_node_new(path.c_str()));
    const std::vector<FolderIdentity> above = folders_up_from(node);
    for (TreeNode* child : children) {
        tree_node_add_child(child, node);
        decide_box(child, above);
    }
}

TreeNode* browser_expand_path(TreeView* tree, const char* target) {
    TreeNode* node = tree->root;
    TreeNode* deepest = nullptr;
    while (node) {
        const char* path = static_cast<const char*>(node->data);
        if (!path) {
            tree_node_expand(node);
            node = node->first_child;
            continue;
        }
        const size_t n = std::strlen(path);
        const bool along = same_start(path, target, n) && (!target[n] || target[n] == '\\' || target[n] == '/');
        if (along) {
            tree_node_expand(node);
            deepest = node;
            node = node->first_child;
        } else {
            node = node->next;
        }
    }
    tree_layout(tree);
    if (deepest) scroll_into_view(tree, deepest);
    return deepest;
}

void browser_fill_list(FileList* list, const char* directory) {
    clear_items(list);
    std::vector<char*> found; // heap names
    if (directory) {
        list->pattern = heap_copy(joined(directory, "*.*"));
        // A file named .pak that is no archive (empty, damaged) shows
        // nothing in the list, and a notice names it and says why.
        const bool pak_file = is_archive(directory);
        const char* failure = nullptr;
        PakArchive* archive = pak_file ? pak_open_telling(directory, &failure) : nullptr;
        if (pak_file && !archive) notice_show_failure(directory, failure);
        if (archive) {
            // An archive's entries, by their names in it ("progs/player.mdl").
            list->in_archive = 1;
            for (uint32_t i = 0; i < archive->count; ++i) {
                const PakEntry& entry = archive->directory[i];
                const std::string name(entry.name, strnlen(entry.name, pak_name_size));
                if (!name.empty()) found.push_back(heap_copy(name));
            }
            pak_close(archive);
        } else if (!pak_file) {
            char* name = nullptr;
            uint8_t attribute = 0;
            for (bool more = find_first(list->pattern, 0, &name, &attribute); more; more = find_next(&name, &attribute))
                found.push_back(name);
        }
    }
    const size_t n = found.size();
    list->items = static_cast<FileListItem*>(mem_alloc(uint32_t((n + 1) * sizeof(FileListItem))));
    list->names = static_cast<const char**>(mem_alloc(uint32_t((n + 1) * sizeof(const char*))));
    for (size_t row = 0; row < n; ++row) {
        char* name = found[n - 1 - row];
        list->items[row] = FileListItem{file_picture(name), name};
        list->names[row] = name;
    }
    list->items[n] = FileListItem{nullptr, nullptr};
    list->names[n] = nullptr;
    listbox_set_items(&list->list, list->names);
}

char* browser_selected_path(const BrowserWindow* browser) {
    const FileList* list = browser->file_list;
    const int32_t row = list ? list->list.current : -1;
    if (row < 0 || row >= list->list.count || !list->pattern) return nullptr;
    const size_t n = std::strlen(list->pattern);
    std::string path(list->pattern, n >= 3 ? n - 3 : 0);
    path.append(list->items[row].name);
    return heap_copy(path);
}

void browser_open_selected(BrowserWindow* browser) {
    char* path = browser_selected_path(browser);
    if (!path) return;
    // An archive of a folder opens in the tree, as a press on its node there
    // does: the tree opens down to it, and the list shows its entries or a
    // notice says why it cannot be read.
    if (ext_code(path) == ext_pak && !browser->file_list->in_archive && browser->tree) {
        TreeView* tree = browser->tree;
        TreeNode* node = browser_expand_path(tree, path);
        const char* found = node ? static_cast<const char*>(node->data) : nullptr;
        if (found && std::strlen(found) == std::strlen(path) && same_start(found, path, std::strlen(path))) {
            tree_select(tree, node);
            tree_changed(tree, node, msg_button_up);
            refresh_if_shown(&tree->base);
            mem_free(path);
            return;
        }
    }
    open_by_type(path);
    mem_free(path);
}

void browser_refresh(BrowserWindow* browser) {
    TreeView* tree = browser->tree;
    TreeNode* node = tree ? tree->selected : nullptr;
    if (!node) return;
    BusyPointer busy;
    const char* directory = static_cast<const char*>(node->data);

    // The tree: children still on the disk keep their nodes (and what was
    // opened under them); new ones are added where the search finds them.
    if (node->first_child || !directory) {
        std::vector<TreeNode*> old;
        for (TreeNode* c = node->first_child; c; c = c->next) old.push_back(c);
        std::vector<TreeNode*> children;
        for (const std::string& path : child_paths(node)) {
            TreeNode* kept = nullptr;
            for (TreeNode*& c : old)
                if (c && !std::strcmp(static_cast<const char*>(c->data), path.c_str())) {
                    kept = c;
                    c = nullptr;
                    break;
                }
            children.push_back(kept ? kept : browser_node_new(path.c_str()));
        }
        for (TreeNode* c : old) {
            if (!c) continue;
            c->parent = nullptr; // its rows leave with the old chain, counted below
            tree_node_free(c);
        }
        set_children(node, children);
        const std::vector<FolderIdentity> above = folders_up_from(node);
        for (TreeNode* c : children) decide_box(c, above);
        if (!node->first_child) {
            node->expanded = 0;
            if (directory) node->expandable = 0;
        } else {
            node->expandable = 1;
        }
        recount_rows(node);
    } else if (!is_drive_path(directory)) {
        // Never opened: only whether it shows a box can have changed.
        decide_box(node, folders_up_from(node->parent));
    }
    tree_layout(tree);
    refresh_if_shown(&tree->base);

    // The list, with the same file selected when it is still there.
    FileList* list = browser->file_list;
    std::string current;
    if (list->list.current >= 0 && list->list.current < list->list.count)
        current.assign(list->items[list->list.current].name);
    browser_fill_list(list, directory);
    if (!current.empty())
        for (int32_t row = 0; row < list->list.count; ++row)
            if (current == list->items[row].name) {
                listbox_select(&list->list, row);
                break;
            }
    update_file_buttons(browser);
    refresh_if_shown(&list->list.base);
}

const GuiKind FileList::gui_kind = {"file list", &ListBox::gui_kind};
const GuiKind BrowserWindow::gui_kind = {"browser", &Window::gui_kind};

BrowserWindow* browser_new() {
    BrowserWindow* browser = static_cast<BrowserWindow*>(mem_alloc(sizeof(BrowserWindow)));
    browser->toolbar = nullptr;
    browser->tree = nullptr;
    browser->file_list = nullptr;
    browser->splitter = nullptr;
    Window* window = window_init(&browser->window, -1, -1, screen_width / 2, screen_height / 2, "Browser",
                                 picture_browser);
    window->base.kind = &BrowserWindow::gui_kind;
    GuiObject* base = &window->base;
    base->on_destroy = browser_window_destroy;
    base->min_width = 2 * browser_side_min_width + 16;
    base->min_height = browser_area_top + 24;

    const int32_t w = base->client.x2 - base->client.x1 + 1;
    const int32_t h = base->client.y2 - base->client.y1 + 1;
    const int32_t m = w / 2;

    const ToolbarEntry entries[] = {
        toolbar_icon_entry(picture_refresh, refresh_action, "Refresh"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_open, open_action, "Open", toolbar_disabled),
        toolbar_icon_entry(picture_delete, delete_action, "Delete (Delete)", toolbar_disabled),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_new_pak, new_pak_action, "New PAK file"),
        toolbar_icon_entry(picture_compact_pak, compact_pak_action, "Compact PAK file", toolbar_disabled),
        toolbar_end_entry(),
    };
    // The buttons may use the whole width, so that they stay on one row
    // even in the half-screen window of a 320 × 200 screen; were they to
    // wrap, the toolbar's height fits its rows and the tree and the list
    // start below the last.
    browser->toolbar = toolbar_new(4, 17, w - 5, -1, entries);
    int32_t top = browser_area_top;
    if (top < browser->toolbar->base.outer.y2 + 2) top = browser->toolbar->base.outer.y2 + 2;

    browser->tree = tree_new(0, top, m - 2, h - 1, browser_node_new(nullptr));
    browser->tree->on_change = tree_changed;
    browser->tree->base.on_event = browser_tree_event;
    browser->tree->base.min_width = browser_side_min_width;
    browser->file_list = file_list_new(m + 1, top, w - 1, h - 1);
    browser->file_list->list.on_change = list_changed;
    browser->file_list->list.base.min_width = browser_side_min_width;
    browser->splitter = splitter_new(m - 1, top, m + 1, h - 1, &browser->tree->base, &browser->file_list->list.base);

    add_child_bottom(&browser->file_list->list.base, base);
    add_child_bottom(&browser->splitter->base, base);
    add_child_bottom(&browser->tree->base, base);
    add_child_bottom(&browser->toolbar->base, base);
    // Creation and every later resize lay the three out alike.
    browser_resized(window);
    window->on_resized = browser_resized;

    desktop_add(base);
    refresh_object(base);
    const std::string target = progs_target();
    browser_expand_path(browser->tree, target.c_str());
    refresh_if_shown(&browser->tree->base);
    return browser;
}

void browser_open(Button*) { browser_new(); }

// Delete in the active browser is its Delete button, when that is enabled.
bool browser_key(uint16_t key) {
    BrowserWindow* browser = active_window ? browser_of(&active_window->base) : nullptr;
    if (!browser || key != key_delete) return false;
    Button* button = browser->toolbar->buttons[browser_button_delete];
    if (button->enabled) delete_action(button);
    return true;
}

void browser_ask_trash(const char* path) {
    std::string question("Move ");
    question.append(path_file_part(path));
    question.append(" to the trash?");
    notice_ask(question.c_str(), "Delete", "Cancel", trash_answer, path);
}

void browser_new_pak(BrowserWindow* browser) {
    TreeView* tree = browser->tree;
    TreeNode* folder = tree ? tree->selected : nullptr;
    const char* selected = folder ? static_cast<const char*>(folder->data) : nullptr;
    if (!selected) {
        notice_show("Select a folder for the new PAK file.");
        return;
    }
    // With an archive selected, the new one goes beside it.
    if (!is_drive_path(selected) && is_archive(selected)) folder = folder->parent;
    const char* directory = folder ? static_cast<const char*>(folder->data) : nullptr;
    if (!directory) return;

    std::string path;
    for (int k = 0;; ++k) {
        std::string name("new");
        if (k > 0) name.append(std::to_string(k));
        name.append(".pak");
        path = joined(directory, name.c_str());
        uint8_t attributes;
        if (!dosfs_get_attributes(path.c_str(), &attributes)) break;
    }
    char failure[vf_path_max * 2 + 128];
    if (!pak_write_new(path.c_str(), failure, sizeof failure)) {
        notice_show(failure);
        return;
    }

    // The folder is read again and opened, and the new archive selected.
    if (tree->selected != folder) tree_select(tree, folder);
    browser_refresh(browser);
    tree_node_expand(folder);
    TreeNode* made = nullptr;
    for (TreeNode* c = folder->first_child; c && !made; c = c->next)
        if (same_text_ignoring_case(static_cast<const char*>(c->data), path.c_str(), path.size() + 1)) made = c;
    if (made) {
        tree_select(tree, made);
        set_button_enabled(browser, browser_button_open, false);
        set_button_enabled(browser, browser_button_delete, false);
        set_button_enabled(browser, browser_button_compact_pak, true);
        browser_fill_list(browser->file_list, static_cast<const char*>(made->data));
    }
    tree_layout(tree);
    if (made) scroll_into_view(tree, made);
    refresh_if_shown(&tree->base);
    refresh_if_shown(&browser->file_list->list.base);
    refresh_browsers_showing(path.c_str());
}
