#include "editor/name_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "devices/video.h"
#include "editor/notice.h"
#include "gui/button.h"
#include "gui/edit_field.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "platform/dos_files.h"

namespace {

struct NameDialog {
    Window window;
    EditField* folder;
    EditField* name;
    NameDialogDone done;
    void* context;
    uint8_t asking; // the question before replacing a file is open
    uint8_t reading; // the name is of a file to read: it must be there
    Window* came_from; // the window active when the dialog opened

    static const GuiKind gui_kind;
};

const GuiKind NameDialog::gui_kind = {"name dialog", &Window::gui_kind};

constexpr int32_t max_dialogs = 16;
NameDialog* open_dialogs[max_dialogs];
int32_t dialog_count = 0;

bool still_open(const NameDialog* d) {
    for (int32_t i = 0; i < dialog_count; ++i)
        if (open_dialogs[i] == d) return true;
    return false;
}

constexpr uint8_t attribute_folder = 0x10;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string joined(const NameDialog* d) {
    std::string path = d->folder->text;
    if (!path.empty() && !is_separator(path.back())) path += '/';
    return path + d->name->text;
}

void close_dialog(NameDialog* d) {
    edit_field_deactivate(d->folder);
    edit_field_deactivate(d->name);
    window_close_request(&d->window);
}

// Tells the owner; a true answer closes the dialog.
void deliver(NameDialog* d, const std::string& path) {
    if (d->done && d->done(path.c_str(), d->context)) close_dialog(d);
    else if (still_open(d)) edit_field_activate(d->name);
}

void replace_choice(int32_t choice, void* context) {
    NameDialog* d = static_cast<NameDialog*>(context);
    if (!still_open(d)) return;
    d->asking = 0;
    if (choice == 0) deliver(d, joined(d));
    else edit_field_activate(d->name);
}

void confirm(NameDialog* d) {
    if (d->asking) return;
    const std::string path = joined(d);
    if (d->reading) {
        uint8_t attributes = 0;
        if (!dosfs_get_attributes(path.c_str(), &attributes) || (attributes & attribute_folder)) {
            notice_show_failure(path.c_str(), "no file of that name is there");
            edit_field_activate(d->name); // to mend the name once the notice goes
            return;
        }
        deliver(d, path);
        return;
    }
    if (const char* refusal = name_dialog_refusal(path.c_str())) {
        notice_show_failure(path.c_str(), refusal);
        edit_field_activate(d->name);
        return;
    }
    uint8_t attributes = 0;
    if (dosfs_get_attributes(path.c_str(), &attributes)) {
        const std::string text = path + " is there already. Replace it?";
        const char* const labels[] = {"Replace", "Cancel"};
        d->asking = 1;
        notice_choose(text.c_str(), labels, 2, replace_choice, d);
        return;
    }
    deliver(d, path);
}

NameDialog* dialog_of(GuiObject* obj) {
    for (GuiObject* o = obj; o; o = o->parent)
        for (int32_t i = 0; i < dialog_count; ++i)
            if (&open_dialogs[i]->window.base == o) return open_dialogs[i];
    return nullptr;
}

void field_done(EditField* field, bool confirmed) {
    NameDialog* d = dialog_of(&field->base);
    if (!d) return;
    if (confirmed) confirm(d);
    else close_dialog(d);
}

void ok_action(Button* b) {
    if (NameDialog* d = dialog_of(&b->label.base)) confirm(d);
}

void cancel_action(Button* b) {
    if (NameDialog* d = dialog_of(&b->label.base)) close_dialog(d);
}

// The window the dialog was opened from is active again once it closes,
// when it is still on the desktop.
void reactivate(NameDialog* d) {
    // The dialog's own parts are going: it is no longer the active window.
    if (active_window == &d->window) active_window = nullptr;
    if (!d->came_from || !desktop) return;
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling)
        if (o == &d->came_from->base && !o->destroy_pending) {
            window_activate(d->came_from);
            return;
        }
}

void dialog_destroy(GuiObject* obj) {
    NameDialog* d = gui_cast<NameDialog>(obj);
    reactivate(d);
    for (int32_t i = 0; i < dialog_count; ++i)
        if (open_dialogs[i] == d) {
            open_dialogs[i] = open_dialogs[--dialog_count];
            break;
        }
    window_destroy(obj);
}

} // namespace

const char* name_dialog_refusal(const char* path) {
    const size_t n = std::strlen(path);
    if (n == 0 || is_separator(path[n - 1])) return "no file name is given";
    uint8_t attributes = 0;
    if (dosfs_get_attributes(path, &attributes) && (attributes & attribute_folder)) return "a folder of that name is there";
    // Every part of the way must be a folder (or not there yet): a file on
    // the way is an archive, and archives are not written by a save.
    std::string part;
    for (size_t i = 0; i < n; ++i) {
        if (is_separator(path[i]) && !part.empty() && dosfs_get_attributes(part.c_str(), &attributes) &&
            !(attributes & attribute_folder)) {
            const bool archive = part.size() > 4 && (part.compare(part.size() - 4, 4, ".pak") == 0 ||
                                                     part.compare(part.size() - 4, 4, ".PAK") == 0);
            return archive ? "this is a name inside an archive, which is never written; choose a folder on the disk"
                           : "a part of the way there is a file, not a folder";
        }
        part += path[i];
    }
    return nullptr;
}

void name_dialog_split(const char* path, char* folder, char* name, int32_t capacity) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) cut = p;
    const size_t folder_length = cut ? size_t(cut - path) : 0;
    std::snprintf(folder, size_t(capacity), "%.*s", int(folder_length), path);
    std::snprintf(name, size_t(capacity), "%s", cut ? cut + 1 : path);
}

namespace {

Window* open_dialog(const char* title, const char* folder, const char* name, NameDialogDone done, void* context,
                    bool reading) {
    NameDialog* d = static_cast<NameDialog*>(mem_alloc(sizeof(NameDialog)));
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->reading = reading;
    d->came_from = active_window;
    int32_t w = screen_width - 40 < 420 ? screen_width - 40 : 420;
    const int32_t h = 4 + title_bar_height + 84;
    const int32_t x1 = (screen_width - w) / 2, y1 = (screen_height - h) / 2;
    window_init(&d->window, x1, y1, x1 + w - 1, y1 + h - 1, title, picture_save_as);
    d->window.base.kind = &NameDialog::gui_kind;
    d->window.resizable = 0;
    GuiObject* base = &d->window.base;
    base->on_top = 1;
    base->on_destroy = dialog_destroy;
    d->done = done;
    d->context = context;
    if (dialog_count < max_dialogs) open_dialogs[dialog_count++] = d;

    const int32_t cw = base->client.x2 - base->client.x1 + 1;
    const int32_t top = title_bar_height + 6;
    const struct {
        const char* text;
        int32_t y;
    } rows[] = {{"Folder:", top}, {"Name:", top + 22}};
    for (const auto& row : rows) {
        Label* label = label_new(8, row.y, 58, row.y + 17, row.text);
        label->v_align = align_centre;
        label->base.mouse_transparent = 1;
        add_child_top(&label->base, base);
    }
    d->folder = edit_field_new(60, top, cw - 9, top + 17, folder, edit_field_largest);
    d->name = edit_field_new(60, top + 22, cw - 9, top + 39, name, edit_field_largest);
    d->folder->next_field = d->name;
    d->name->next_field = d->folder;
    d->folder->on_done = field_done;
    d->name->on_done = field_done;
    add_child_top(&d->folder->base, base);
    add_child_top(&d->name->base, base);

    const int32_t by = top + 48;
    Button* ok = button_new(cw - 150, by, cw - 85, by + 15, "OK");
    ok->action = ok_action;
    Button* cancel = button_new(cw - 74, by, cw - 9, by + 15, "Cancel");
    cancel->action = cancel_action;
    add_child_top(&ok->label.base, base);
    add_child_top(&cancel->label.base, base);

    desktop_add(base);
    refresh_object(base);
    edit_field_activate(d->name);
    return &d->window;
}

} // namespace

Window* name_dialog_open(const char* title, const char* folder, const char* name, NameDialogDone done,
                         void* context) {
    return open_dialog(title, folder, name, done, context, false);
}

Window* name_dialog_open_existing(const char* title, const char* folder, const char* name, NameDialogDone done,
                                  void* context) {
    return open_dialog(title, folder, name, done, context, true);
}

void name_dialog_forget(void* context) {
    for (int32_t i = 0; i < dialog_count; ++i)
        if (open_dialogs[i]->context == context) {
            open_dialogs[i]->done = nullptr;
            close_dialog(open_dialogs[i]);
        }
}
