#include "editor/status_panel.h"

#include "devices/video.h"
#include "devices/windows_host.h"
#include "editor/browser.h"
#include "files/file_access.h"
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

} // namespace

GuiObject* status_panel_new() {
    // The host's icons come after the delete icon when there is a host.
    const int32_t r = windows_present ? 91 : 63;
    GuiObject* outer = object_new(screen_width - 3 - (r + 3), screen_height - 20, screen_width - 1, screen_height - 1);
    outer->colour = gui_colour(gui_colour_window);
    outer->border = 2;
    outer->on_top = 1;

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
        add_child_top(clipboard, inner);
        add_child_top(icon(78, picture_start, "Start dropped files in Windows"), inner);
    }
    add_child_bottom(inner, outer);
    fps_label = rate;
    return outer;
}
