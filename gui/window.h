// Window: a movable, resizable frame on the desktop with a title bar that
// carries the window's icon, its caption and three small buttons (minimise,
// maximise or restore, close). At most one window is the active one; its
// title bar and its taskbar button show the active colour.
//
// A window is normal, maximised or minimised (hidden); maximised and
// minimised are independent, so a maximised window that is minimised comes
// back maximised. Larger windows (the file browser, model windows, image
// viewers) begin with a Window and are set up with window_init.
#pragma once
#include <cstdint>

#include "graphics/colour_tables.h"
#include "gui/gui_object.h"

struct Button;
struct ImageWidget;
struct Label;
struct TaskbarEntry;
struct Window;

// Asked before the close button closes the window; false keeps it open.
using WindowCloseQuery = bool (*)(Window* window);
// Called after every move or resize, once the title bar is laid out.
using WindowResizedRoutine = void (*)(Window* window);

struct Window {
    GuiObject base;
    GuiObject* title_bar; // plain object across the top of the client area
    Label* title_label;   // the caption
    ImageWidget* icon_widget;
    Button* minimise_button;
    Button* maximise_button;
    Button* close_button;
    WindowCloseQuery close_query;   // may be empty
    int32_t resize_edges;           // edges being dragged (window_edge_*)
    WindowResizedRoutine on_resized; // may be empty
    uint8_t resizable;              // default 1
    TaskbarEntry* taskbar_entry;    // null while the window has no taskbar button
    int32_t maximised;
    Rect restore_rect; // outer rectangle before maximising

    static const GuiKind gui_kind;
};

enum : int32_t { window_edge_left = 1, window_edge_right = 2, window_edge_top = 4, window_edge_bottom = 8 };

// 6-bit RGB, turned into palette indices when drawn.
constexpr uint32_t title_colour_active = pack_rgb(8, 12, 9);
constexpr uint32_t title_colour_inactive = pack_rgb(6, 6, 0);
// Colour number (set_text_colour) of the caption: black.
constexpr uint8_t title_text_colour = 0;

// The title bar's height, and the top bar's rows (0 to 19) that a title bar
// never goes under.
constexpr int32_t title_bar_height = 15;
constexpr int32_t top_bar_bottom = 19;

// The window that shows the active colours, or null.
extern Window* active_window;
// Where the next window without a position opens.
extern int32_t window_cascade_x, window_cascade_y;
// Puts the cascade back to its start, (16, 32) (a new session).
void window_cascade_reset();

// With x1 = y1 = -1 the window opens at the cascade position and x2, y2 are
// its width - 1 and height - 1. The caller links it (desktop_add) and
// refreshes it. The new window becomes the active one and gets a button on
// the taskbar when there is one.
Window* window_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption, const Image* icon);
// The same on a larger record that begins with a Window.
Window* window_init(Window* window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                    const Image* icon);

// A new caption in the title bar and on the taskbar button.
void window_set_caption(Window* window, const char* caption);
void window_activate(Window* window);
void window_deactivate(Window* window);
void window_maximise(Window* window);
void window_restore(Window* window);
void window_minimise(Window* window);
// What the close button does: asks close_query, then leaves the window to be
// destroyed by the next update walk.
void window_close_request(Window* window);

// True for an object made by window_init (any kind of window).
bool object_is_window(const GuiObject* obj);
// After the screen changed from old_width × old_height to its new size: a
// maximised window fills the new area; any other window stays where it is
// unless the new right or bottom edge cut more of it off than the old one
// did, and then moves back as far as it fits (never past the left edge or
// under the top bar), and its title bar stays within reach. The place a
// maximised window comes back to is pulled back the same way.
void window_fit_screen(Window* window, int32_t old_width, int32_t old_height);

// The window's routines, for larger windows that chain to them.
void window_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);
void window_destroy(GuiObject* obj);
void window_layout_title_bar(GuiObject* obj);
