/*
 * Keeps the single drag in drag_state, from drag_start until drag_finish; in between, targets
 * register and withdraw themselves.
 */
#include "gui/drag_drop.h"

#include "core/memory.h"

DragState drag_state = {};

bool drag_start(const Image* icon, int32_t kind, void* payload, void (*done)()) {
    if (drag_state.active) return false;
    drag_state.active = 1;
    drag_state.icon = icon;
    drag_state.kind = kind;
    drag_state.payload = payload;
    drag_state.done = done;
    drag_state.target = nullptr;
    drag_state.target_accepts = 0;
    return true;
}

void drag_accept(GuiObject* target) {
    drag_state.target = target;
    drag_state.target_accepts = 1;
}

void drag_release_target(GuiObject* target) {
    // A newly entered object may have accepted before the old one hears of the leave, and its
    // claim must stand.
    if (drag_state.target != target) return;
    drag_state.target = nullptr;
    drag_state.target_accepts = 0;
}

void drag_finish() {
    // Runs before the clearing, so done can still read the payload.
    if (drag_state.done) drag_state.done();
    drag_state.active = 0;
    drag_state.target_accepts = 0;
    drag_state.target = nullptr;
    drag_state.done = nullptr;
    drag_state.payload = nullptr;
    drag_state.icon = nullptr;
    mem_free(drag_state.dimmed_icon);
    drag_state.dimmed_icon = nullptr;
}
