#include "devices/keyboard_mouse.h"

#include "devices/video.h"
#include "platform/input_backend.h"

const PointerShape* pointer_shape = nullptr;
int32_t pointer_hot_x = 1;
int32_t pointer_hot_y = 1;
const Image* pointer_image = nullptr;

bool kbd_key_ready() { return input_backend->key_ready(); }
uint16_t kbd_read_key() { return input_backend->read_key(); }
uint8_t kbd_shift_flags() { return input_backend->shift_flags(); }

bool mouse_init() { return input_backend->start(); }

void mouse_shutdown() {}

void mouse_setup_for_mode() {
    // Reads the current screen size, so start_video sets that first.
    input_backend->mouse_set_range(screen_width - 1, screen_height - 1);
    input_backend->mouse_set_position(screen_width / 2, screen_height / 2);
}

void mouse_read(int32_t* x, int32_t* y, uint32_t* buttons) { input_backend->mouse_read(x, y, buttons); }

bool mouse_input_pending() {
    return input_backend && input_backend->input_pending && input_backend->input_pending();
}

void set_pointer_shape(const PointerShape* shape) {
    pointer_hot_x = shape->hot_x;
    pointer_hot_y = shape->hot_y;
    // Without a link this points into the shape itself, so the record must outlive its use as the
    // pointer.
    pointer_image = shape->image_link ? shape->image_link : &shape->image;
    pointer_shape = shape;
}
