// QuadView: a model window's 3D editor, four panes that show one model from
// four directions (the front, the left side, from above and the back) in a
// 2 × 2 arrangement with draggable dividers, or only the first one filling
// the whole area. Every pass it plays the model's animation and, when the
// model or a view changed, projects and redraws all four panes.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct EditHistory;
struct Model;
struct Pane;

// panes[], and the view kind each shows.
enum : int32_t {
    quad_top_left,     // the main view (view_kind_main)
    quad_top_right,    // the left side (view_kind_side)
    quad_bottom_left,  // from above (view_kind_top)
    quad_bottom_right, // the back (view_kind_back)
    quad_pane_count,
};

// divider: what a drag between the panes moves.
enum : int32_t {
    quad_divider_none = -1,
    quad_divider_crossing = 0,   // both
    quad_divider_vertical = 1,   // moves left and right
    quad_divider_horizontal = 2, // moves up and down
};

// The gap between neighbouring panes.
constexpr int32_t quad_divider_width = 4;

// 1 (the default): two or more panes due for drawing at once are drawn
// together, the same pixels sooner: those a pass projects
// (pane_repaint_together) and those the view's own paint is about to draw
// afresh (pane_paint_ahead). 0: one by one, each by its own repaint or
// paint. The count adds up the panes drawn together so far.
extern uint8_t quad_view_draw_together;
extern int32_t quad_view_panes_drawn_together;

struct QuadView {
    GuiObject base;
    int32_t divider;  // during divider dragging, quad_divider_*
    uint8_t one_pane; // only the first pane is shown
    Pane* panes[quad_pane_count];
    Model* model;     // not owned
    EditHistory* history; // where the panes record their edits; not owned, may be null

    static const GuiKind gui_kind;
};

// A rectangle relative to the client area of the parent it will be linked
// to. Starts with one pane or four as the startinonepane setting says, and
// runs the model's animation step once.
QuadView* quad_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model);
// "One pane": the first pane fills the view. "Four panes": the view is split
// in the middle.
void quad_view_one_pane(QuadView* view);
void quad_view_four_panes(QuadView* view);
// "Reset views": every pane back to the distance and pan of a new pane, and
// the model to the angles of a new window, so a view lost far away or
// zoomed too near shows the model again.
void quad_view_reset_views(QuadView* view);
// For the window that holds the view: every pane passes the messages it
// gets to `rule` first, and previews a dragged picture as the model's skin
// while the object noted in *receiver is the drag's target.
void quad_view_set_drop_hooks(QuadView* view, void (*rule)(GuiObject* receiver, int32_t message),
                              GuiObject* const* receiver);
// For the window that holds the view: the history its panes' vertex drags,
// strokes and fills are recorded in (null: they are not recorded).
void quad_view_set_history(QuadView* view, EditHistory* history);
// The history of the view a pane lies in; null for a pane outside a view.
EditHistory* quad_view_history_of(const GuiObject* pane);
