// Pane: one 3D view of a model, the interface object that shows what the
// renderer draws (its PaneView, render/pane.h) and turns the mouse into
// edits. A left drag turns the model, a right drag pans, both buttons zoom,
// and the wheel zooms too; with vertex markers on, the vertex under the
// pointer lights up, a click selects it, a drag moves it with the rest of
// the selection, and a Shift drag selects with a rubber band. A left drag on
// the surface paints the skin (with Alt held it picks colours instead) and
// a right click floods the region of the skin under the pointer.
//
// Touching the small tab in the top-left corner slides down a tool strip
// with the display switches, "Reset view" and "Record GIF"; it slides away
// again 1.5 seconds after the pointer left it.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"
#include "render/pane.h"

// The interface object: its GuiObject, the view the renderer draws, and the
// state of the mouse gestures made on it.
struct Pane {
    GuiObject base;
    PaneView view;                       // rect follows base.client (pane_follow_object)

    int32_t drag_x, drag_y;              // pointer at the press, then at the last navigation step
    int32_t last_s, last_t;              // last painted texel; -1: none
    int32_t last_triangle;               // triangle of the last painted texel; -1: none
    GuiObject* strip;                    // the sliding tool strip
    uint8_t painting;                    // a paint stroke is in progress
    uint8_t picking;                     // ... with Alt held: colours are picked, not painted
    // A left press on the model holds its first texel until the hold time
    // has passed or the pointer moves; a right press in that time makes the
    // gesture the both-button zoom instead, and nothing is painted.
    uint8_t stroke_held;
    int32_t held_s, held_t, held_triangle;
    uint32_t held_until;                 // clock time at which the held texel is painted
    // Set by the window that holds the pane: the rule that takes pictures
    // dropped on its objects, and where it notes the object that accepted
    // the picture being dragged. Both may be null.
    void (*picture_drop_rule)(GuiObject* receiver, int32_t message);
    GuiObject* const* drop_receiver;

    static const GuiKind gui_kind;
};

// The pane whose view this is (a view the editor's pane holds).
Pane* pane_of_view(PaneView* view);

// The tool strip: a raised panel hidden above the pane's client area (and
// so clipped away) until it slides in.
struct PaneStrip {
    GuiObject base;
    int32_t hide_at; // clock_ms at which it slides away; 0 = not counting

    static const GuiKind gui_kind;
};

constexpr int32_t pane_strip_height = 20;
constexpr int32_t pane_strip_hide_ms = 1500;
constexpr int32_t pane_corner_tab_size = 8;
// How long a left press on the model waits before it paints, unless the
// pointer moves first: a right press within it makes the gesture the
// both-button zoom (no one presses both buttons in the same instant).
constexpr uint32_t pane_stroke_hold_ms = 120;

// The strip's buttons, in the order of its toolbar.
enum : int32_t {
    pane_button_record_gif,
    pane_button_toggle_vertices,
    pane_button_no_wireframe,
    pane_button_overlay_wireframe,
    pane_button_wireframe_only,
    pane_button_toggle_translucency,
    pane_button_no_lighting,
    pane_button_disco_lighting,
    pane_button_specular_lighting,
    pane_button_reset_view,
    pane_button_count,
};

// The shift flags a gesture reads (kbd_shift_flags).
constexpr uint8_t shift_flags_shift = 0x03; // either Shift key
constexpr uint8_t shift_flags_ctrl = 0x04;
constexpr uint8_t shift_flags_alt = 0x08;

// A rectangle relative to the client area of the parent it will be linked
// to, as every constructor takes it. Without a model the pane shows nothing
// and ignores gestures.
Pane* pane_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t view_kind, Model* model);

// The strip sliding in (as when the corner tab is touched) and away.
void pane_strip_show(Pane* pane);
void pane_strip_hide(Pane* pane);
// A strip button of the pane (pane_button_*), for the model window and tests.
GuiObject* pane_strip_button(const Pane* pane, int32_t which);

// The renderer draws into pane->rect; an object moved along with its parent
// is not told, so every user of the projection first calls this. Puts rect
// (and hidden) in step with the object and, when it moved, projects the pane
// again, unless the model's needs_transform already asks for that.
void pane_follow_object(Pane* pane);
// project_pane without taking needs_transform away from the model's other
// panes.
void pane_project_alone(Pane* pane);

// Carries out the repaints the panes asked for (their `repaint`), as if each
// were carried out in turn in the order given, but when two or more of them
// are shown side by side in one parent and repaint themselves the usual way
// (refresh_object), draws their triangles at the same time (draw_panes):
// what floats above each pane is taken away, the panes are drawn, and it is
// put back. Returns how many panes were drawn afresh so; 0 when they were
// repainted in turn.
int32_t pane_repaint_together(Pane* const* panes, int32_t count);
// For the paint routine of the object that holds the panes, which
// draw_object calls just before it draws the panes themselves: when two or
// more of the panes it is about to paint need drawing afresh, paints them
// all now, with their triangles drawn at the same time, and their own
// paint then leaves them as they are. `panes` in the order of the holder's
// children. Returns how many panes were drawn afresh so.
int32_t pane_paint_ahead(Pane* const* panes, int32_t count);
