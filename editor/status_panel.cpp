#include "editor/status_panel.h"

#include "devices/video.h"
#include "devices/windows_host.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/pictures.h"

namespace {

// The delete icon shows its tooltip and takes nothing: a file dropped on it
// is not accepted.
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
    add_child_top(icon(50, picture_delete, "Delete dropped files"), inner);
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
