// The interface's object tree. Everything on the screen is a GuiObject: the
// desktop at the root, windows and panels below it, widgets below those.
// Objects draw themselves at once into the current drawing target; floating
// objects (the pointer, tooltips, windows) keep a copy of the pixels under
// them, so one object can be repainted, or taken away, without repainting
// anything that lies below it.
//
// Widget records begin with a GuiObject (the field `base`) and append their
// own fields; a record is freed as a whole through its GuiObject.
#pragma once
#include <cassert>
#include <cstdint>

#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/image.h"

struct GuiObject;

// What record an object is: every widget record has one kind (its static
// member `gui_kind`), which names the kind of the record it begins with in
// turn, so that a Button is a Label and a model window a Window.
struct GuiKind {
    const char* name;
    const GuiKind* base; // null for the plain GuiObject
};

// The five routine slots. Each receives the object; on_event also the
// message, the pointer position and a button value. on_update returns the
// object, or null to keep the update walk out of its children.
using GuiPaintRoutine = void (*)(GuiObject* obj);
using GuiDestroyRoutine = void (*)(GuiObject* obj);
using GuiEventRoutine = void (*)(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);
using GuiMovedRoutine = void (*)(GuiObject* obj);
using GuiUpdateRoutine = GuiObject* (*)(GuiObject* obj);

struct GuiObject {
    Rect outer;  // absolute screen coordinates once linked
    Rect client; // children are placed relative to its top-left and clipped to it
    uint8_t colour;     // background; 255 = none
    uint8_t border;     // 0 none, 1 sunken bevel, 2 raised bevel
    uint8_t save_under; // keep the pixels under the outer rectangle in save_image
    Image* save_image;  // owned
    uint8_t on_top;     // stays above siblings without the flag
    uint8_t destroy_pending; // destroyed by the next update walk
    int32_t hidden;          // not drawn, not updated, no pointer messages
    int32_t min_width, min_height;
    uint8_t want_hscroll, want_vscroll;
    int32_t content_width, content_height;
    GuiObject* hscrollbar;
    GuiObject* vscrollbar;
    int32_t scroll_x, scroll_y;
    uint8_t textured_fill; // 1: the background is plasma-shaded in colour
    uint8_t animated_fill; // with animateplasma on: a moving plasma
    Image* plasma_image;   // owned; the last moving plasma
    uint8_t plasma_colour;
    const char* tooltip_text; // not owned
    int32_t tooltip_due;      // clock_ms at which the tooltip may appear
    uint8_t tooltip_shown;
    GuiObject* tooltip_object;
    GuiObject* first_child; // lowest child, drawn first
    GuiObject* next_sibling;
    GuiObject* prev_sibling;
    GuiObject* parent;
    GuiPaintRoutine paint;
    GuiDestroyRoutine on_destroy;
    GuiEventRoutine on_event; // never empty
    GuiMovedRoutine on_moved;
    GuiUpdateRoutine on_update;
    uint8_t mouse_transparent; // the pointer falls through to what lies below
    uint8_t want_double_click; // clicks wait out the double-click time
    int32_t hovered;       // the pointer is over this object and nothing above it
    int32_t child_hovered; // the pointer is over a descendant
    int32_t covered;       // during dispatch: the pointer is claimed above
    int32_t focused;       // on the focus chain
    int32_t pressed_inside; // 1 left, 2 right: pressed here, not yet released
    int32_t last_x, last_y;
    uint16_t last_buttons;
    int32_t click_phase_left, click_phase_right; // 0, 1 or 2
    int32_t double_click_due;
    uint8_t takes_wheel;   // the wheel goes to this object even when it scrolls (it zooms)
    const GuiKind* kind; // the record the object begins; object_init sets the plain one

    static const GuiKind gui_kind;
};

// Whether the object is of the kind or of one that begins with it.
bool gui_is(const GuiObject* obj, const GuiKind& kind);

// The record an object begins, for a routine that holds it as a GuiObject:
// gui_cast<Button>(obj). A debug build stops on an object of another kind;
// null stays null.
template <typename Record>
Record* gui_cast(GuiObject* obj) {
    assert(!obj || gui_is(obj, Record::gui_kind));
    return reinterpret_cast<Record*>(obj);
}
template <typename Record>
const Record* gui_cast(const GuiObject* obj) {
    assert(!obj || gui_is(obj, Record::gui_kind));
    return reinterpret_cast<const Record*>(obj);
}

// Messages for on_event.
enum : int32_t {
    msg_button_down = 1,
    msg_button_up = 2,
    msg_click = 3,
    msg_double_click = 4,
    msg_pointer_moved = 5,
    msg_pointer_enter = 6,
    msg_pointer_leave = 7,
    msg_focus_gained = 8,
    msg_focus_lost = 9,
    msg_drag_enter = 0x0A,
    msg_drag_leave = 0x0B,
    msg_drop = 0x0C,
    // The mouse wheel turned over the object and no scrollbar took it; the
    // button value is the notch count (positive towards the user).
    msg_wheel = 0x0D,
};

// Button bits as the mouse reports them; the middle button is ignored.
constexpr uint32_t button_left = 1;
constexpr uint32_t button_right = 2;

// Interface colours as 6-bit RGB, turned into palette indices when drawn.
constexpr uint32_t gui_colour_window = pack_rgb(11, 11, 1);     // faces, panels, bevels
constexpr uint32_t gui_colour_toggled = pack_rgb(17, 17, 1);    // a toggle button that is on
constexpr uint32_t gui_colour_dark = pack_rgb(6, 6, 0);         // sunken areas
constexpr uint32_t gui_colour_highlight = pack_rgb(19, 19, 28); // selection bars
uint8_t gui_colour(uint32_t rgb);

// The root of the tree (made by the desktop), the deepest object of the
// focus chain, and the object that last set the pointer shape.
extern GuiObject* desktop;
extern GuiObject* focused_object;
extern GuiObject* pointer_shape_owner;
// The drawn mouse pointer: the highest object of the desktop (gui/pointer_object.h).
extern GuiObject* pointer_object;

// --- Creation and linking -----------------------------------------------
// Rectangles given to constructors are relative to the client top-left of
// the parent the object will be linked to; linking makes them absolute.

// A new base object from the heap.
GuiObject* object_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Clears the base record, sets outer and client to the rectangle, no
// background, no border, textured fill, and the do-nothing event handler.
GuiObject* object_init(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The event handler of objects that take no messages.
void object_ignore_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);

// Shifts the child's subtree by the parent's client top-left and links it
// lowest (bottom) or as high as its on_top flag allows (top).
void add_child_bottom(GuiObject* child, GuiObject* parent);
void add_child_top(GuiObject* child, GuiObject* parent);
void desktop_add(GuiObject* child);
// Takes the object out of its parent's list; it keeps its coordinates and
// its parent pointer.
void unlink_object(GuiObject* obj);
// Erases a window, links it again as high as it may go and refreshes it.
void bring_to_front(GuiObject* obj);
// Destroys the object and its subtree now.
void object_destroy(GuiObject* obj);
// True while the object, or an object it lies in, is being destroyed: its
// pixels go with the outermost one, so it need not be drawn again.
bool object_being_destroyed(const GuiObject* obj);

// --- Geometry and drawing -----------------------------------------------

// Absolute coordinates: moves and/or resizes, redraws, calls on_moved. A
// resized object's scrollbars are laid out before the refresh.
void set_rect(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// How set_rect lays out the scrollbars of a resized object: filled by the
// scrollbar code (gui/scrollbar.h) as the program starts. Empty: the
// program has no scrollbars.
extern GuiMovedRoutine layout_scrollbars_routine;
void move_by(GuiObject* obj, int32_t dx, int32_t dy);
// Draws the object and its subtree now, within the active clip.
void draw_object(GuiObject* obj);
void restore_save_under(GuiObject* obj);
// Takes away, and puts back, the floating objects stacked above obj.
void hide_above(GuiObject* obj);
void redraw_above(GuiObject* obj);
// Repaints an object whose appearance changed, under what floats above it.
// Like erase_object and repaint_object it draws only what is exposed: within
// every ancestor's client area, and nothing at all while an ancestor is
// hidden or the object hangs in no tree below the desktop.
void refresh_object(GuiObject* obj);
// Takes an object off the screen (before it disappears or moves).
void erase_object(GuiObject* obj);
// Erase and redraw: for an object whose new look may leave pixels of the old
// one uncovered (a face that is no longer filled, a moving plasma).
void repaint_object(GuiObject* obj);
// True when the rectangle lies wholly outside the active clip.
bool outside_clip(const Rect& r);
// True when obj hangs in the tree below the desktop, so that drawing it
// draws it where it is on the screen.
bool linked_to_desktop(const GuiObject* obj);
// Linked to the desktop with no hidden ancestor (obj itself may be hidden).
bool ancestors_shown(const GuiObject* obj);

// --- Clip stack -----------------------------------------------------------
// A push narrows the drawing context's requested clip to its intersection
// with the rectangle and applies it; a pop restores the previous request.
void clip_push_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void clip_push_outer(const GuiObject* obj);
void clip_push_client(const GuiObject* obj);
// Narrows the clip to every client area obj lies in (one push).
void clip_push_ancestors(const GuiObject* obj);
void clip_pop();
int32_t clip_depth();
