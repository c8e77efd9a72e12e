// Releasing a model, and the names of its objects. The release order is
// fixed: skins, frames, the per-vertex triangle lists, the objects, the
// per-vertex tables, then the remaining arrays and the names, and the
// record last.
#include "model/model.h"

#include <cstring>

#include "core/memory.h"

void destroy_model(Model* model) {
    if (model == nullptr) return;
    const MdlHeader& header = model->header;

    if (model->skins != nullptr) {
        for (int32_t i = 0; i < header.num_skins; ++i) mem_free(model->skins[i]);
    }
    if (model->frames != nullptr) {
        for (int32_t i = 0; i < header.num_frames; ++i) mem_free(model->frames[i]);
    }
    for (int32_t i = 0; i < model->released_frame_count; ++i) mem_free(model->released_frames[i]);
    mem_free(model->released_frames);
    if (model->vertex_triangles != nullptr) {
        for (int32_t i = 0; i < header.num_verts; ++i) mem_free(model->vertex_triangles[i]);
    }
    mem_free(model->vertex_triangles);

    for (int32_t i = 0; i < model->object_count; ++i) {
        if (model->objects != nullptr) mem_free(model->objects[i].name);
        if (model->object_vertices != nullptr) mem_free(model->object_vertices[i]);
    }
    mem_free(model->object_vertices);
    mem_free(model->objects);

    mem_free(model->vertex_object);
    mem_free(model->vertex_in_scope);
    mem_free(model->vertex_flags);
    mem_free(model->skins);
    mem_free(model->translated_skin);
    mem_free(model->frames);
    mem_free(model->edges);
    mem_free(model->frame_infos);

    if (model->frame_groups != nullptr) {
        for (int32_t i = 0; i < model->frame_group_count; ++i) mem_free(model->frame_groups[i].intervals);
    }
    mem_free(model->frame_groups);
    if (model->skin_entries != nullptr) {
        for (int32_t i = 0; i < model->skin_entry_count; ++i) mem_free(model->skin_entries[i].intervals);
    }
    mem_free(model->skin_entries);

    if (model->animations != nullptr) {
        for (int32_t i = 0; i < model->animation_count; ++i) mem_free(model->animations[i].intervals);
    }
    mem_free(model->animations);
    mem_free(model->triangles);
    mem_free(model->skin_vertices);
    mem_free(model->blend_vertices);
    mem_free(model->model_triangle_order);
    mem_free(model->display_name);
    mem_free(model->file_name);
    mem_free(model);
}

char* model_object_name(int32_t k) {
    char* digits = decimal_string(k);
    const size_t digit_count = std::strlen(digits);
    // Six letters, the digits and the terminator: k = 12 needs 6 + 2 + 1 = 9 bytes.
    char* name = static_cast<char*>(mem_alloc(uint32_t(6 + digit_count + 1)));
    std::memcpy(name, "Object", 6);
    // The extra byte copies the terminator along with the digits.
    std::memcpy(name + 6, digits, digit_count + 1);
    mem_free(digits);
    return name;
}

GroupInterval group_interval_from_bits(uint32_t single_bits) {
    return GroupInterval{single_bits, fixed_from_single(single_bits)};
}

namespace {

// The interval for a time of whole ten-thousandths of a second: the single
// nearest to it, and the 16.16 value a reader gets back from that single.
GroupInterval interval_of_ten_thousandths(int64_t ten_thousandths) {
    const float rounded = float(ten_thousandths) / 10000.0f;
    uint32_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    return GroupInterval{bits, fixed_from_single(bits)};
}

// A 16.16 time as whole ten-thousandths, when it lies within one 16.16 step
// of such a time (6553 is 0.1 s); false when it does not.
bool as_ten_thousandths(fixed16 seconds, int64_t* ten_thousandths) {
    const int64_t t = (int64_t(seconds) * 10000 + (seconds < 0 ? -32768 : 32768)) / 65536;
    const int64_t back = (t * 65536 + (t < 0 ? -5000 : 5000)) / 10000;
    if (back - int64_t(seconds) < -1 || back - int64_t(seconds) > 1) return false;
    *ten_thousandths = t;
    return true;
}

} // namespace

// A time made in the program (a new group's 0.1 s a frame, a duration typed in
// the properties) is written as the nearest ten-thousandth of a second when
// that is within one 16.16 step of it, so 6553 goes out as 0.1 and not as
// 0.099990845; the 16.16 value is then the one a reader gets back from it.
GroupInterval group_interval_from_fixed(fixed16 seconds) {
    int64_t t;
    if (as_ten_thousandths(seconds, &t)) return interval_of_ten_thousandths(t);
    return GroupInterval{single_from_fixed(seconds), seconds};
}

void model_release_frame(Model* model, ModelVertex* vertices) {
    if (!vertices) return;
    if (!model->keep_released_frames) {
        mem_free(vertices);
        return;
    }
    ModelVertex** grown = mem_new_array<ModelVertex*>(uint32_t(model->released_frame_count + 1));
    if (model->released_frame_count > 0)
        std::memcpy(grown, model->released_frames, size_t(model->released_frame_count) * sizeof(ModelVertex*));
    grown[model->released_frame_count++] = vertices;
    mem_free(model->released_frames);
    model->released_frames = grown;
}

// The end of the frames-th frame when every frame lasts duration. The end
// times are counted in ten-thousandths where the duration is one, so ten
// frames of 0.1 s end at 1.0 and not at 1.00006 (the rounding of one 16.16
// step, ten times over).
GroupInterval group_interval_after(fixed16 duration, int32_t frames) {
    int64_t t;
    if (as_ten_thousandths(duration, &t)) return interval_of_ten_thousandths(t * frames);
    return group_interval_from_fixed(fixed16(int64_t(duration) * frames));
}

// Groups are few and in frame order: a walk finds the one holding a frame.
int32_t model_frame_group(const Model* model, int32_t frame) {
    for (int32_t g = 0; g < model->frame_group_count && model->frame_groups; ++g) {
        const FrameGroup& group = model->frame_groups[g];
        if (frame < group.first_frame) break;
        if (frame - group.first_frame < group.frame_count) return g;
    }
    return -1;
}

int32_t model_skin_entry(const Model* model, int32_t picture) {
    for (int32_t e = 0; e < model->skin_entry_count && model->skin_entries; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        if (picture >= entry.first_picture && picture - entry.first_picture < entry.picture_count) return e;
    }
    return -1;
}

int32_t model_skin_picture(const Model* model, int32_t entry, int32_t k) {
    if (entry < 0 || entry >= model->skin_entry_count || !model->skin_entries) return -1;
    const SkinEntry& e = model->skin_entries[entry];
    if (k < 0 || k >= e.picture_count) return -1;
    const int32_t picture = e.first_picture + k;
    return picture < model->header.num_skins ? picture : -1;
}
