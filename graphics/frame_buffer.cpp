#include "graphics/frame_buffer.h"

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/bmp_writer.h"
#include "graphics/draw.h"
#include "platform/input_backend.h"
#include "platform/screen.h"

namespace {

// The `shot` command of a scripted run: the screen as last presented.
bool save_screen_shot(const char* path) {
    const Image* surface = screen_surface();
    return surface && bmp_write(path, surface);
}

// The back buffer and the plasma at the screen size, and the screen as the
// target with the whole clip.
void make_screen_buffers(Image* surface) {
    draw_context.screen = surface->pixels;
    draw_context.current_bank = 0;
    // The screen as the target. A VESA mode marks it banked; on this linear
    // screen the mark changes nothing about how it is written.
    draw_context.target_is_banked = (video_mode_number & video_mode_vesa_bit) != 0;
    draw_context.target_pixels = draw_context.screen;
    draw_context.target_width = screen_width;
    draw_context.target_height = screen_height;

    mem_free(draw_context.back_buffer);
    draw_context.back_buffer = image_alloc(screen_width, screen_height);
    // A new screen shows the whole back buffer at the first present.
    screen_mark_all_changed();

    mem_free(screen_plasma);
    screen_plasma = make_plasma(transparent_index, screen_width, screen_height);

    draw_context.clip_request = Rect{0, 0, screen_width - 1, screen_height - 1};
    reset_clip();
}

// The window was resized and the screen follows it: everything of the
// screen's size is made anew, the drawing goes on into the new back buffer,
// and the pointer keeps its place as far as the new screen reaches.
void take_new_size(int32_t width, int32_t height) {
    const bool on_back_buffer = draw_context.back_buffer && draw_context.target_pixels == draw_context.back_buffer->pixels;
    screen_width = width;
    screen_height = height;
    make_screen_buffers(const_cast<Image*>(screen_surface()));
    if (on_back_buffer) select_back_buffer();
    input_backend->mouse_set_range(screen_width - 1, screen_height - 1);
    if (screen_resized) screen_resized();
}

} // namespace

// ---------------------------------------------------------------------
// start_video: the screen the settings choose, the back buffer and the
// screen plasma; the screen is left as the target with the whole clip.
// ---------------------------------------------------------------------

void start_video() {
    Image* surface = open_video_mode();
    screen_size_changed = take_new_size;
    if (!screen_is_window()) input_hooks.save_shot = save_screen_shot;
    make_screen_buffers(surface);
}

void restore_text_mode() {
    mem_free(draw_context.back_buffer);
    draw_context.back_buffer = nullptr;
    mem_free(screen_plasma);
    screen_plasma = nullptr;
    // Nothing may draw into the freed buffers or the closed screen.
    draw_context.target_pixels = nullptr;
    draw_context.screen = nullptr;
    draw_context.clip_is_empty = 1;
    if (input_hooks.save_shot == save_screen_shot) input_hooks.save_shot = nullptr;
    if (screen_size_changed == take_new_size) screen_size_changed = nullptr;
    close_video_mode();
}
