// The recording: the program clock stands still except for the recording's
// own steps, so every frame of the animation is drawn exactly once.
#include "render/recording.h"

#include <cerrno>
#include <cstring>

#include "core/memory.h"
#include "devices/timer.h"
#include "graphics/gif_writer.h"
#include "render/animation.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"

namespace {

char recording_failure[picture_failure_max];

bool fail(const GifWriter* gif, const char** failure) {
    std::memcpy(recording_failure, gif_failure(gif), sizeof recording_failure);
    if (failure) *failure = recording_failure;
    return false;
}

// A tenth of a second on the program clock, rounded up to whole ticks: the
// clock only holds whole ticks of 7 units, and a step shorter than the
// 100-unit frame would show the first frame twice and never the last.
constexpr int32_t frame_step = (100 + int32_t(clock_units_per_tick) - 1) / int32_t(clock_units_per_tick) *
                               int32_t(clock_units_per_tick);

// Puts the model on the first frame of its current animation (or of all its
// frames, when it has no animations) and starts the frame clock there; the
// number of frames to record.
int32_t restart_animation(Model* model) {
    const int32_t a = model->current_animation;
    int32_t count = model->header.num_frames;
    if (model->animations && a >= 0 && a < model->animation_count) {
        select_animation(model, a);
        count = model->animations[a].frame_count;
    } else {
        select_frame(model, 0);
    }
    play_animation(model);
    return count;
}

} // namespace

bool record_animation(PaneView* pane, Rect client, void (*redraw_above)(PaneView* pane), const char** failure) {
    GifWriter gif;
    Model* model = pane ? pane->model : nullptr;
    if (!model || !model->frames || model->header.num_frames <= 0 || !pane->screen_vertices ||
        !pane->triangle_order || client.x1 > client.x2 || client.y1 > client.y2) {
        picture_file_refuse(&gif.file, recording_name, EINVAL);
        return fail(&gif, failure);
    }

    const uint8_t smoothing = frame_smoothing;
    frame_smoothing = 0;
    const bool timer_was_on = timer_installed != 0;
    timer_remove();

    const int32_t w = client.x2 - client.x1 + 1, h = client.y2 - client.y1 + 1;
    const bool writing = gif_begin(&gif, recording_name, w, h) && gif_loop_extension(&gif, 0);
    Image* capture = writing ? image_alloc(w, h) : nullptr;
    const int32_t frames = restart_animation(model);

    // The pane is drawn here, and only here, at the recorded rectangle.
    const Rect pane_rect = pane->rect;
    pane->rect = client;
    pane->busy = 1;
    const Rect saved_clip = draw_context.clip, saved_request = draw_context.clip_request;
    const uint8_t saved_empty = draw_context.clip_is_empty;
    draw_context.clip_request = client;
    set_clip();

    for (int32_t i = 0; capture && i < frames; ++i) {
        animation_tick(model);
        project_pane(pane);
        fill_rect(client.x1, client.y1, client.x2, client.y2, pane_background_colour);
        model->draw_vertices = pane->screen_vertices;
        draw_triangles(model, pane->triangle_order, pane->show_solid, pane->show_wireframe,
                       pane->show_vertex_markers, pane->translucent, pane->lighting_mode);
        present();
        // grab_image keeps the picture's byte under a transparent pixel:
        // start from 255 so that such a pixel stays transparent.
        std::memset(capture->pixels, transparent_index, size_t(w) * h);
        grab_image(capture, client.x1, client.y1);
        if (!gif_frame(&gif, capture, 0, 0, recording_frame_delay)) break;
        clock_set_ms(int32_t(clock_ms()) + frame_step);
    }

    pane->busy = 0;
    pane->rect = pane_rect;
    draw_context.clip = saved_clip;
    draw_context.clip_request = saved_request;
    draw_context.clip_is_empty = saved_empty;
    if (redraw_above) redraw_above(pane);
    mem_free(capture);
    const bool ok = gif_end(&gif);
    if (timer_was_on) timer_install();
    frame_smoothing = smoothing;
    // The next pass projects and draws the pane as it is now.
    model->needs_transform = 1;
    return ok ? true : fail(&gif, failure);
}
