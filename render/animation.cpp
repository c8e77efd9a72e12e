// Animation playback and the playback buttons.
#include "render/animation.h"

#include "devices/timer.h"
#include "model/model_operations.h"

uint8_t frame_smoothing = 1;

namespace {

int32_t now() { return int32_t(clock_ms()); }

// The frame range of the current animation; a model without animations
// (or with a stale index) plays all its frames as one.
void current_range(const Model* model, int32_t* first, int32_t* count) {
    const int32_t a = model->current_animation;
    if (model->animations && a >= 0 && a < model->animation_count) {
        *first = model->animations[a].first_frame;
        *count = model->animations[a].frame_count;
    } else {
        *first = 0;
        *count = model->header.num_frames;
    }
}

bool valid_frame(const Model* model, int32_t frame) { return frame >= 0 && frame < model->header.num_frames; }

// Clock units (980 a second) in a 16.16 number of seconds, rounded down.
int64_t clock_units(int64_t seconds) { return seconds * clock_units_per_second / 65536; }

// How long a frame shows. A frame of a frame group's animation shows from
// the end of the one before it to its own end, as its cumulative intervals
// say (an engine times groups so); any other frame for frame_duration. A
// frame whose interval does not come after the one before it would never
// show in an engine; here it shows for one clock unit, so playback goes on.
int64_t frame_duration_of(const Model* model, int32_t frame) {
    const int32_t a = model->current_animation;
    const int32_t fallback = model->frame_duration > 0 ? model->frame_duration : model_frame_duration;
    if (!model->animations || a < 0 || a >= model->animation_count) return fallback;
    const Animation& animation = model->animations[a];
    const int32_t k = frame - animation.first_frame;
    if (!animation.intervals || k < 0 || k >= animation.frame_count) return fallback;
    const int64_t start = k > 0 ? animation.intervals[k - 1] : 0;
    const int64_t length = clock_units(int64_t(animation.intervals[k]) - start);
    return length >= 1 ? length : 1;
}

// While the model plays, a skin group shows its pictures in turn by their
// intervals, from when playback began, looping over the last interval.
void cycle_skin_group(Model* model, int32_t time) {
    const int32_t e = model_skin_entry(model, model->current_skin);
    if (e < 0) return;
    const SkinEntry& entry = model->skin_entries[e];
    if (!entry.is_group || !entry.intervals || entry.picture_count < 2) return;
    const int64_t total = entry.intervals[entry.picture_count - 1].seconds;
    if (total <= 0) return;
    const int64_t elapsed = int32_t(uint32_t(time) - uint32_t(model->skin_cycle_start));
    if (elapsed < 0) return;
    const int64_t at = (elapsed * 65536 / clock_units_per_second) % total;
    int32_t k = 0;
    while (k < entry.picture_count - 1 && entry.intervals[k].seconds <= at) ++k;
    const int32_t picture = entry.first_picture + k;
    if (picture != model->current_skin) select_skin(model, picture);
}

// The panes redraw whenever the shown vertices change, so that a stop in the
// middle of a blend does not leave the blend on the screen while edits go
// to the frame.
void show_frame(Model* model) {
    if (valid_frame(model, model->current_frame)) model->shown_vertices = model->frames[model->current_frame];
    model->needs_transform = 1;
}

// A + floor((B - A) × w / 65536), the product in 64 bits.
int32_t blend(int32_t a, int32_t b, int32_t w) {
    const int64_t step = ((int64_t(b) - a) * w) >> 16;
    return int32_t(uint32_t(a) + uint32_t(step));
}

void blend_frames(Model* model, const ModelVertex* from, const ModelVertex* to, int32_t w) {
    ModelVertex* out = model->blend_vertices;
    for (int32_t i = 0; i < model->header.num_verts; ++i) {
        const ModelVertex& a = from[i];
        const ModelVertex& b = to[i];
        out[i].x = blend(a.x, b.x, w);
        out[i].y = blend(a.y, b.y, w);
        out[i].z = blend(a.z, b.z, w);
        out[i].nx = blend(a.nx, b.nx, w);
        out[i].ny = blend(a.ny, b.ny, w);
        out[i].nz = blend(a.nz, b.nz, w);
        out[i].s = b.s;
        out[i].t = b.t;
        out[i].on_seam = b.on_seam;
    }
}

} // namespace

int32_t next_frame(const Model* model, int32_t frame) {
    int32_t first, count;
    current_range(model, &first, &count);
    const int32_t n = frame + 1;
    return n == first + count ? first : n;
}

int32_t previous_frame(const Model* model, int32_t frame) {
    int32_t first, count;
    current_range(model, &first, &count);
    const int32_t p = frame - 1;
    return p < first ? first + count - 1 : p;
}

// ---------------------------------------------------------------------------
// animation_tick: at most one frame step per tick, however long the pass
// took; the frame clock keeps the whole frames that passed, so the blend
// factor carries on from where the stall left it.
void animation_tick(Model* model) {
    const int32_t time = now();
    if (model->spinning) {
        model->yaw = int32_t(uint32_t(model->yaw) + (uint32_t(time) - uint32_t(model->last_spin_time)));
        model->last_spin_time = time;
        if (!model->playing) {
            model->needs_transform = 1;
            return;
        }
    }
    if (!model->playing) return;
    cycle_skin_group(model, time);
    // The header's "rotate" flag: the game turns the model 100 degrees a
    // second about its up axis, and so do the panes while it plays.
    if (model->header.flags & model_flag_rotate_bit) {
        const int64_t elapsed = int32_t(uint32_t(time) - uint32_t(model->last_rotate_time));
        const int64_t turned = elapsed * 4096 * 100 + model->rotate_remainder;
        const int64_t per_unit = int64_t(360) * 980;
        model->yaw = int32_t(uint32_t(model->yaw) + uint32_t(turned / per_unit));
        model->rotate_remainder = int32_t(turned % per_unit);
        model->last_rotate_time = time;
        model->needs_transform = 1;
    }

    const int64_t duration = frame_duration_of(model, model->current_frame);
    const int64_t elapsed = int32_t(uint32_t(time) - uint32_t(model->frame_start_time));
    int64_t f = elapsed * 65536;
    f = f >= 0 ? f / duration : -((-f + duration - 1) / duration);
    if (f >= 65536) {
        const int64_t k = f >> 16;
        model->frame_start_time = int32_t(uint32_t(model->frame_start_time) + uint32_t(k * duration));
        model->current_frame = next_frame(model, model->current_frame);
        show_frame(model);
        model->needs_transform = 1;
    }
    if (frame_smoothing) {
        const int32_t w = int32_t(f & 65535);
        const int32_t following = next_frame(model, model->current_frame);
        if (valid_frame(model, model->current_frame) && valid_frame(model, following)) {
            blend_frames(model, model->frames[model->current_frame], model->frames[following], w);
            model->shown_vertices = model->blend_vertices;
        }
        model->needs_transform = 1;
    }
}

// ---------------------------------------------------------------------------
void select_animation(Model* model, int32_t animation) {
    if (!model->animations || animation < 0 || animation >= model->animation_count) return;
    model->current_animation = animation;
    model->current_frame = model->animations[animation].first_frame;
    show_frame(model);
    model->needs_transform = 1;
    if (!model->playing) play_animation(model);
}

void select_frame(Model* model, int32_t frame) {
    if (!valid_frame(model, frame)) return;
    model->current_frame = frame;
    show_frame(model);
    model->playing = 0;
    model->needs_transform = 1;
}

void play_animation(Model* model) {
    model->playing = 1;
    model->frame_start_time = now();
    model->skin_cycle_start = model->frame_start_time;
    model->last_rotate_time = model->frame_start_time;
    model->rotate_remainder = 0;
    show_frame(model);
}

void stop_animation(Model* model) {
    model->playing = 0;
    show_frame(model);
}

void step_frame_forward(Model* model) { select_frame(model, next_frame(model, model->current_frame)); }

void step_frame_back(Model* model) { select_frame(model, previous_frame(model, model->current_frame)); }

void toggle_spin(Model* model) {
    model->spinning = uint8_t(1 - model->spinning);
    model->last_spin_time = now();
}

void toggle_frame_smoothing(Model* model) {
    frame_smoothing = uint8_t(1 - frame_smoothing);
    show_frame(model);
}
