#include "editor/status_line.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "graphics/font.h"
#include "gui/gui_object.h"
#include "gui/label.h"

namespace {

Label* line = nullptr;
uint32_t shown_at = 0;

GuiObject* status_line_update(GuiObject* obj) {
    if (clock_ms() - shown_at >= status_line_ms) obj->destroy_pending = 1;
    return obj;
}

void status_line_destroy(GuiObject* obj) {
    if (&line->base == obj) line = nullptr;
    label_destroy(obj);
}

} // namespace

void status_line_show(const char* text) {
    if (!desktop || !text) return;
    if (line) {
        // The new line takes the old one's place; what lay under it comes back.
        line->base.on_destroy = label_destroy;
        object_destroy(&line->base);
        line = nullptr;
    }
    // Above the palette bar (which is higher on the small screens), left of
    // the status panel.
    const int32_t bottom = screen_height - (screen_width < 512 ? 16 : 8) - 1;
    int32_t right = 4 + text_width(text) + 4;
    if (right > screen_width - 1) right = screen_width - 1;
    line = label_new(0, bottom - 13, right, bottom, nullptr);
    line->text = mem_strdup(text);
    GuiObject* obj = &line->base;
    obj->colour = gui_colour(gui_colour_window);
    obj->border = 1;
    obj->client = Rect{obj->outer.x1 + 4, obj->outer.y1 + 1, obj->outer.x2 - 1, obj->outer.y2 - 1};
    obj->save_under = 1;
    obj->on_top = 1;
    obj->mouse_transparent = 1;
    obj->on_update = status_line_update;
    obj->on_destroy = status_line_destroy;
    shown_at = clock_ms();
    desktop_add(obj);
    refresh_object(obj);
}

void status_line_wrote(const char* what, const char* name) {
    char directory[PATH_MAX];
    std::string text = what;
    text += ' ';
    if (name && name[0] != '/' && getcwd(directory, sizeof directory)) {
        text += directory;
        text += '/';
    }
    text += name ? name : "";
    status_line_show(text.c_str());
}

const Label* status_line_label() { return line; }
