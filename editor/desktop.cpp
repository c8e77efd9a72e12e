#include "editor/desktop.h"

#include "devices/video.h"
#include "gui/gui_object.h"
#include "gui/pictures.h"
#include "gui/pointer_object.h"

void gui_init() {
    pictures_init();
    desktop = object_new(0, 0, screen_width - 1, screen_height - 1);
    desktop->colour = desktop_colour;
    desktop_add(pointer_object_new());
    desktop_redraw();
}

void desktop_redraw() {
    if (desktop) draw_object(desktop);
}
