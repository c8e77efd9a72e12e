#include "editor/notice.h"

#include <cstring>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"

namespace {

constexpr int32_t margin = 10;
constexpr int32_t button_height = 16;

void ok_action(Button* button) {
    window_close_request(reinterpret_cast<Window*>(button->label.base.parent));
}

// Breaks the text at blanks into lines (joined by 0Dh, the font's line
// break) no wider than `width`; a word wider than that stands on a line of
// its own. The caller frees the result.
char* break_lines(const char* text, int32_t width) {
    const size_t n = std::strlen(text);
    char* out = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
    std::memcpy(out, text, n + 1);
    char* line = out;
    char* last_blank = nullptr;
    for (char* p = out; *p; ++p) {
        if (*p != ' ') continue;
        *p = 0;
        const bool fits = text_width(line) <= width;
        *p = ' ';
        if (!fits && last_blank) {
            *last_blank = '\r';
            line = last_blank + 1;
        }
        last_blank = p;
    }
    if (last_blank && text_width(line) > width) *last_blank = '\r';
    return out;
}

} // namespace

Window* notice_show(const char* text) {
    // Notices name files, which no spelling variant may touch: the text is
    // shown as it is, broken to fit.
    const int32_t widest = screen_width - 4 * margin;
    char* lines = break_lines(text ? text : "", widest);
    int32_t text_w = text_width(lines);
    if (text_w > widest) text_w = widest;
    const int32_t text_h = text_height(lines);

    const int32_t ok_w = text_width("OK") + 24;
    int32_t w = text_w + 2 * margin;
    if (w < 160) w = 160;
    // Frame (2 each side), title bar, the text and the button with margins.
    const int32_t h = 4 + title_bar_height + margin + text_h + margin + button_height + margin;
    const int32_t x1 = (screen_width - w) / 2, y1 = (screen_height - h) / 2;
    Window* window = window_new(x1, y1, x1 + w - 1, y1 + h - 1, "TARN", picture_help);
    window->resizable = 0;
    GuiObject* base = &window->base;
    base->on_top = 1;

    const int32_t cw = base->client.x2 - base->client.x1 + 1;
    const int32_t text_y = title_bar_height + margin;
    Label* message = label_new(margin, text_y, cw - 1 - margin, text_y + text_h - 1, nullptr);
    message->text = lines;
    message->h_align = align_centre;
    message->base.mouse_transparent = 1;
    add_child_top(&message->base, base);

    const int32_t ok_y = text_y + text_h + margin;
    Button* ok = button_new((cw - ok_w) / 2, ok_y, (cw - ok_w) / 2 + ok_w - 1, ok_y + button_height - 1, "OK");
    ok->action = ok_action;
    add_child_top(&ok->label.base, base);

    desktop_add(base);
    refresh_object(base);
    return window;
}

Window* notice_show_failure(const char* name, const char* reason) {
    const size_t a = std::strlen(name ? name : ""), b = std::strlen(reason ? reason : "");
    char* text = static_cast<char*>(mem_alloc(uint32_t(a + b + 3)));
    std::memcpy(text, name ? name : "", a);
    std::memcpy(text + a, ": ", 2);
    std::memcpy(text + a + 2, reason ? reason : "", b + 1);
    Window* window = notice_show(text);
    mem_free(text);
    return window;
}
