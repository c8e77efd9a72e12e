#include "model/frame_edits.h"

#include <cstring>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/model_limits.h"
#include "model/model_operations.h"

const ModelFlagEntry model_flag_table[model_flag_count] = {
    {1, "rocket", "Rocket trail"},   {2, "grenade", "Grenade smoke"}, {4, "gib", "Gib blood"},
    {8, "rotate", "Rotate"},         {16, "tracer", "Green tracer"},  {32, "zomgib", "Zombie gib"},
    {64, "tracer2", "Orange tracer"}, {128, "tracer3", "Purple tracer"},
};

namespace {

// A table of `count` records with one more slot at `at` (zeroed), the rest
// moved up; the old table is released.
template <typename T>
T* table_with_slot(T* table, int32_t count, int32_t at) {
    T* grown = mem_new_array<T>(uint32_t(count + 1));
    if (at > 0) std::memcpy(grown, table, size_t(at) * sizeof(T));
    if (count > at) std::memcpy(grown + at + 1, table + at, size_t(count - at) * sizeof(T));
    mem_free(table);
    return grown;
}

// Removes slot `at` of a table of `count` records (the table keeps its block).
template <typename T>
void table_without_slot(T* table, int32_t count, int32_t at) {
    if (count - at - 1 > 0) std::memmove(table + at, table + at + 1, size_t(count - at - 1) * sizeof(T));
    std::memset(static_cast<void*>(table + count - 1), 0, sizeof(T));
}

fixed16 end_time(const GroupInterval* intervals, int32_t k) { return k < 0 ? 0 : intervals[k].seconds; }

// The frames' tables and the animations follow a change of frames.
void frames_changed(Model* model) {
    if (model->current_frame >= model->header.num_frames) model->current_frame = model->header.num_frames - 1;
    if (model->current_frame < 0) model->current_frame = 0;
    model->shown_vertices = model->frames[model->current_frame];
    build_animations(model);
    if (model->current_animation >= model->animation_count) model->current_animation = 0;
    model->needs_transform = 1;
}

// An interval moved to end at `seconds`: one whose end time stays keeps the
// float it was read with, so an edit rewrites only the times it changes.
GroupInterval interval_ending_at(const GroupInterval& old, int64_t seconds) {
    return seconds == old.seconds ? old : group_interval_from_fixed(fixed16(seconds));
}

bool time_fits(int64_t seconds) { return seconds >= INT32_MIN && seconds <= group_time_most; }

// Whether the group's times still fit with `duration` more at its end.
bool group_can_grow(const FrameGroup& group, fixed16 duration) {
    return time_fits(int64_t(end_time(group.intervals, group.frame_count - 1)) + duration);
}

// Takes interval k out of a group: the later end times move back by its
// duration. Returns the duration.
fixed16 group_take_interval(FrameGroup* group, int32_t k) {
    const fixed16 duration = fixed16(int64_t(end_time(group->intervals, k)) - end_time(group->intervals, k - 1));
    for (int32_t j = k + 1; j < group->frame_count; ++j)
        group->intervals[j] = interval_ending_at(group->intervals[j], int64_t(group->intervals[j].seconds) - duration);
    table_without_slot(group->intervals, group->frame_count, k);
    --group->frame_count;
    return duration;
}

// Puts an interval of `duration` in at k: the later end times move on.
// False, changing nothing, when the group's last end time would not fit.
bool group_put_interval(FrameGroup* group, int32_t k, fixed16 duration) {
    if (!group_can_grow(*group, duration)) return false;
    group->intervals = table_with_slot(group->intervals, group->frame_count, k);
    ++group->frame_count;
    group->intervals[k] = group_interval_from_fixed(fixed16(int64_t(end_time(group->intervals, k - 1)) + duration));
    for (int32_t j = k + 1; j < group->frame_count; ++j)
        group->intervals[j] = interval_ending_at(group->intervals[j], int64_t(group->intervals[j].seconds) + duration);
    return true;
}

void remove_group(Model* model, int32_t g) {
    mem_free(model->frame_groups[g].intervals);
    table_without_slot(model->frame_groups, model->frame_group_count, g);
    --model->frame_group_count;
}

// A frame leaves the tables (the caller owns its vertices now); its group
// shrinks. `group` gets the group it was in (-1 when none, or when the group
// went with it) and `duration` how long it lasted there.
ModelVertex* take_frame(Model* model, int32_t frame, FrameInfo* info, int32_t* group, fixed16* duration) {
    ModelVertex* vertices = model->frames[frame];
    *info = model->frame_infos[frame];
    *group = -1;
    *duration = group_default_seconds;
    const int32_t count = model->header.num_frames;
    table_without_slot(model->frames, count, frame);
    table_without_slot(model->frame_infos, count, frame);
    model->header.num_frames = count - 1;
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        FrameGroup& fg = model->frame_groups[g];
        if (frame >= fg.first_frame && frame < fg.first_frame + fg.frame_count) {
            *duration = group_take_interval(&fg, frame - fg.first_frame);
            *group = g;
            if (fg.frame_count == 0) {
                remove_group(model, g);
                *group = -1;
                --g;
            }
        } else if (fg.first_frame > frame) {
            --fg.first_frame;
        }
    }
    if (model->current_frame > frame) --model->current_frame;
    return vertices;
}

// Puts a frame in at `at`, in group `join` (-1: none) with `duration`.
void put_frame(Model* model, int32_t at, ModelVertex* vertices, const FrameInfo& info, int32_t join,
               fixed16 duration) {
    const int32_t count = model->header.num_frames;
    model->frames = table_with_slot(model->frames, count, at);
    model->frame_infos = table_with_slot(model->frame_infos, count, at);
    model->frames[at] = vertices;
    model->frame_infos[at] = info;
    model->header.num_frames = count + 1;
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        FrameGroup& fg = model->frame_groups[g];
        if (g == join) group_put_interval(&fg, at - fg.first_frame, duration);
        else if (fg.first_frame >= at) ++fg.first_frame;
    }
    if (model->current_frame >= at && count > 0) ++model->current_frame;
}

// The group whose inside (not its edges) position `at` lies in, or -1.
int32_t group_around(const Model* model, int32_t at) {
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        const FrameGroup& fg = model->frame_groups[g];
        if (at > fg.first_frame && at < fg.first_frame + fg.frame_count) return g;
    }
    return -1;
}

bool valid_frame(const Model* model, int32_t frame) { return frame >= 0 && frame < model->header.num_frames; }

// Whether `more_frames` frames and `more_skins` skin entries more newly break
// a limit current source ports hold a model to.
bool copies_refused(const Model* model, int32_t more_frames, int32_t more_skins) {
    ModelMeasures after;
    model_measure(model, &after);
    after.frames += more_frames;
    after.skins += more_skins;
    ModelProblem problems[model_problem_capacity];
    const int32_t count = model_new_limit_problems(model, &after, problems, model_problem_capacity);
    return model_worst_limit(problems, count) == limit_class_current;
}

// The group `to` joins when frame `from` is moved there (-1: none), worked
// out on the model before the frame is taken out, as frame_move decides it.
int32_t group_joined_by_move(const Model* model, int32_t from, int32_t to) {
    int32_t own = -1;
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        const FrameGroup& fg = model->frame_groups[g];
        const bool inside = from >= fg.first_frame && from < fg.first_frame + fg.frame_count;
        const int32_t first = fg.first_frame - (fg.first_frame > from ? 1 : 0);
        const int32_t count = fg.frame_count - (inside ? 1 : 0);
        if (count == 0) continue;
        if (to > first && to < first + count) return g;
        if (inside && to >= first && to <= first + count) own = g;
    }
    return own;
}

// The end times of `count` frames of `seconds` each; the caller has made sure
// they fit (group_times_fit).
GroupInterval* cumulative(int32_t count, fixed16 seconds) {
    GroupInterval* intervals = mem_new_array<GroupInterval>(uint32_t(count));
    for (int32_t k = 0; k < count; ++k) intervals[k] = group_interval_after(seconds, k + 1);
    return intervals;
}

void skins_changed(Model* model) {
    if (model->current_skin >= model->header.num_skins) model->current_skin = model->header.num_skins - 1;
    if (model->current_skin < 0) model->current_skin = 0;
    select_skin(model, model->current_skin);
    model->needs_transform = 1;
    model->skin_changed = 1;
}

} // namespace

bool group_times_fit(int64_t count, fixed16 seconds) { return count * seconds <= group_time_most; }

bool frame_rename(Model* model, int32_t frame, const char* name) {
    if (!valid_frame(model, frame) || !name) return false;
    char* field = model->frame_infos[frame].name;
    const size_t n = strnlen(name, frame_name_length);
    std::memset(field, 0, frame_name_length);
    std::memcpy(field, name, n);
    frames_changed(model);
    return true;
}

bool frame_delete(Model* model, int32_t frame) {
    if (!valid_frame(model, frame) || model->header.num_frames <= 1) return false;
    FrameInfo info;
    int32_t group;
    fixed16 duration;
    ModelVertex* vertices = take_frame(model, frame, &info, &group, &duration);
    if (model->shown_vertices == vertices) model->shown_vertices = nullptr;
    model_release_frame(model, vertices);
    frames_changed(model);
    return true;
}

bool frame_duplicate(Model* model, int32_t frame) {
    if (!valid_frame(model, frame) || copies_refused(model, 1, 0)) return false;
    const int32_t verts = model->header.num_verts;
    ModelVertex* copy = mem_new_array<ModelVertex>(uint32_t(verts));
    std::memcpy(copy, model->frames[frame], size_t(verts) * sizeof(ModelVertex));
    const int32_t group = model_frame_group(model, frame);
    const fixed16 duration =
        group >= 0 ? frame_group_duration(model, group, frame - model->frame_groups[group].first_frame) : 0;
    if (group >= 0 && !group_can_grow(model->frame_groups[group], duration)) {
        mem_free(copy);
        return false;
    }
    const FrameInfo info = model->frame_infos[frame]; // the tables move under put_frame
    put_frame(model, frame + 1, copy, info, group, duration);
    frames_changed(model);
    return true;
}

bool frame_move(Model* model, int32_t from, int32_t to) {
    const int32_t count = model->header.num_frames;
    if (!valid_frame(model, from) || to < 0 || to >= count) return false;
    if (from == to) return true;
    const int32_t joined = group_joined_by_move(model, from, to), left = model_frame_group(model, from);
    const fixed16 lasted =
        left >= 0 ? frame_group_duration(model, left, from - model->frame_groups[left].first_frame) : group_default_seconds;
    if (joined >= 0 && joined != left && !group_can_grow(model->frame_groups[joined], lasted)) return false;
    // A move inside its group keeps every duration: the end times that come
    // out the same keep their floats (take and put would round them twice).
    GroupInterval* kept = nullptr;
    int32_t kept_count = 0;
    if (joined >= 0 && joined == left) {
        kept_count = model->frame_groups[left].frame_count;
        kept = mem_new_array<GroupInterval>(uint32_t(kept_count));
        std::memcpy(kept, model->frame_groups[left].intervals, size_t(kept_count) * sizeof(GroupInterval));
    }
    const bool current = model->current_frame == from;
    FrameInfo info;
    int32_t group;
    fixed16 duration;
    ModelVertex* vertices = take_frame(model, from, &info, &group, &duration);
    int32_t join = group_around(model, to);
    if (join < 0 && group >= 0) {
        const FrameGroup& fg = model->frame_groups[group];
        if (to >= fg.first_frame && to <= fg.first_frame + fg.frame_count) join = group;
    }
    put_frame(model, to, vertices, info, join, duration);
    if (kept && join >= 0 && model->frame_groups[join].frame_count == kept_count) {
        FrameGroup& fg = model->frame_groups[join];
        const int32_t a = from - fg.first_frame, b = to - fg.first_frame;
        // The durations in their new order, added up again from the old times.
        int64_t end = 0;
        for (int32_t j = 0; j < kept_count; ++j) {
            int32_t k = j; // the old place of the frame now at j
            if (a < b && j >= a && j < b) k = j + 1;
            else if (a > b && j > b && j <= a) k = j - 1;
            if (j == b) k = a;
            end += int64_t(end_time(kept, k)) - end_time(kept, k - 1);
            fg.intervals[j] = interval_ending_at(kept[j], end);
        }
    }
    mem_free(kept);
    if (current) model->current_frame = to;
    frames_changed(model);
    return true;
}

bool frame_group_make(Model* model, int32_t first, int32_t last, fixed16 seconds) {
    if (!valid_frame(model, first) || !valid_frame(model, last) || first > last || seconds <= 0) return false;
    if (!group_times_fit(last - first + 1, seconds)) return false;
    for (int32_t f = first; f <= last; ++f)
        if (model_frame_group(model, f) >= 0) return false;
    // The list stays in frame order.
    int32_t at = 0;
    while (at < model->frame_group_count && model->frame_groups[at].first_frame < first) ++at;
    model->frame_groups = table_with_slot(model->frame_groups, model->frame_group_count, at);
    ++model->frame_group_count;
    model->frame_groups[at] = FrameGroup{first, last - first + 1, cumulative(last - first + 1, seconds), {}, {}, {}};
    frames_changed(model);
    return true;
}

bool frame_group_split(Model* model, int32_t group) {
    if (group < 0 || group >= model->frame_group_count) return false;
    remove_group(model, group);
    frames_changed(model);
    return true;
}

fixed16 frame_group_duration(const Model* model, int32_t group, int32_t k) {
    if (group < 0 || group >= model->frame_group_count) return 0;
    const FrameGroup& fg = model->frame_groups[group];
    if (k < 0 || k >= fg.frame_count) return 0;
    return end_time(fg.intervals, k) - end_time(fg.intervals, k - 1);
}

bool frame_group_set_duration(Model* model, int32_t group, int32_t k, fixed16 seconds) {
    if (group < 0 || group >= model->frame_group_count || seconds <= 0) return false;
    FrameGroup& fg = model->frame_groups[group];
    if (k < 0 || k >= fg.frame_count) return false;
    const int64_t change = int64_t(seconds) - frame_group_duration(model, group, k);
    if (change == 0) return true;
    for (int32_t j = k; j < fg.frame_count; ++j)
        if (!time_fits(fg.intervals[j].seconds + change)) return false;
    for (int32_t j = k; j < fg.frame_count; ++j)
        fg.intervals[j] = interval_ending_at(fg.intervals[j], fg.intervals[j].seconds + change);
    frames_changed(model);
    return true;
}

bool skin_delete(Model* model, int32_t entry) {
    if (entry < 0 || entry >= model->skin_entry_count || model->skin_entry_count <= 1) return false;
    const SkinEntry gone = model->skin_entries[entry];
    for (int32_t k = 0; k < gone.picture_count; ++k) mem_free(model->skins[gone.first_picture + k]);
    const int32_t pictures = model->header.num_skins;
    if (pictures - gone.first_picture - gone.picture_count > 0)
        std::memmove(model->skins + gone.first_picture, model->skins + gone.first_picture + gone.picture_count,
                     size_t(pictures - gone.first_picture - gone.picture_count) * sizeof(Image*));
    model->header.num_skins = pictures - gone.picture_count;
    mem_free(gone.intervals);
    table_without_slot(model->skin_entries, model->skin_entry_count, entry);
    --model->skin_entry_count;
    for (int32_t e = entry; e < model->skin_entry_count; ++e) model->skin_entries[e].first_picture -= gone.picture_count;
    if (model->current_skin >= gone.first_picture + gone.picture_count) model->current_skin -= gone.picture_count;
    else if (model->current_skin >= gone.first_picture) model->current_skin = gone.first_picture;
    skins_changed(model);
    return true;
}

bool skin_duplicate(Model* model, int32_t entry) {
    if (entry < 0 || entry >= model->skin_entry_count || copies_refused(model, 0, 1)) return false;
    const SkinEntry original = model->skin_entries[entry];
    const int32_t pictures = model->header.num_skins, at = original.first_picture + original.picture_count;
    Image** table = mem_new_array<Image*>(uint32_t(pictures + original.picture_count));
    std::memcpy(table, model->skins, size_t(at) * sizeof(Image*));
    for (int32_t k = 0; k < original.picture_count; ++k) {
        const Image* from = model->skins[original.first_picture + k];
        Image* copy = image_alloc(from->width, from->height);
        std::memcpy(copy->pixels, from->pixels, size_t(from->width) * from->height);
        table[at + k] = copy;
    }
    if (pictures > at) std::memcpy(table + at + original.picture_count, model->skins + at, size_t(pictures - at) * sizeof(Image*));
    mem_free(model->skins);
    model->skins = table;
    model->header.num_skins = pictures + original.picture_count;
    model->skin_entries = table_with_slot(model->skin_entries, model->skin_entry_count++, entry + 1);
    SkinEntry& made = model->skin_entries[entry + 1];
    made = original;
    made.first_picture = at;
    if (original.intervals) {
        made.intervals = mem_new_array<GroupInterval>(uint32_t(original.picture_count));
        std::memcpy(made.intervals, original.intervals, size_t(original.picture_count) * sizeof(GroupInterval));
    }
    for (int32_t e = entry + 2; e < model->skin_entry_count; ++e) model->skin_entries[e].first_picture += original.picture_count;
    if (model->current_skin >= at) model->current_skin += original.picture_count;
    skins_changed(model);
    return true;
}

bool skin_group_make(Model* model, int32_t first, int32_t last, fixed16 seconds) {
    if (first < 0 || last >= model->skin_entry_count || first > last || seconds <= 0) return false;
    if (!group_times_fit(last - first + 1, seconds)) return false;
    for (int32_t e = first; e <= last; ++e)
        if (model->skin_entries[e].is_group) return false;
    const int32_t count = last - first + 1;
    SkinEntry& made = model->skin_entries[first];
    made.picture_count = count;
    made.is_group = 1;
    made.intervals = cumulative(count, seconds);
    for (int32_t k = 1; k < count; ++k) table_without_slot(model->skin_entries, model->skin_entry_count--, first + 1);
    skins_changed(model);
    return true;
}

bool skin_group_split(Model* model, int32_t entry) {
    if (entry < 0 || entry >= model->skin_entry_count || !model->skin_entries[entry].is_group) return false;
    const SkinEntry group = model->skin_entries[entry];
    mem_free(group.intervals);
    model->skin_entries[entry] = SkinEntry{group.first_picture, 1, 0, nullptr};
    for (int32_t k = 1; k < group.picture_count; ++k) {
        model->skin_entries = table_with_slot(model->skin_entries, model->skin_entry_count++, entry + k);
        model->skin_entries[entry + k] = SkinEntry{group.first_picture + k, 1, 0, nullptr};
    }
    skins_changed(model);
    return true;
}

bool skin_replace_picture(Model* model, int32_t picture, const Image* image, bool* scaled) {
    if (picture < 0 || picture >= model->header.num_skins || !image || image->width == 0 || image->height == 0)
        return false;
    const int32_t w = model->header.skin_width, h = model->header.skin_height;
    *scaled = image->width != w || image->height != h;
    Image* fitted = scale_skin_nearest(image, w, h);
    mem_free(model->skins[picture]);
    model->skins[picture] = fitted;
    skins_changed(model);
    return true;
}

void model_set_flags(Model* model, int32_t flags) { model->header.flags = flags; }
void model_set_sync_type(Model* model, int32_t sync_type) { model->header.sync_type = sync_type; }
void model_set_eye(Model* model, const uint32_t eye[3]) {
    for (int a = 0; a < 3; ++a) model->header.eye_position[a] = eye[a];
}
