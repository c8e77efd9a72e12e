// The engines' limits on a model, in one table.
#include "model/model_limits.h"

#include <cstdio>

#include "core/numeric.h"

namespace {

bool more_than(const char* what, int32_t count, int32_t value, char* text, size_t size) {
    if (value == model_limit_none || count <= value) return false;
    std::snprintf(text, size, "%d %s, more than %d", int(count), what, int(value));
    return true;
}

bool too_many_vertices(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    return more_than("vertices", m->vertices, value, text, size);
}
bool too_many_triangles(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    return more_than("triangles", m->triangles, value, text, size);
}
bool too_many_frames(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    return more_than("frames", m->frames, value, text, size);
}
bool too_many_skins(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    return more_than("skins", m->skins, value, text, size);
}

bool skin_too_tall(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    if (value == model_limit_none || m->skin_height <= value) return false;
    std::snprintf(text, size, "skin height %d, more than %d", int(m->skin_height), int(value));
    return true;
}

bool skin_width_not_multiple(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    if (value == model_limit_none || m->skin_width % value == 0) return false;
    std::snprintf(text, size, "skin width %d, not a multiple of %d", int(m->skin_width), int(value));
    return true;
}

bool something_missing(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    if (value == model_limit_none) return false;
    const struct {
        int32_t count;
        const char* what;
    } kinds[] = {{m->vertices, "vertices"}, {m->triangles, "triangles"}, {m->frames, "frames"}, {m->skins, "skins"}};
    for (const auto& kind : kinds) {
        if (kind.count > 0) continue;
        std::snprintf(text, size, "no %s", kind.what);
        return true;
    }
    return false;
}

bool intervals_out_of_order(const ModelMeasures* m, int32_t value, char* text, size_t size) {
    if (value == model_limit_none || m->interval_fault[0] == '\0') return false;
    std::snprintf(text, size, "%s", m->interval_fault);
    return true;
}

// The first interval of a group that is not above the one before it (the
// first not above 0), described in text; false when all rise. The float as
// the engine reads it decides, and not-a-number is never above anything.
bool find_interval_fault(const GroupInterval* intervals, int32_t count, const char* where, char* text,
                         size_t size) {
    float before = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        const float value = single_value_of(intervals[k].bits);
        if (!(value > before)) {
            std::snprintf(text, size, "%s: interval %d (%g) is not above %s", where, int(k + 1), double(value),
                          k == 0 ? "0" : "the one before");
            return true;
        }
        before = value;
    }
    return false;
}

} // namespace

// Where the numbers come from:
// - original engines: id Software's Quake source (released under the GPL in
//   1999), modelgen.h and model.c, Mod_LoadAliasModel: MAXALIASVERTS 1024
//   ("has too many vertices"), MAXALIASTRIS 2048, MAXALIASFRAMES 256 (the
//   size of its table of poses, in which every frame of a group takes a
//   place), MAX_SKINS 32 ("Invalid # of skins", a skin group counting once),
//   MAX_LBM_HEIGHT 480 ("has a skin taller than"), "skinwidth not multiple
//   of 4", the errors for a model with no vertices, triangles, frames or
//   skins, and Mod_LoadAliasGroup's "interval<=0". The group timing looks
//   for the first interval beyond the time, so an interval not above the
//   one before it is a frame or picture that never shows.
// - current source ports: the maintained ports of that source (QuakeSpasm
//   and those built on it) raised MAXALIASVERTS to 2000, MAXALIASTRIS to
//   4096 and the frames to 1024; MAX_SKINS stays 32; a skin taller than 480
//   only draws a warning on the console, and any skin width is taken.
const ModelLimit model_limits[] = {
    {"vertices", 1024, 2000, too_many_vertices},
    {"triangles", 2048, 4096, too_many_triangles},
    {"frames", 256, 1024, too_many_frames},
    {"skins", 32, 32, too_many_skins},
    {"skin height", 480, model_limit_none, skin_too_tall},
    {"skin width", 4, model_limit_none, skin_width_not_multiple},
    {"at least one vertex, triangle, frame and skin", 1, 1, something_missing},
    {"intervals above 0 and increasing", 1, 1, intervals_out_of_order},
};
const int32_t model_limit_count = int32_t(sizeof model_limits / sizeof model_limits[0]);
static_assert(sizeof model_limits / sizeof model_limits[0] <= size_t(model_problem_capacity), "a problem a row fits");

void model_measure(const Model* model, ModelMeasures* measures) {
    const MdlHeader& h = model->header;
    *measures = ModelMeasures{};
    measures->vertices = h.num_verts;
    measures->triangles = h.num_tris;
    measures->frames = h.num_frames;
    measures->skins = model->skin_entry_count > 0 ? model->skin_entry_count : h.num_skins;
    measures->skin_width = h.skin_width;
    measures->skin_height = h.skin_height;
    char* fault = measures->interval_fault;
    const size_t size = sizeof measures->interval_fault;
    char where[40];
    for (int32_t g = 0; g < model->frame_group_count && model->frame_groups; ++g) {
        const FrameGroup& group = model->frame_groups[g];
        std::snprintf(where, sizeof where, "frame group at frame %d", int(group.first_frame));
        if (find_interval_fault(group.intervals, group.frame_count, where, fault, size)) return;
    }
    for (int32_t e = 0; e < model->skin_entry_count && model->skin_entries; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        std::snprintf(where, sizeof where, "skin %d", int(e));
        if (entry.is_group && entry.intervals && find_interval_fault(entry.intervals, entry.picture_count, where, fault, size))
            return;
    }
}

int32_t model_check_limits(const ModelMeasures* measures, ModelProblem* problems, int32_t capacity) {
    int32_t count = 0;
    for (int32_t i = 0; i < model_limit_count && count < capacity; ++i) {
        const ModelLimit& limit = model_limits[i];
        ModelProblem& problem = problems[count];
        problem.limit = i;
        if (limit.broken(measures, limit.current, problem.text, sizeof problem.text)) {
            problem.refused_by = limit_class_current;
            ++count;
        } else if (limit.broken(measures, limit.original, problem.text, sizeof problem.text)) {
            problem.refused_by = limit_class_original;
            ++count;
        }
    }
    return count;
}

int32_t model_new_limit_problems(const Model* model, const ModelMeasures* after, ModelProblem* problems,
                                 int32_t capacity) {
    ModelMeasures now;
    model_measure(model, &now);
    ModelProblem before[model_problem_capacity];
    const int32_t before_count = model_check_limits(&now, before, model_problem_capacity);
    int32_t count = 0;
    ModelProblem found[model_problem_capacity];
    const int32_t found_count = model_check_limits(after, found, model_problem_capacity);
    for (int32_t i = 0; i < found_count && count < capacity; ++i) {
        bool known = false;
        for (int32_t k = 0; k < before_count; ++k)
            if (before[k].limit == found[i].limit && before[k].refused_by >= found[i].refused_by) known = true;
        if (!known) problems[count++] = found[i];
    }
    return count;
}

LimitClass model_worst_limit(const ModelProblem* problems, int32_t count) {
    LimitClass worst = limit_class_none;
    for (int32_t i = 0; i < count; ++i)
        if (problems[i].refused_by > worst) worst = problems[i].refused_by;
    return worst;
}

const char* limit_class_words(LimitClass refused_by) {
    return refused_by == limit_class_current ? "limit of current source ports" : "limit of original engines";
}
