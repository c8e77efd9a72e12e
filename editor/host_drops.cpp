#include "editor/host_drops.h"

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/file_types.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/pictures.h"
#include "platform/input_backend.h"

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    return Rect{a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
                a.y2 < b.y2 ? a.y2 : b.y2};
}

bool inside(const Rect& r, int32_t x, int32_t y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// Highest child first; a mouse_transparent object lets the pointer through
// to what lies below but its children still count, as in dispatch.
GuiObject* object_at_within(GuiObject* obj, int32_t x, int32_t y, const Rect& clip) {
    if (obj->hidden) return nullptr;
    const Rect children_clip = intersect(clip, obj->client);
    GuiObject* child = obj->first_child;
    while (child && child->next_sibling) child = child->next_sibling;
    for (; child; child = child->prev_sibling)
        if (GuiObject* hit = object_at_within(child, x, y, children_clip)) return hit;
    if (obj->mouse_transparent) return nullptr;
    return inside(intersect(obj->outer, clip), x, y) ? obj : nullptr;
}

void free_dropped_picture() {
    mem_free(drag_state.payload);
    drag_state.payload = nullptr;
}

// The picture file as a dragged picture let go over `target`: true when
// the target took it.
bool offer_picture(GuiObject* target, const char* path, int32_t x, int32_t y) {
    if (drag_state.active) return false;
    Image* picture = decode_picture_file(path, nullptr);
    if (!picture) return false;
    if (!drag_start(picture_file_image, drag_kind_picture, picture, free_dropped_picture)) {
        mem_free(picture);
        return false;
    }
    target->on_event(target, msg_drag_enter, x, y, 0);
    const bool taken = drag_state.target_accepts && drag_state.target == target;
    // Whatever showed the picture while it hovered is put back when the
    // target does not take it.
    target->on_event(target, taken ? msg_drop : msg_drag_leave, x, y, 0);
    drag_finish();
    return taken;
}

void drop_at_pointer(const char* path) {
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    mouse_read(&x, &y, &buttons);
    drop_file_at(path, x, y);
}

} // namespace

GuiObject* object_at(int32_t x, int32_t y) {
    if (!desktop) return nullptr;
    return object_at_within(desktop, x, y, desktop->outer);
}

void drop_file_at(const char* path, int32_t x, int32_t y) {
    if (!path || !*path || !desktop) return;
    GuiObject* target = object_at(x, y);
    if (target && target != desktop && picture_decoder_for(path) && offer_picture(target, path, x, y)) return;
    open_by_type(path);
}

void host_drops_install() { input_hooks.drop_file = drop_at_pointer; }

void host_drops_remove() {
    if (input_hooks.drop_file == drop_at_pointer) input_hooks.drop_file = nullptr;
}
