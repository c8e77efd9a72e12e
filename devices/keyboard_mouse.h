// The keyboard and the mouse, and which pointer image the interface draws.
#pragma once
#include <cstdint>

#include "base/image.h"

struct PointerShape {
    uint16_t hot_x;
    uint16_t hot_y;
    const Image* image_link; // null: the image that follows in this record
    Image image;
};

extern const PointerShape* pointer_shape;
extern int32_t pointer_hot_x;
extern int32_t pointer_hot_y;
extern const Image* pointer_image;

bool kbd_key_ready();
// Character in the low byte, scan code in the high byte; waits for a key.
uint16_t kbd_read_key();
// Bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt.
uint8_t kbd_shift_flags();

constexpr const char* mouse_failure_text = "No mousey... no worky!   I suggest installing a DOS mouse driver!\r\n\r\n";

// True when a mouse is present.
bool mouse_init();
void mouse_shutdown();
// Ranges 0..width-1 and 0..height-1 of the current screen, pointer centred.
void mouse_setup_for_mode();
// The pointer as handed to this pass: button transitions that arrived
// together come one a pass, each with its own position.
void mouse_read(int32_t* x, int32_t* y, uint32_t* buttons);
// True while button transitions wait for the next passes: a loop that waits
// for events when idle must run the next pass at once.
bool mouse_input_pending();
void set_pointer_shape(const PointerShape* shape);
