#include "editor/notice.h"

#include <cstring>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/font.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "platform/input_backend.h"

namespace {

constexpr int32_t margin = 10;
constexpr int32_t button_height = 16;

void ok_action(Button* button) {
    window_close_request(gui_cast<Window>(button->label.base.parent));
}

// The window that was active when a notice opened is active again once the
// notice goes, so its keys (Ctrl+Z, Ctrl+S) reach it without a press; not
// when it has gone meanwhile, or another window (the next question) has
// become active since.
void give_back_activation(Window* notice, Window* came_from) {
    if (active_window == notice) active_window = nullptr;
    if (active_window || !came_from || came_from == notice || !desktop || object_being_destroyed(desktop)) return;
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling)
        if (o == &came_from->base && !o->destroy_pending && !o->hidden) {
            window_activate(came_from);
            return;
        }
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

namespace {

// A question keeps what its first button does, and the data it does it with.
struct NoticeQuestion {
    Window window;
    Window* came_from; // active when it opened
    NoticeAnswer on_yes;
    char* data; // owned

    static const GuiKind gui_kind;
};

void yes_action(Button* button) {
    Window* window = gui_cast<Window>(button->label.base.parent);
    NoticeQuestion* question = gui_cast<NoticeQuestion>(&window->base);
    // Asked once: a second click before the notice goes does nothing.
    const NoticeAnswer answer = question->on_yes;
    question->on_yes = nullptr;
    if (answer) answer(question->data);
    window_close_request(window);
}

void question_destroy(GuiObject* obj) {
    NoticeQuestion* question = gui_cast<NoticeQuestion>(obj);
    mem_free(question->data);
    question->data = nullptr;
    give_back_activation(&question->window, question->came_from);
    window_destroy(obj);
}

// Lays out a notice on `window` (a Window record, or one that begins with
// a Window): the text, broken to fit, above a row of buttons, the first of
// which runs `first_action`; every other button closes the notice.
Window* build_notice(Window* window, const char* text, const char* const* labels, int32_t count,
                     ButtonAction first_action) {
    // Notices name files, which no spelling variant may touch: the text is
    // shown as it is, broken to fit.
    const int32_t widest = screen_width - 4 * margin;
    char* lines = break_lines(text ? text : "", widest);
    int32_t text_w = text_width(lines);
    if (text_w > widest) text_w = widest;
    const int32_t text_h = text_height(lines);

    int32_t buttons_w = margin * (count - 1);
    for (int32_t i = 0; i < count; ++i) buttons_w += text_width(labels[i]) + 24;
    // The window's frame takes 2 pixels a side from the client area.
    int32_t w = text_w + 2 * margin + 4;
    if (w < buttons_w + 2 * margin + 4) w = buttons_w + 2 * margin + 4;
    if (w < 160) w = 160;
    // Frame (2 each side), title bar, the text and the buttons with margins.
    const int32_t h = 4 + title_bar_height + margin + text_h + margin + button_height + margin;
    const int32_t x1 = (screen_width - w) / 2, y1 = (screen_height - h) / 2;
    window_init(window, x1, y1, x1 + w - 1, y1 + h - 1, "TARN", picture_help);
    window->resizable = 0;
    GuiObject* base = &window->base;
    base->on_top = 1;

    const int32_t cw = base->client.x2 - base->client.x1 + 1;
    const int32_t text_y = title_bar_height + margin;
    Label* message = label_new(margin, text_y, cw - margin, text_y + text_h - 1, nullptr);
    message->text = lines;
    message->h_align = align_centre;
    message->base.mouse_transparent = 1;
    add_child_top(&message->base, base);

    const int32_t button_y = text_y + text_h + margin;
    int32_t x = (cw - buttons_w) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bw = text_width(labels[i]) + 24;
        Button* button = button_new(x, button_y, x + bw - 1, button_y + button_height - 1, labels[i]);
        button->action = i == 0 && first_action ? first_action : ok_action;
        add_child_top(&button->label.base, base);
        x += bw + margin;
    }

    desktop_add(base);
    refresh_object(base);
    return window;
}

} // namespace

namespace {

// A plain notice, known by its own destroy routine.
struct PlainNotice {
    Window window;
    Window* came_from; // active when it opened

    static const GuiKind gui_kind;
};

const GuiKind PlainNotice::gui_kind = {"notice", &Window::gui_kind};

void plain_notice_destroy(GuiObject* obj) {
    PlainNotice* notice = gui_cast<PlainNotice>(obj);
    give_back_activation(&notice->window, notice->came_from);
    window_destroy(obj);
}

} // namespace

Window* notice_show(const char* text) {
    const char* const ok[] = {"OK"};
    PlainNotice* notice = static_cast<PlainNotice*>(mem_alloc(sizeof(PlainNotice)));
    notice->came_from = active_window;
    build_notice(&notice->window, text, ok, 1, nullptr);
    notice->window.base.kind = &PlainNotice::gui_kind;
    notice->window.base.on_destroy = plain_notice_destroy;
    return &notice->window;
}

const GuiKind NoticeQuestion::gui_kind = {"question", &Window::gui_kind};

Window* notice_ask(const char* text, const char* yes_label, const char* no_label, NoticeAnswer on_yes,
                   const char* data) {
    NoticeQuestion* question = static_cast<NoticeQuestion*>(mem_alloc(sizeof(NoticeQuestion)));
    question->came_from = active_window;
    const char* const labels[] = {yes_label ? yes_label : "", no_label ? no_label : ""};
    build_notice(&question->window, text, labels, 2, yes_action);
    question->window.base.kind = &NoticeQuestion::gui_kind;
    question->window.base.on_destroy = question_destroy;
    question->on_yes = on_yes;
    question->data = data ? mem_strdup(data) : nullptr;
    return &question->window;
}

namespace {

// A choice tells which of its buttons was pressed, once; closed any other
// way it tells -1.
constexpr int32_t max_choices = 4;
struct NoticeChoiceWindow {
    Window window;
    Window* came_from; // active when it opened
    Button* buttons[max_choices];
    int32_t count;
    NoticeChoice on_choice; // cleared once told
    void* context;

    static const GuiKind gui_kind;
};

void tell_choice(NoticeChoiceWindow* choice, int32_t index) {
    const NoticeChoice told = choice->on_choice;
    choice->on_choice = nullptr;
    if (told) told(index, choice->context);
}

void choice_action(Button* button) {
    Window* window = gui_cast<Window>(button->label.base.parent);
    NoticeChoiceWindow* choice = gui_cast<NoticeChoiceWindow>(&window->base);
    for (int32_t i = 0; i < choice->count; ++i)
        if (choice->buttons[i] == button) tell_choice(choice, i);
    window_close_request(window);
}

void choice_destroy(GuiObject* obj) {
    NoticeChoiceWindow* choice = gui_cast<NoticeChoiceWindow>(obj);
    tell_choice(choice, -1);
    give_back_activation(&choice->window, choice->came_from);
    window_destroy(obj);
}

} // namespace

const GuiKind NoticeChoiceWindow::gui_kind = {"choice", &Window::gui_kind};

Window* notice_choose(const char* text, const char* const* labels, int32_t count, NoticeChoice on_choice,
                      void* context) {
    if (count > max_choices) count = max_choices;
    NoticeChoiceWindow* choice = static_cast<NoticeChoiceWindow*>(mem_alloc(sizeof(NoticeChoiceWindow)));
    choice->came_from = active_window;
    build_notice(&choice->window, text, labels, count, nullptr);
    choice->window.base.kind = &NoticeChoiceWindow::gui_kind;
    // The buttons are the window's last children, in the order of the labels.
    int32_t found = 0;
    GuiObject* base = &choice->window.base;
    GuiObject* last = base->first_child;
    while (last && last->next_sibling) last = last->next_sibling;
    GuiObject* first = last;
    for (int32_t i = 1; i < count && first; ++i) first = first->prev_sibling;
    for (GuiObject* o = first; o && found < count; o = o->next_sibling) {
        Button* button = gui_cast<Button>(o);
        button->action = choice_action;
        choice->buttons[found++] = button;
    }
    choice->count = found;
    choice->on_choice = on_choice;
    choice->context = context;
    base->on_destroy = choice_destroy;
    return &choice->window;
}

namespace {

// A progress notice keeps its bar and how much of it is filled.
struct NoticeProgress {
    Window window;
    GuiObject* bar;
    int32_t filled; // pixels of the bar's client width

    static const GuiKind gui_kind;
};

const GuiKind NoticeProgress::gui_kind = {"progress", &Window::gui_kind};

constexpr uint32_t progress_fill_colour = pack_rgb(8, 12, 9); // as an active title bar
constexpr uint32_t progress_empty_colour = pack_rgb(63, 63, 63);

void progress_bar_paint(GuiObject* bar) {
    const NoticeProgress* progress = gui_cast<NoticeProgress>(bar->parent);
    const Rect& c = bar->client;
    const int32_t split = c.x1 + progress->filled;
    if (split > c.x1) fill_rect(c.x1, c.y1, split - 1, c.y2, nearest_colour_rgb(progress_fill_colour));
    if (split <= c.x2) fill_rect(split, c.y1, c.x2, c.y2, nearest_colour_rgb(progress_empty_colour));
}

} // namespace

Window* notice_progress_open(const char* text) {
    NoticeProgress* progress = static_cast<NoticeProgress*>(mem_alloc(sizeof(NoticeProgress)));
    Window* window = &progress->window;
    build_notice(window, text, nullptr, 0, nullptr);
    window->base.kind = &NoticeProgress::gui_kind;
    GuiObject* base = &window->base;
    // Work in progress cannot be stopped: the notice has no close button.
    if (window->close_button) window->close_button->label.base.hidden = 1;
    const int32_t cw = base->client.x2 - base->client.x1 + 1;
    // In the row a notice's buttons take.
    const int32_t bar_y = base->client.y2 - base->client.y1 - margin - button_height + 1;
    GuiObject* bar = object_new(margin, bar_y, cw - 1 - margin, bar_y + button_height - 1);
    bar->border = 1;
    bar->client = {bar->outer.x1 + 2, bar->outer.y1 + 2, bar->outer.x2 - 2, bar->outer.y2 - 2};
    bar->paint = progress_bar_paint;
    add_child_top(bar, base);
    progress->bar = bar;
    progress->filled = 0;
    // Only the parts that changed are drawn again: the whole window would
    // take what lies under it afresh, from the screen it already covers.
    refresh_object(window->title_bar);
    refresh_object(bar);
    present();
    return window;
}

void notice_progress_set(Window* notice, uint64_t done, uint64_t total) {
    if (!notice) return;
    NoticeProgress* progress = gui_cast<NoticeProgress>(&notice->base);
    const Rect& c = progress->bar->client;
    const int64_t width = c.x2 - c.x1 + 1;
    const int32_t filled = total == 0 ? int32_t(width) : int32_t(width * int64_t(done < total ? done : total) / int64_t(total));
    if (filled != progress->filled) {
        progress->filled = filled;
        refresh_object(progress->bar);
    }
    present();
}

void notice_progress_close(Window* notice) {
    if (notice) object_destroy(&notice->base);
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

namespace {

bool is_question(const GuiObject* obj) {
    return !obj->destroy_pending && !obj->hidden &&
           (gui_is(obj, NoticeQuestion::gui_kind) || gui_is(obj, NoticeChoiceWindow::gui_kind));
}

// A question's buttons are its last children, in the order of the labels.
int32_t button_count(const GuiObject* obj) {
    return gui_is(obj, NoticeChoiceWindow::gui_kind) ? gui_cast<NoticeChoiceWindow>(obj)->count : 2;
}

} // namespace

Window* notice_question() {
    if (!desktop) return nullptr;
    GuiObject* top = desktop->first_child;
    while (top && top->next_sibling) top = top->next_sibling;
    for (GuiObject* o = top; o; o = o->prev_sibling)
        if (is_question(o)) return gui_cast<Window>(o);
    return nullptr;
}

bool notice_key(uint16_t key) {
    Window* question = notice_question();
    const uint8_t c = uint8_t(key);
    // Enter is the OK of a plain notice in front, before an edit field of
    // the window behind it (a Save as dialog) can take it and answer again.
    if (!question && c == '\r' && active_window && gui_is(&active_window->base, PlainNotice::gui_kind) &&
        !active_window->base.destroy_pending && !active_window->base.hidden) {
        window_close_request(active_window);
        return true;
    }
    if (!question) return false;
    if (c != 0x1B && c != '\r') return true;
    GuiObject* button = question->base.first_child;
    while (button && button->next_sibling) button = button->next_sibling;
    // ESC: the last button; Enter: the first, that many back from it.
    if (c == '\r')
        for (int32_t i = 1; i < button_count(&question->base) && button; ++i) button = button->prev_sibling;
    if (button) {
        Button* b = gui_cast<Button>(button);
        if (b->action) b->action(b);
    }
    return true;
}
