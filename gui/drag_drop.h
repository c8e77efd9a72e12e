// Drag and drop: one drag at a time, started by a source (a file in the
// browser, a picture on the clipboard icon, an item of a model tree) and
// ended by the release of a button over the object that takes the drop.
#pragma once
#include <cstdint>

#include "graphics/image.h"

struct GuiObject;

enum : int32_t {
    drag_kind_file_path = 0,  // payload: a text
    drag_kind_picture = 1,    // payload: an Image
    drag_kind_tree_item = 2,  // no payload
};

struct DragState {
    uint8_t active;
    const Image* icon;   // follows the pointer; not owned
    Image* dimmed_icon;  // owned; the icon through row 0 of the blend table
    void (*done)();      // runs once when the drag ends with a drop; may be empty
    uint8_t target_accepts;
    GuiObject* target;   // the object under the pointer that accepts the payload
    void* payload;       // owned by the source until done runs; a target that
                         // keeps it sets it to null
    int32_t kind;
};

extern DragState drag_state;

// Starts a drag unless one is active; true when it started.
bool drag_start(const Image* icon, int32_t kind, void* payload, void (*done)());
// A target's answer to msg_drag_enter: it takes what is dragged.
void drag_accept(GuiObject* target);
// A target's answer to msg_drag_leave: it no longer takes it, if it did.
void drag_release_target(GuiObject* target);
// The end of a drag, after the drop was delivered: runs done, clears the state.
void drag_finish();
