#include "editor/desktop.h"

#include "core/command_line.h"
#include "core/startup.h"
#include "devices/video.h"
#include "graphics/draw.h"
#include "editor/browser.h"
#include "editor/file_types.h"
#include "editor/image_viewer.h"
#include "editor/model_window.h"
#include "editor/notice.h"
#include "editor/status_line.h"
#include "editor/status_panel.h"
#include "files/settings.h"
#include "graphics/screenshot.h"
#include "gui/edit_field.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/image_widget.h"
#include "gui/palette_bar.h"
#include "gui/pictures.h"
#include "gui/pointer_object.h"
#include "gui/taskbar.h"
#include "gui/toolbar.h"
#include "gui/window.h"

uint8_t current_colour = 0;
PaletteBar* palette_bar = nullptr;

namespace {

// The furniture that a new screen size moves.
GuiObject* top_bar = nullptr;
GuiObject* right_toolbar = nullptr;
GuiObject* status_panel = nullptr;

void exit_action(Button*) { request_quit(); }

// The main menu: two small toolbars of icon buttons. Only "File browser"
// and "Exit TARN" do something; the others are shown disabled.
void make_main_menu(ToolbarEntry* left, ToolbarEntry* right) {
    left[0] = toolbar_icon_entry(picture_browser, browser_open, "File browser (Ctrl+O)");
    left[1] = toolbar_icon_entry(picture_new_model, nullptr, "New model", toolbar_disabled);
    left[2] = toolbar_end_entry();
    right[0] = toolbar_icon_entry(picture_preferences, nullptr, "Preferences", toolbar_disabled);
    right[1] = toolbar_icon_entry(picture_help, nullptr, "Help", toolbar_disabled);
    right[2] = toolbar_icon_entry(picture_exit, exit_action, "Exit TARN");
    right[3] = toolbar_end_entry();
}

constexpr uint16_t key_ctrl_o = 0x180F;
constexpr uint16_t key_ctrl_w = 0x1117;

// The keys go to the active window: an open question takes them all, an
// active edit field every key (S types an S there and takes no
// screenshot); a new browser and closing the active window (asking as its
// close button does) are the desktop's own.
bool desktop_key(uint16_t key, uint8_t shift_flags) {
    if (notice_key(key)) return true;
    if (edit_field_key(key)) return true;
    if (key == key_ctrl_o) {
        browser_open(nullptr);
        return true;
    }
    if (key == key_ctrl_w) {
        if (active_window) window_close_request(active_window);
        return true;
    }
    return model_window_key(key, shift_flags) || browser_key(key);
}

void pick_colour(int32_t index) { set_current_colour(uint8_t(index)); }

// The desktop opens what is dropped on it: files by their type, pictures
// in an image viewer.
void desktop_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t) {
    switch (message) {
    case msg_drag_enter:
        drag_accept(obj);
        break;
    case msg_drag_leave:
        drag_release_target(obj);
        break;
    case msg_drop:
        if (drag_state.kind == drag_kind_file_path && drag_state.payload) {
            open_by_type(static_cast<const char*>(drag_state.payload));
        } else if (drag_state.kind == drag_kind_picture && drag_state.payload) {
            // The viewer takes the picture over: the source must not free it.
            Image* picture = static_cast<Image*>(drag_state.payload);
            drag_state.payload = nullptr;
            image_viewer_show(picture, nullptr);
        }
        break;
    default:
        break;
    }
}

void show_screenshot_failure(const char* failure) { notice_show(failure); }
void show_screenshot_saved(const char* name) { status_line_wrote("Screen saved as", name); }

// Nothing may point at the furniture once the desktop is gone.
void desktop_destroy(GuiObject*) {
    palette_bar = nullptr;
    taskbar = nullptr;
    top_bar = right_toolbar = status_panel = nullptr;
    if (screen_resized == desktop_layout) screen_resized = nullptr;
    screenshot_failed = nullptr;
    screenshot_saved = nullptr;
    quit_guard = nullptr;
    key_hook = nullptr;
    input_owner = nullptr;
}

GuiObject* make_top_bar() {
    const int32_t w = screen_width;
    GuiObject* top = object_new(0, 0, w - 1, 19);
    top->colour = gui_colour(gui_colour_window);
    top->border = 2;
    top->on_top = 1;

    ImageWidget* logo = image_widget_new(1, 1, 56, 18, picture_logo);
    logo->base.border = 1;
    ToolbarEntry left[3], right[4];
    make_main_menu(left, right);
    Toolbar* left_bar = toolbar_new(58, 2, 89, 17, left);
    Toolbar* right_bar = toolbar_new(w - 50, 2, w - 3, 17, right);
    Taskbar* bar = taskbar_new(91, 1, w - 52, 18);

    add_child_bottom(&bar->base, top);
    add_child_bottom(&right_bar->base, top);
    add_child_bottom(&left_bar->base, top);
    add_child_bottom(&logo->base, top);
    taskbar = bar;
    right_toolbar = &right_bar->base;
    return top;
}

PaletteBar* make_palette_bar() {
    const int32_t w = screen_width, h = screen_height;
    // Both shapes cover 4096 pixels: 320 × 200 gives 256 × 16 in rows 184 to 199, 640 × 480 gives
    // 512 × 8 in rows 472 to 479.
    PaletteBar* bar = w < 512 ? palette_bar_new(0, h - 16, 255, h - 1, pick_colour)
                              : palette_bar_new(0, h - 8, 511, h - 1, pick_colour);
    bar->base.on_top = 1;
    return bar;
}

} // namespace

void gui_init() {
    pictures_init();
    window_cascade_reset();
    current_colour = 0;

    desktop = object_new(0, 0, screen_width - 1, screen_height - 1);
    desktop->colour = desktop_colour;
    desktop->on_event = desktop_event;
    desktop->on_destroy = desktop_destroy;

    top_bar = make_top_bar();
    desktop_add(top_bar);
    status_panel = status_panel_new();
    desktop_add(status_panel);
    palette_bar = make_palette_bar();
    desktop_add(&palette_bar->base);
    desktop_add(pointer_object_new());
    screenshot_failed = show_screenshot_failure;
    screenshot_saved = show_screenshot_saved;
    quit_guard = model_windows_may_quit;
    key_hook = desktop_key;
    input_owner = notice_question;
    screen_resized = desktop_layout;

    // The file the command line names, or else the settings' defaultmodel:
    // one of them opens, never both.
    const char* first = command_line.model && *command_line.model ? command_line.model : defaultmodel;
    if (first && *first) {
        if (GuiObject* opened = open_by_type(first)) window_maximise(gui_cast<Window>(opened));
    }
    desktop_redraw();
}

void desktop_redraw() {
    if (desktop) draw_object(desktop);
}

void desktop_layout() {
    if (!desktop) return;
    const int32_t old_w = desktop->outer.x2 + 1, old_h = desktop->outer.y2 + 1;
    const int32_t dw = screen_width - old_w, dh = screen_height - old_h;
    desktop->outer = desktop->client = Rect{0, 0, screen_width - 1, screen_height - 1};

    if (top_bar) set_rect(top_bar, 0, 0, screen_width - 1, top_bar_bottom);
    if (right_toolbar) move_by(right_toolbar, dw, 0);
    if (taskbar) {
        const Rect t = taskbar->base.outer;
        set_rect(&taskbar->base, t.x1, t.y1, t.x2 + dw, t.y2);
    }
    if (status_panel) move_by(status_panel, dw, dh);
    if (palette_bar) {
        // Below 512 columns the bar is 256 × 16, else 512 × 8: a screen that
        // crossed that width gets a new one with the same colour marked
        // (linked below the pointer, which stays the highest object).
        if ((old_w < 512) != (screen_width < 512)) {
            const int32_t marked = palette_bar->current;
            object_destroy(&palette_bar->base);
            palette_bar = make_palette_bar();
            palette_bar->current = marked;
            desktop_add(&palette_bar->base);
        } else {
            move_by(&palette_bar->base, 0, dh);
        }
    }
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling)
        if (object_is_window(o)) window_fit_screen(gui_cast<Window>(o), old_w, old_h);

    draw_context.clip_request = desktop->outer;
    set_clip();
    desktop_redraw();
}

// The colour is stored even while there is no palette bar to mark it on, as after desktop_destroy.
void set_current_colour(uint8_t index) {
    current_colour = index;
    if (palette_bar) palette_bar_set(palette_bar, index);
}
