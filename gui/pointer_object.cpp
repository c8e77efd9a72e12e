#include "gui/pointer_object.h"

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/timer.h"
#include "gui/drag_drop.h"
#include "gui/gui_step.h"

namespace {

void pointer_paint(GuiObject* obj) {
    if (drag_state.active && drag_state.icon) {
        // Made on the first paint that needs it, then reused while dimmed_icon stays set.
        if (!drag_state.dimmed_icon) drag_state.dimmed_icon = blend_image_copy(drag_state.icon, 0);
        // Over a target that takes it, the icon blinks every 256 ms.
        const Image* icon = drag_state.dimmed_icon;
        if (drag_state.target_accepts && (clock_ms() & 0x100)) icon = drag_state.icon;
        if (icon) blit_image(icon, obj->outer.x1 + 4, obj->outer.y1 + 4);
    }
    if (pointer_image) blit_image(pointer_image, obj->outer.x1, obj->outer.y1);
}

GuiObject* pointer_update(GuiObject* obj) {
    int32_t x, y;
    uint32_t buttons;
    mouse_read(&x, &y, &buttons);
    move_by(obj, x - pointer_hot_x - obj->outer.x1, y - pointer_hot_y - obj->outer.y1);
    // The dragged icon blinks over a target that takes it (the pointer is
    // drawn afresh by every pass): a pass at each turn.
    if (drag_state.active && drag_state.icon && drag_state.target_accepts) gui_want_pass_at((clock_ms() | 0xFF) + 1);
    return obj;
}

void pointer_destroy(GuiObject*) {
    mem_free(drag_state.dimmed_icon);
    drag_state.dimmed_icon = nullptr;
}

} // namespace

GuiObject* pointer_object_new() {
    int32_t x, y;
    uint32_t buttons;
    mouse_read(&x, &y, &buttons);
    const int32_t x1 = x - pointer_hot_x, y1 = y - pointer_hot_y;
    // Corners are inclusive, hence the - 1: x1 = 99 gives x2 = 114, 16 pixels.
    GuiObject* obj = object_new(x1, y1, x1 + pointer_object_size - 1, y1 + pointer_object_size - 1);
    obj->mouse_transparent = 1;
    obj->save_under = 1;
    obj->on_top = 1;
    obj->paint = pointer_paint;
    obj->on_update = pointer_update;
    obj->on_destroy = pointer_destroy;
    pointer_object = obj;
    return obj;
}
