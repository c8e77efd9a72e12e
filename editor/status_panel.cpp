#include "editor/image_viewer.h"
#include "editor/status_panel.h"

#include "core/memory.h"
#include "devices/video.h"
#include "devices/windows_host.h"
#include "editor/browser.h"
#include "editor/host_drops.h"
#include "editor/windows_host_events.h"
#include "files/file_access.h"
#include "graphics/clipboard_import.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "platform/dos_files.h"

namespace {

// A dragged path that names a file on the disk itself: entries inside an
// archive cannot go to the trash on their own.
bool dragged_file_on_disk() {
    if (drag_state.kind != drag_kind_file_path || !drag_state.payload) return false;
    uint8_t attributes;
    return dosfs_get_attributes(static_cast<const char*>(drag_state.payload), &attributes) &&
           !(attributes & attr_directory);
}

// The delete icon takes files dropped on it and moves each to the trash
// after the browser's own question.
void delete_events(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t) {
    if (message == msg_drag_enter && dragged_file_on_disk()) drag_accept(obj);
    else if (message == msg_drag_leave) drag_release_target(obj);
    else if (message == msg_drop && drag_state.target == obj && dragged_file_on_disk())
        browser_ask_trash(static_cast<const char*>(drag_state.payload));
}

GuiObject* icon(int32_t x1, const Image* picture, const char* tooltip) {
    ImageWidget* widget = image_widget_new(x1, 0, x1 + 13, 15, picture);
    widget->base.tooltip_text = tooltip;
    return &widget->base;
}

// Set when the clipboard had no picture for the press that is held now,
// so that moving on does not run the reader again and again.
bool clipboard_refused = false;

void free_clipboard_payload() {
    mem_free(drag_state.payload);
    drag_state.payload = nullptr;
}

// Pressing on the clipboard icon and moving drags the clipboard's picture
// (to the desktop, which opens it, or into a model window as a new skin);
// a double click opens it in an image viewer.
void clipboard_events(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t button) {
    switch (message) {
    case msg_button_down:
        clipboard_refused = false;
        break;
    case msg_pointer_moved: {
        const int32_t held = int32_t(button_left | button_right);
        if (!(obj->pressed_inside & held) || !(button & held) || drag_state.active || clipboard_refused) break;
        Image* picture = paste_clipboard_image();
        if (!picture) {
            clipboard_refused = true;
            break;
        }
        if (!drag_start(picture_image_viewer, drag_kind_picture, picture, free_clipboard_payload)) mem_free(picture);
        break;
    }
    case msg_double_click:
        if (Image* picture = paste_clipboard_image()) image_viewer_show(picture, nullptr);
        break;
    default:
        break;
    }
}

void panel_destroy(GuiObject*) { host_drops_remove(); }

} // namespace

GuiObject* status_panel_new() {
    // The host's icons come after the delete icon when there is a host.
    const int32_t r = windows_present ? 91 : 63;
    GuiObject* outer = object_new(screen_width - 3 - (r + 3), screen_height - 20, screen_width - 1, screen_height - 1);
    outer->colour = gui_colour(gui_colour_window);
    outer->border = 2;
    outer->on_top = 1;
    outer->on_destroy = panel_destroy;

    GuiObject* inner = object_new(2, 2, r + 3, 17);
    inner->border = 1;

    Label* rate = label_new(1, 1, 48, 14, nullptr);
    rate->base.colour = gui_colour(gui_colour_window);
    rate->base.tooltip_text = "Frame rate (frames per second)";
    add_child_bottom(&rate->base, inner);
    GuiObject* trash = icon(50, picture_delete, "Delete dropped files");
    trash->on_event = delete_events;
    add_child_top(trash, inner);
    if (windows_present) {
        GuiObject* clipboard = icon(64, picture_clipboard, "Windows clipboard");
        clipboard->want_double_click = 1;
        clipboard->on_event = clipboard_events;
        add_child_top(clipboard, inner);
        GuiObject* start = icon(78, picture_start, "Start dropped files in Windows");
        start->on_event = start_in_windows_events;
        start->on_update = start_in_windows_update;
        add_child_top(start, inner);
    }
    add_child_bottom(inner, outer);
    fps_label = rate;
    // Files dropped from the file manager open as if dropped on the desktop.
    host_drops_install();
    return outer;
}
