// The edit history: recording what an edit changed, and exchanging it with
// the model on undo and redo.
#include "model/edit_history.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/model_operations.h"

// A frame as it was when first noted in the open step.
struct HistoryNotedFrame {
    // Index into model->frames. A frame is noted at most once in a step, so the first copy, made
    // before the edit touched it, is the one that counts.
    int32_t frame;
    ModelVertex* before; // vertex_count of the open step
};

// A skin being watched: its tiles as they were when first noted, null for
// tiles not noted yet.
struct HistoryNotedSkin {
    // Index into model->skins, used again at history_end to find the image the tiles are compared
    // with.
    int32_t skin;
    // The image's size when first noted. If it differs later, the tiles no longer line up with the
    // texels and the notes are not used.
    int32_t width, height;
    int32_t tiles_across, tiles_down;
    // Pointers in row order, tiles_across to a row. A tile's texels are packed at its own width,
    // so a tile cut off by the right edge has shorter rows than the others.
    uint8_t** tiles;
};

struct HistoryOpenStep {
    EditKind kind;
    int32_t vertex_count;            // num_verts at history_begin
    int32_t frame_count;
    HistoryNotedFrame* frames;
    int32_t skin_count;
    HistoryNotedSkin* skins;
    HistoryObjects* objects;         // Group, Ungroup: the tables before
    HistorySkins* skin_set;          // resample, reduce: every skin before
    Image** skin_pointers;           // and the images the model had then
    HistoryLayout* layout;           // arrangement edits: the layout before
    int32_t skins_before;            // num_skins at history_begin
    int32_t current_skin_before;
};

namespace {

// ---------------------------------------------------------------------------
// Small heap helpers.

template <typename T>
T* copy_array(const T* from, int64_t count) {
    // An empty array is stored as null, so the users of these copies test the pointer and not just
    // a count.
    if (!from || count <= 0) return nullptr;
    T* to = mem_new_array<T>(uint32_t(count));
    std::memcpy(to, from, size_t(count) * sizeof(T));
    return to;
}

// Appends by reallocating: only for the few frames and skins of one step.
template <typename T>
void append(T** array, int32_t* count, const T& item) {
    T* grown = mem_new_array<T>(uint32_t(*count + 1));
    if (*count > 0) std::memcpy(grown, *array, size_t(*count) * sizeof(T));
    // The item is copied flat: pointers inside it, such as a frame's vertices or a skin's tile
    // table, now belong to the array. Pointers into the old array are dead after this call.
    grown[*count] = item;
    mem_free(*array);
    *array = grown;
    ++*count;
}

Image* copy_image(const Image* image) {
    if (!image) return nullptr;
    // An image is one block with its texels behind the header, so a single copy of image_bytes
    // takes both.
    Image* copy = static_cast<Image*>(mem_alloc(image_bytes(image)));
    std::memcpy(copy, image, image_bytes(image));
    return copy;
}

// One integer for the count and then one for each entry: a list of 3 takes 4 * (1 + 3) = 16 bytes.
uint32_t list_bytes(const ObjectVertices* list) { return uint32_t(sizeof(int32_t)) * uint32_t(1 + list->count); }

// ---------------------------------------------------------------------------
// Object tables.

HistoryObjects* take_objects(const Model* model) {
    // Relies on mem_new_array handing out zeroed memory: tables the model does not have stay null
    // here, and free_objects and same_objects test for that.
    HistoryObjects* taken = mem_new_array<HistoryObjects>(1);
    const int32_t count = model->object_count;
    taken->vertex_count = model->header.num_verts;
    taken->object_count = count;
    taken->current_object = model->current_object;
    if (count > 0 && model->objects) {
        taken->objects = mem_new_array<ModelObject>(uint32_t(count));
        for (int32_t k = 0; k < count; ++k) {
            taken->objects[k].parent = model->objects[k].parent;
            taken->objects[k].name = mem_strdup(model->objects[k].name);
        }
    }
    if (count > 0 && model->object_vertices) {
        taken->object_vertices = mem_new_array<ObjectVertices*>(uint32_t(count));
        for (int32_t k = 0; k < count; ++k) {
            const ObjectVertices* list = model->object_vertices[k];
            // An object without a list keeps a null entry, which same_objects tells apart from an
            // empty list.
            if (!list) continue;
            ObjectVertices* copy = static_cast<ObjectVertices*>(mem_alloc(list_bytes(list)));
            std::memcpy(copy, list, list_bytes(list));
            taken->object_vertices[k] = copy;
        }
    }
    taken->vertex_object = copy_array(model->vertex_object, model->header.num_verts);
    return taken;
}

void free_objects(HistoryObjects* taken) {
    if (!taken) return;
    // Strings and lists go before the arrays that point to them. After an undo or redo these are
    // the tables the model gave up, and object_count was exchanged with them, so the loop still
    // fits.
    for (int32_t k = 0; k < taken->object_count; ++k) {
        if (taken->objects) mem_free(taken->objects[k].name);
        if (taken->object_vertices) mem_free(taken->object_vertices[k]);
    }
    mem_free(taken->objects);
    mem_free(taken->object_vertices);
    mem_free(taken->vertex_object);
    mem_free(taken);
}

uint64_t objects_bytes(const HistoryObjects* taken) {
    // A measure for the history's byte budget, not an exact heap size; the vertex table is counted
    // whether or not it is present.
    uint64_t bytes = sizeof(HistoryObjects) + uint64_t(taken->vertex_count) * sizeof(int32_t);
    for (int32_t k = 0; k < taken->object_count; ++k) {
        if (taken->objects) {
            bytes += sizeof(ModelObject);
            if (taken->objects[k].name) bytes += std::strlen(taken->objects[k].name) + 1;
        }
        if (taken->object_vertices) {
            bytes += sizeof(ObjectVertices*);
            if (taken->object_vertices[k]) bytes += list_bytes(taken->object_vertices[k]);
        }
    }
    return bytes;
}

// The pointer test comes first so that two null names are equal and a null name is never given to
// strcmp.
bool same_text(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

// Tells whether a Group or Ungroup changed the tables at all; record_objects drops the copy when
// it did not. The counts are compared first because the loops and memcmp below use the taken sizes
// on the model's arrays.
bool same_objects(const HistoryObjects* taken, const Model* model) {
    const int32_t count = taken->object_count;
    if (count != model->object_count || taken->current_object != model->current_object ||
        taken->vertex_count != model->header.num_verts)
        return false;
    for (int32_t k = 0; k < count; ++k) {
        const ModelObject* a = taken->objects ? &taken->objects[k] : nullptr;
        const ModelObject* b = model->objects ? &model->objects[k] : nullptr;
        if ((a == nullptr) != (b == nullptr)) return false;
        if (a && (a->parent != b->parent || !same_text(a->name, b->name))) return false;
        const ObjectVertices* la = taken->object_vertices ? taken->object_vertices[k] : nullptr;
        const ObjectVertices* lb = model->object_vertices ? model->object_vertices[k] : nullptr;
        if ((la == nullptr) != (lb == nullptr)) return false;
        // The counts must be known equal before memcmp, since the length comes from the first list
        // alone.
        if (la && (la->count != lb->count || std::memcmp(la, lb, list_bytes(la)) != 0)) return false;
    }
    if ((taken->vertex_object == nullptr) != (model->vertex_object == nullptr)) return false;
    return !taken->vertex_object ||
           std::memcmp(taken->vertex_object, model->vertex_object, size_t(taken->vertex_count) * sizeof(int32_t)) == 0;
}

// Swaps ownership of the tables instead of copying them, so the same step serves undo and redo in
// turn. The vertex count is not exchanged: step_fits has already required it to be equal on both
// sides.
void exchange_objects(HistoryObjects* taken, Model* model) {
    std::swap(taken->object_count, model->object_count);
    std::swap(taken->objects, model->objects);
    std::swap(taken->object_vertices, model->object_vertices);
    std::swap(taken->vertex_object, model->vertex_object);
    std::swap(taken->current_object, model->current_object);
    // The objects in scope follow the restored current object; the flags
    // go, as on any change of object.
    if (model->vertex_object && model->vertex_in_scope && model->vertex_flags)
        select_object(model, model->current_object);
    model->needs_transform = 1;
}

// ---------------------------------------------------------------------------
// Every skin with its coordinates (resample and reduce).

bool frames_copy_skin_vertices(const Model* model) {
    // Decides whether the frames need coordinates of their own in the snapshot. One vertex that
    // differs in one frame is enough for false; then take_skins stores s and t for the whole
    // model.
    if (!model->skin_vertices || !model->frames) return true;
    for (int32_t f = 0; f < model->header.num_frames; ++f) {
        const ModelVertex* frame = model->frames[f];
        if (!frame) continue;
        for (int32_t v = 0; v < model->header.num_verts; ++v)
            if (frame[v].s != model->skin_vertices[v].s || frame[v].t != model->skin_vertices[v].t) return false;
    }
    return true;
}

HistorySkins* take_skins(const Model* model) {
    const MdlHeader& header = model->header;
    HistorySkins* taken = mem_new_array<HistorySkins>(1);
    taken->skin_width = header.skin_width;
    taken->skin_height = header.skin_height;
    taken->skin_count = header.num_skins;
    if (header.num_skins > 0 && model->skins) {
        taken->skins = mem_new_array<Image*>(uint32_t(header.num_skins));
        // Deep copies, because resampling and reducing may free or replace the model's images
        // while the step is open.
        for (int32_t k = 0; k < header.num_skins; ++k) taken->skins[k] = copy_image(model->skins[k]);
    }
    taken->vertex_count = header.num_verts;
    taken->skin_vertices = copy_array(model->skin_vertices, header.num_verts);
    taken->frame_count = header.num_frames;
    // Skipped in the usual case where the frames repeat the shared list: exchange_skins can then
    // rebuild them from that list, and a model with many frames costs no extra memory.
    if (!frames_copy_skin_vertices(model) && header.num_frames > 0 && header.num_verts > 0) {
        const int64_t per_frame = int64_t(header.num_verts) * 2;
        taken->frame_coordinates = mem_new_array<int32_t>(uint32_t(per_frame * header.num_frames));
        for (int32_t f = 0; f < header.num_frames; ++f) {
            const ModelVertex* frame = model->frames[f];
            if (!frame) continue;
            // Two integers per vertex, frame after frame. With 100 vertices frame 3 starts at 200
            // * 3 = 600, and vertex 5 of it has s at 610 and t at 611. A missing frame leaves its
            // stretch unused, so the offsets of later frames hold.
            int32_t* out = taken->frame_coordinates + per_frame * f;
            for (int32_t v = 0; v < header.num_verts; ++v) {
                out[2 * v] = frame[v].s;
                out[2 * v + 1] = frame[v].t;
            }
        }
    }
    return taken;
}

void free_skins(HistorySkins* taken) {
    if (!taken) return;
    if (taken->skins)
        for (int32_t k = 0; k < taken->skin_count; ++k) mem_free(taken->skins[k]);
    mem_free(taken->skins);
    mem_free(taken->skin_vertices);
    mem_free(taken->frame_coordinates);
    mem_free(taken);
}

uint64_t skins_bytes(const HistorySkins* taken) {
    // Counts the same blocks that free_skins releases: the record, the pointer table, the shared
    // coordinates, the images and, if present, the frame coordinates.
    uint64_t bytes = sizeof(HistorySkins) + uint64_t(taken->skin_count) * sizeof(Image*) +
                     uint64_t(taken->vertex_count) * sizeof(SkinVertex);
    if (taken->skins)
        for (int32_t k = 0; k < taken->skin_count; ++k)
            if (taken->skins[k]) bytes += image_bytes(taken->skins[k]);
    if (taken->frame_coordinates) bytes += uint64_t(taken->frame_count) * taken->vertex_count * 2 * sizeof(int32_t);
    return bytes;
}

// What the model's side of the exchange holds, counted the same way.
uint64_t model_skins_bytes(const Model* model, const HistorySkins* taken) {
    uint64_t bytes = sizeof(HistorySkins) + uint64_t(model->header.num_skins) * sizeof(Image*) +
                     uint64_t(model->header.num_verts) * sizeof(SkinVertex);
    if (model->skins)
        for (int32_t k = 0; k < model->header.num_skins; ++k)
            if (model->skins[k]) bytes += image_bytes(model->skins[k]);
    // The exchange fills the step's coordinate block in place, so it stays the same size on both
    // sides and is counted from the taken sizes.
    if (taken->frame_coordinates) bytes += uint64_t(taken->frame_count) * taken->vertex_count * 2 * sizeof(int32_t);
    return bytes;
}

// The shown skin follows the current one: the translated copy is made
// again when it was the one shown, otherwise the stored skin is shown.
void refresh_shown_skin(Model* model) {
    // Both marks are set before the early return, so even a model without a usable current skin is
    // drawn anew.
    model->needs_transform = 1;
    model->skin_changed = 1;
    const int32_t k = model->current_skin;
    if (k < 0 || k >= model->header.num_skins || !model->skins || !model->skins[k]) return;
    if (model->translated_skin && model->shown_skin == model->translated_skin) translate_skin(model);
    else model->shown_skin = model->skins[k];
}

// Swaps sizes, image table and coordinates between step and model. The skin count is left alone,
// since step_fits insists that it matches; exchanging twice brings back the first state.
void exchange_skins(HistorySkins* taken, Model* model) {
    std::swap(taken->skin_width, model->header.skin_width);
    std::swap(taken->skin_height, model->header.skin_height);
    std::swap(taken->skins, model->skins);
    std::swap(taken->skin_vertices, model->skin_vertices);
    const int32_t verts = model->header.num_verts;
    for (int32_t f = 0; f < model->header.num_frames && model->frames; ++f) {
        ModelVertex* frame = model->frames[f];
        if (!frame) continue;
        if (taken->frame_coordinates) {
            // The same layout as in take_skins: verts * 2 integers for every frame, missing frames
            // included.
            int32_t* other = taken->frame_coordinates + int64_t(verts) * 2 * f;
            for (int32_t v = 0; v < verts; ++v) {
                std::swap(other[2 * v], frame[v].s);
                std::swap(other[2 * v + 1], frame[v].t);
            }
        } else if (model->skin_vertices) {
            // No separate coordinates were taken, so the frames agreed with the shared list at
            // that time. This runs after the swap above, so they receive s and t from the list
            // that has just come back.
            for (int32_t v = 0; v < verts; ++v) {
                frame[v].s = model->skin_vertices[v].s;
                frame[v].t = model->skin_vertices[v].t;
            }
        }
    }
    // Comes last because the model's image table is a different one now, and shown_skin may still
    // point to an image that the step has taken over.
    refresh_shown_skin(model);
}

// ---------------------------------------------------------------------------
// The arrangement: frames, skins, their groups and the modder's header fields.

GroupInterval* copy_intervals(const GroupInterval* from, int32_t count) { return copy_array(from, count); }

HistoryLayout* take_layout(const Model* model, bool with_frames, bool with_skins) {
    const MdlHeader& h = model->header;
    HistoryLayout* taken = mem_new_array<HistoryLayout>(1);
    taken->vertex_count = h.num_verts;
    taken->frame_count = h.num_frames;
    if (with_frames && model->frames) {
        // The table only: the vertex blocks stay the model's.
        taken->frames = copy_array(model->frames, h.num_frames);
        taken->frame_infos = copy_array(model->frame_infos, h.num_frames);
    }
    taken->frame_group_count = model->frame_group_count;
    taken->frame_groups = copy_array(model->frame_groups, model->frame_group_count);
    for (int32_t g = 0; g < taken->frame_group_count; ++g)
        taken->frame_groups[g].intervals = copy_intervals(model->frame_groups[g].intervals, model->frame_groups[g].frame_count);
    taken->skin_count = h.num_skins;
    if (with_skins && model->skins) {
        taken->skins = mem_new_array<Image*>(uint32_t(h.num_skins));
        for (int32_t k = 0; k < h.num_skins; ++k) taken->skins[k] = copy_image(model->skins[k]);
    }
    taken->skin_entry_count = model->skin_entry_count;
    taken->skin_entries = copy_array(model->skin_entries, model->skin_entry_count);
    for (int32_t e = 0; e < taken->skin_entry_count; ++e)
        taken->skin_entries[e].intervals =
            model->skin_entries[e].intervals
                ? copy_intervals(model->skin_entries[e].intervals, model->skin_entries[e].picture_count)
                : nullptr;
    taken->flags = h.flags;
    taken->sync_type = h.sync_type;
    std::memcpy(taken->eye_position, h.eye_position, sizeof taken->eye_position);
    taken->current_frame = model->current_frame;
    taken->current_skin = model->current_skin;
    return taken;
}

void free_layout(HistoryLayout* taken) {
    if (!taken) return;
    for (int32_t k = 0; k < taken->owned_count; ++k) mem_free(taken->owned[k]);
    mem_free(taken->owned);
    mem_free(taken->frames);
    mem_free(taken->frame_infos);
    for (int32_t g = 0; g < taken->frame_group_count; ++g) mem_free(taken->frame_groups[g].intervals);
    mem_free(taken->frame_groups);
    if (taken->skins)
        for (int32_t k = 0; k < taken->skin_count; ++k) mem_free(taken->skins[k]);
    mem_free(taken->skins);
    for (int32_t e = 0; e < taken->skin_entry_count; ++e) mem_free(taken->skin_entries[e].intervals);
    mem_free(taken->skin_entries);
    mem_free(taken);
}

uint64_t layout_bytes(const HistoryLayout* taken) {
    uint64_t bytes = sizeof(HistoryLayout) + uint64_t(taken->frame_group_count) * sizeof(FrameGroup) +
                     uint64_t(taken->skin_entry_count) * sizeof(SkinEntry);
    if (taken->frames)
        bytes += uint64_t(taken->frame_count) * (sizeof(ModelVertex*) + sizeof(FrameInfo)) +
                 uint64_t(taken->owned_count) * (sizeof(ModelVertex*) + uint64_t(taken->vertex_count) * sizeof(ModelVertex));
    for (int32_t g = 0; g < taken->frame_group_count; ++g)
        bytes += uint64_t(taken->frame_groups[g].frame_count) * sizeof(GroupInterval);
    if (taken->skins)
        for (int32_t k = 0; k < taken->skin_count; ++k)
            if (taken->skins[k]) bytes += image_bytes(taken->skins[k]) + sizeof(Image*);
    return bytes;
}

bool same_intervals(const GroupInterval* a, const GroupInterval* b, int32_t count) {
    if (!a || !b) return a == b;
    for (int32_t k = 0; k < count; ++k)
        if (a[k].bits != b[k].bits || a[k].seconds != b[k].seconds) return false;
    return true;
}

bool same_layout(const HistoryLayout* taken, const Model* model) {
    const MdlHeader& h = model->header;
    if (taken->frame_count != h.num_frames || taken->skin_count != h.num_skins || taken->flags != h.flags ||
        taken->sync_type != h.sync_type || std::memcmp(taken->eye_position, h.eye_position, sizeof h.eye_position) ||
        taken->frame_group_count != model->frame_group_count || taken->skin_entry_count != model->skin_entry_count)
        return false;
    for (int32_t g = 0; g < taken->frame_group_count; ++g) {
        const FrameGroup &a = taken->frame_groups[g], &b = model->frame_groups[g];
        if (a.first_frame != b.first_frame || a.frame_count != b.frame_count ||
            !same_intervals(a.intervals, b.intervals, a.frame_count))
            return false;
    }
    for (int32_t e = 0; e < taken->skin_entry_count; ++e) {
        const SkinEntry &a = taken->skin_entries[e], &b = model->skin_entries[e];
        if (a.first_picture != b.first_picture || a.picture_count != b.picture_count || a.is_group != b.is_group ||
            !same_intervals(a.intervals, b.intervals, a.picture_count))
            return false;
    }
    if (taken->frames) {
        if (std::memcmp(taken->frames, model->frames, size_t(h.num_frames) * sizeof(ModelVertex*))) return false;
        if (std::memcmp(taken->frame_infos, model->frame_infos, size_t(h.num_frames) * sizeof(FrameInfo))) return false;
    }
    if (taken->skins)
        for (int32_t k = 0; k < h.num_skins; ++k)
            if (taken->skins[k]->width != model->skins[k]->width || taken->skins[k]->height != model->skins[k]->height ||
                std::memcmp(taken->skins[k]->pixels, model->skins[k]->pixels,
                            size_t(model->skins[k]->width) * model->skins[k]->height))
                return false;
    return true;
}

// The blocks of table `a` (count_a) that table `b` (count_b) does not hold.
std::vector<ModelVertex*> frames_not_in(ModelVertex* const* a, int32_t count_a, ModelVertex* const* b, int32_t count_b) {
    std::vector<ModelVertex*> sorted(b, b + (b ? count_b : 0));
    std::sort(sorted.begin(), sorted.end());
    std::vector<ModelVertex*> missing;
    for (int32_t k = 0; a && k < count_a; ++k)
        if (!std::binary_search(sorted.begin(), sorted.end(), a[k])) missing.push_back(a[k]);
    return missing;
}

// The layout's side owns the blocks of its frame table the model does not hold.
void own_frames(HistoryLayout* taken, const Model* model) {
    if (!taken->frames) return;
    mem_free(taken->owned);
    const std::vector<ModelVertex*> owned =
        frames_not_in(taken->frames, taken->frame_count, model->frames, model->header.num_frames);
    taken->owned_count = int32_t(owned.size());
    taken->owned = copy_array(owned.data(), int64_t(owned.size()));
}

void exchange_layout(HistoryLayout* taken, Model* model) {
    MdlHeader& h = model->header;
    if (taken->frames) {
        std::swap(taken->frame_count, h.num_frames);
        std::swap(taken->frames, model->frames);
        std::swap(taken->frame_infos, model->frame_infos);
    }
    if (taken->skins) {
        std::swap(taken->skin_count, h.num_skins);
        std::swap(taken->skins, model->skins);
    }
    std::swap(taken->frame_group_count, model->frame_group_count);
    std::swap(taken->frame_groups, model->frame_groups);
    std::swap(taken->skin_entry_count, model->skin_entry_count);
    std::swap(taken->skin_entries, model->skin_entries);
    std::swap(taken->flags, h.flags);
    std::swap(taken->sync_type, h.sync_type);
    for (int a = 0; a < 3; ++a) std::swap(taken->eye_position[a], h.eye_position[a]);
    std::swap(taken->current_frame, model->current_frame);
    std::swap(taken->current_skin, model->current_skin);
    // The blocks this side owned are the model's again; it now owns those
    // the model lost.
    own_frames(taken, model);
    if (model->current_frame >= h.num_frames) model->current_frame = h.num_frames - 1;
    if (model->current_skin >= h.num_skins) model->current_skin = h.num_skins - 1;
    model->shown_vertices = model->frames[model->current_frame];
    build_animations(model);
    if (model->current_animation >= model->animation_count) model->current_animation = 0;
    select_skin(model, model->current_skin);
    refresh_shown_skin(model);
}

// ---------------------------------------------------------------------------
// Steps.

void free_step(HistoryStep* step) {
    if (!step) return;
    mem_free(step->vertices);
    for (int32_t i = 0; i < step->patch_count; ++i) mem_free(step->patches[i]);
    mem_free(step->patches);
    free_objects(step->objects);
    free_skins(step->skins);
    if (step->new_skin) mem_free(step->new_skin->image);
    mem_free(step->new_skin);
    free_layout(step->layout);
    mem_free(step);
}

void free_open(HistoryOpenStep* open) {
    if (!open) return;
    for (int32_t i = 0; i < open->frame_count; ++i) mem_free(open->frames[i].before);
    mem_free(open->frames);
    for (int32_t i = 0; i < open->skin_count; ++i) {
        const HistoryNotedSkin& noted = open->skins[i];
        for (int32_t t = 0; t < noted.tiles_across * noted.tiles_down; ++t) mem_free(noted.tiles[t]);
        mem_free(noted.tiles);
    }
    mem_free(open->skins);
    free_objects(open->objects);
    free_skins(open->skin_set);
    mem_free(open->skin_pointers);
    free_layout(open->layout);
    mem_free(open);
}

bool valid_skin(const Model* model, int32_t skin) {
    return skin >= 0 && skin < model->header.num_skins && model->skins && model->skins[skin];
}

// Whether the step can be exchanged with the model as it is now; `in_force`
// says which side the model is on.
bool step_fits(const HistoryStep* step, const Model* model, bool in_force) {
    const MdlHeader& header = model->header;
    for (int32_t i = 0; i < step->vertex_count; ++i) {
        const HistoryVertex& change = step->vertices[i];
        if (change.frame < 0 || change.frame >= header.num_frames || !model->frames || !model->frames[change.frame] ||
            change.vertex < 0 || change.vertex >= header.num_verts)
            return false;
    }
    for (int32_t i = 0; i < step->patch_count; ++i) {
        const HistoryPatch* patch = step->patches[i];
        if (!valid_skin(model, patch->skin)) return false;
        const Image* skin = model->skins[patch->skin];
        if (patch->x < 0 || patch->y < 0 || patch->x + patch->width > skin->width ||
            patch->y + patch->height > skin->height)
            return false;
    }
    if (step->objects && step->objects->vertex_count != header.num_verts) return false;
    if (step->skins) {
        const HistorySkins* taken = step->skins;
        if (taken->skin_count != header.num_skins || taken->vertex_count != header.num_verts) return false;
        if (taken->frame_coordinates && taken->frame_count != header.num_frames) return false;
    }
    if (step->layout) {
        const HistoryLayout* taken = step->layout;
        if (taken->vertex_count != header.num_verts) return false;
        if (!taken->frames && taken->frame_count != header.num_frames) return false;
        if (!taken->skins && taken->skin_count != header.num_skins) return false;
    }
    if (step->new_skin) {
        const HistoryNewSkin* added = step->new_skin;
        if (in_force) {
            if (header.num_skins != added->index + 1 || !valid_skin(model, added->index)) return false;
        } else {
            if (header.num_skins != added->index || !added->image || added->image->width != header.skin_width ||
                added->image->height != header.skin_height)
                return false;
        }
    }
    return true;
}

void exchange_patch(HistoryPatch* patch, Model* model) {
    Image* skin = model->skins[patch->skin];
    for (int32_t y = 0; y < patch->height; ++y) {
        // Rows in the skin lie skin->width apart, while those in the patch are packed at the
        // patch's own width.
        uint8_t* texels = skin->pixels + uint32_t(patch->y + y) * skin->width + uint32_t(patch->x);
        uint8_t* other = patch->bytes + uint32_t(y) * uint32_t(patch->width);
        // After the swap the patch holds the texels that were just replaced, which are what the
        // opposite direction needs.
        for (int32_t x = 0; x < patch->width; ++x) std::swap(texels[x], other[x]);
    }
}

// Undo and redo are the same exchange, taken in opposite orders.
void exchange_step(HistoryStep* step, Model* model, bool undo) {
    auto vertices = [&] {
        if (step->vertex_count == 0) return;
        for (int32_t i = 0; i < step->vertex_count; ++i) {
            HistoryVertex& change = step->vertices[i];
            std::swap(model->frames[change.frame][change.vertex], change.other);
        }
        model->needs_transform = 1;
    };
    auto patches = [&] {
        bool shown = false;
        for (int32_t i = 0; i < step->patch_count; ++i) {
            exchange_patch(step->patches[i], model);
            if (step->patches[i]->skin == model->current_skin) shown = true;
        }
        if (shown) refresh_shown_skin(model);
        if (step->patch_count) model->needs_transform = 1;
    };
    auto objects = [&] {
        if (step->objects) exchange_objects(step->objects, model);
    };
    auto new_skin = [&] {
        HistoryNewSkin* added = step->new_skin;
        if (!added) return;
        if (undo) {
            added->image = remove_last_skin(model);
            select_skin(model, added->skin_before);
        } else {
            add_skin(model, added->image);
            added->image = nullptr;
            select_skin(model, added->skin_after);
        }
    };
    auto skins = [&] {
        if (step->skins) exchange_skins(step->skins, model);
    };
    auto layout = [&] {
        if (step->layout) exchange_layout(step->layout, model);
    };
    if (undo) {
        vertices();
        patches();
        objects();
        new_skin();
        skins();
        layout();
    } else {
        layout();
        skins();
        new_skin();
        objects();
        patches();
        vertices();
    }
}

// Names the state the model is in: the serial of the last step in force, or base_serial when none
// is. Saved after step 5, an undo gives serial 4 and a redo gives 5 again, which matches the saved
// one.
uint32_t present_serial(const EditHistory* history) {
    return history->done_count > 0 ? history->steps[history->done_count - 1]->serial : history->base_serial;
}

// The model's unsaved-changes mark follows the saved point: back at the
// state on disk it is cleared (the caption loses its " *", closing asks
// nothing), anywhere else it is set. This is the one place the history
// touches the mark.
void follow_saved_point(const EditHistory* history, Model* model) {
    model->changed = present_serial(history) == history->saved_serial ? 0 : 1;
}

// Frees the steps from first to the end and takes their sizes off the total. With first at
// done_count it cuts the redo part, with 0 it empties the list; done_count is lowered so it never
// lies past the end.
void drop_steps_from(EditHistory* history, int32_t first) {
    for (int32_t i = first; i < history->step_count; ++i) {
        history->bytes -= history->steps[i]->bytes;
        free_step(history->steps[i]);
        history->steps[i] = nullptr;
    }
    history->step_count = first;
    if (history->done_count > first) history->done_count = first;
}

void drop_oldest(EditHistory* history) {
    HistoryStep* oldest = history->steps[0];
    // The state reached by undoing everything is now the one after the dropped step, so its serial
    // becomes the base. If that state was the saved one, it is still recognised.
    history->base_serial = oldest->serial;
    history->bytes -= oldest->bytes;
    free_step(oldest);
    std::memmove(history->steps, history->steps + 1, size_t(history->step_count - 1) * sizeof(HistoryStep*));
    --history->step_count;
    // Needs at least one step in force. push_step sees to that: it calls this with its new step
    // just added and all steps done.
    --history->done_count;
}

void push_step(EditHistory* history, HistoryStep* step) {
    // A new edit after an undo makes the undone steps unreachable. Their serials are not given out
    // again, so if the saved state was among them, no later state passes for it.
    drop_steps_from(history, history->done_count);
    if (history->step_count == history->step_capacity) {
        // Room for 16 steps at first, then doubled: 32, 64 and so on. The table holds pointers, so
        // growing it does not move the steps.
        const int32_t capacity = history->step_capacity ? history->step_capacity * 2 : 16;
        HistoryStep** grown = mem_new_array<HistoryStep*>(uint32_t(capacity));
        if (history->step_count > 0)
            std::memcpy(grown, history->steps, size_t(history->step_count) * sizeof(HistoryStep*));
        mem_free(history->steps);
        history->steps = grown;
        history->step_capacity = capacity;
    }
    step->serial = history->next_serial++;
    history->steps[history->step_count++] = step;
    history->done_count = history->step_count;
    history->bytes += step->bytes;
    // A limit of zero or less counts as one.
    const int32_t limit = history->step_limit > 0 ? history->step_limit : 1;
    // Runs after the new step is counted and stops at one step, so the newest edit can be undone
    // even when it exceeds the byte budget alone.
    while (history->step_count > 1 && (history->step_count > limit || history->bytes > history->byte_budget))
        drop_oldest(history);
}

// ---------------------------------------------------------------------------
// Turning the open step into a step.

void record_vertices(const HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    // With another vertex count the old and new indices no longer name the same vertices, so no
    // vertex change is recorded.
    if (open->frame_count == 0 || open->vertex_count != model->header.num_verts) return;
    std::vector<HistoryVertex> changes;
    for (int32_t i = 0; i < open->frame_count; ++i) {
        const HistoryNotedFrame& noted = open->frames[i];
        if (noted.frame >= model->header.num_frames || !model->frames[noted.frame]) continue;
        const ModelVertex* now = model->frames[noted.frame];
        for (int32_t v = 0; v < open->vertex_count; ++v)
            if (std::memcmp(&now[v], &noted.before[v], sizeof(ModelVertex)) != 0)
                changes.push_back({noted.frame, v, noted.before[v]});
    }
    // When nothing differs the count is 0 and copy_array gives null, which history_end takes as no
    // change of this kind.
    step->vertex_count = int32_t(changes.size());
    step->vertices = copy_array(changes.data(), int64_t(changes.size()));
    step->bytes += uint64_t(changes.size()) * sizeof(HistoryVertex);
}

// Each noted tile gives at most one patch: the smallest rectangle around
// its changed texels.
void record_patches(const HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    std::vector<HistoryPatch*> patches;
    for (int32_t i = 0; i < open->skin_count; ++i) {
        const HistoryNotedSkin& noted = open->skins[i];
        if (!valid_skin(model, noted.skin)) continue;
        const Image* skin = model->skins[noted.skin];
        // The tiles were cut from an image of another size, so their positions mean nothing in
        // this one.
        if (skin->width != noted.width || skin->height != noted.height) continue;
        for (int32_t ty = 0; ty < noted.tiles_down; ++ty)
            for (int32_t tx = 0; tx < noted.tiles_across; ++tx) {
                const uint8_t* before = noted.tiles[ty * noted.tiles_across + tx];
                if (!before) continue;
                const int32_t x0 = tx * history_tile_side, y0 = ty * history_tile_side;
                // The last tile of a row or column may be smaller. With a side of 64, say, and a
                // skin 100 wide, the second tile starts at 64 and is 100 - 64 = 36 wide.
                const int32_t w = std::min(history_tile_side, noted.width - x0);
                const int32_t h = std::min(history_tile_side, noted.height - y0);
                // An inverted rectangle that the first changed texel collapses to itself; x2 still
                // at -1 afterwards means the tile is unchanged.
                int32_t x1 = w, y1 = h, x2 = -1, y2 = -1;
                for (int32_t y = 0; y < h; ++y) {
                    const uint8_t* now = skin->pixels + uint32_t(y0 + y) * skin->width + uint32_t(x0);
                    for (int32_t x = 0; x < w; ++x)
                        if (now[x] != before[y * w + x]) {
                            x1 = std::min(x1, x);
                            x2 = std::max(x2, x);
                            y1 = std::min(y1, y);
                            y2 = std::max(y2, y);
                        }
                }
                if (x2 < 0) continue;
                // Both ends are included. Changed columns 3 to 5 in a tile starting at 64 give a
                // width of 5 - 3 + 1 = 3 and a patch at x = 67.
                const int32_t pw = x2 - x1 + 1, ph = y2 - y1 + 1;
                HistoryPatch* patch =
                    static_cast<HistoryPatch*>(mem_alloc(uint32_t(sizeof(HistoryPatch)) + uint32_t(pw * ph)));
                patch->skin = noted.skin;
                patch->x = x0 + x1;
                patch->y = y0 + y1;
                patch->width = pw;
                patch->height = ph;
                // Takes the texels from before the edit; the new ones are in the model and come
                // into the patch at the first undo. The source rows are w apart, the width of this
                // tile.
                for (int32_t y = 0; y < ph; ++y)
                    std::memcpy(patch->bytes + y * pw, before + (y1 + y) * w + x1, size_t(pw));
                patches.push_back(patch);
                step->bytes += sizeof(HistoryPatch) + sizeof(HistoryPatch*) + uint64_t(pw * ph);
            }
    }
    step->patch_count = int32_t(patches.size());
    step->patches = copy_array(patches.data(), int64_t(patches.size()));
}

void record_objects(HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    if (!open->objects || same_objects(open->objects, model)) return;
    // Moves the tables into the step instead of copying them; the pointer in the open step is
    // cleared so that free_open leaves them alone.
    step->objects = open->objects;
    open->objects = nullptr;
    step->bytes += objects_bytes(step->objects);
}

void record_new_skin(const HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    // Recorded only if exactly one skin was appended. Going from 2 skins to 3 makes index 2 the
    // new one; a cancelled edit leaves the count at 2 and records nothing.
    if (open->kind != edit_kind_new_skin || model->header.num_skins != open->skins_before + 1 ||
        !valid_skin(model, open->skins_before))
        return;
    HistoryNewSkin* added = mem_new_array<HistoryNewSkin>(1);
    added->index = open->skins_before;
    added->skin_before = open->current_skin_before;
    added->skin_after = model->current_skin;
    step->new_skin = added;
    // The image is counted although the model holds it now, because the step will own it after an
    // undo and its size is not counted again then.
    step->bytes += sizeof(HistoryNewSkin) + image_bytes(model->skins[added->index]);
}

void record_layout(HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    if (!open->layout || open->layout->vertex_count != model->header.num_verts || same_layout(open->layout, model))
        return;
    step->layout = open->layout;
    open->layout = nullptr;
    HistoryLayout* taken = step->layout;
    own_frames(taken, model);
    // Both sides' tables, and the blocks of the frames the edit took out
    // (held now) and put in (held once undone).
    const int32_t added = taken->frames ? int32_t(frames_not_in(model->frames, model->header.num_frames, taken->frames,
                                                                 taken->frame_count).size())
                                        : 0;
    step->bytes += 2 * layout_bytes(taken) - uint64_t(taken->owned_count) * uint64_t(taken->vertex_count) * sizeof(ModelVertex) +
                   uint64_t(added) * uint64_t(taken->vertex_count) * sizeof(ModelVertex);
}

// The frames deleted while the step was open: those the step took stay with
// it, the others (a frame added and deleted within the edit) go.
void settle_released_frames(const HistoryStep* step, Model* model) {
    const HistoryLayout* taken = step ? step->layout : nullptr;
    for (int32_t i = 0; i < model->released_frame_count; ++i) {
        bool kept = false;
        for (int32_t k = 0; taken && k < taken->owned_count && !kept; ++k) kept = taken->owned[k] == model->released_frames[i];
        if (!kept) mem_free(model->released_frames[i]);
    }
    mem_free(model->released_frames);
    model->released_frames = nullptr;
    model->released_frame_count = 0;
    model->keep_released_frames = 0;
}

void record_skins(HistoryOpenStep* open, const Model* model, HistoryStep* step) {
    HistorySkins* before = open->skin_set;
    if (!before || before->skin_count != model->header.num_skins || before->vertex_count != model->header.num_verts)
        return;
    // The edit counts as done when the skin size changed or a skin's image is another object than
    // before. Texels changed within the same image do not count here; those are the business of
    // the patches.
    bool replaced = before->skin_width != model->header.skin_width || before->skin_height != model->header.skin_height;
    for (int32_t k = 0; k < before->skin_count && !replaced; ++k)
        replaced = open->skin_pointers && model->skins[k] != open->skin_pointers[k];
    if (!replaced) return;
    step->skins = before;
    open->skin_set = nullptr;
    const uint64_t held = skins_bytes(before), other = model_skins_bytes(model, before);
    // The step holds the old skins now and the new ones after an undo. The larger side is charged,
    // so the total needs no correction at an exchange.
    step->bytes += held > other ? held : other;
}

} // namespace

// ---------------------------------------------------------------------------
EditHistory* history_new(int32_t step_limit, uint64_t byte_budget) {
    EditHistory* history = mem_new_array<EditHistory>(1);
    history->step_limit = step_limit;
    history->byte_budget = byte_budget;
    // Serial 0 is left to the base and saved serials, which start zeroed, so a new history is at
    // its saved point.
    history->next_serial = 1;
    return history;
}

void history_free(EditHistory* history) {
    if (!history) return;
    free_open(history->open);
    drop_steps_from(history, 0);
    mem_free(history->steps);
    mem_free(history);
}

void history_clear(EditHistory* history) {
    if (!history) return;
    free_open(history->open);
    history->open = nullptr;
    drop_steps_from(history, 0);
    // Makes the present state both the base and the saved one, under a serial no earlier state
    // had. The model's own changed mark is not touched here.
    history->base_serial = history->saved_serial = history->next_serial++;
}

void history_begin(EditHistory* history, Model* model, EditKind kind) {
    if (!history || !model) return;
    if (history->open) history_end(history, model);
    HistoryOpenStep* open = mem_new_array<HistoryOpenStep>(1);
    history->open = open;
    open->kind = kind;
    open->vertex_count = model->header.num_verts;
    open->skins_before = model->header.num_skins;
    open->current_skin_before = model->current_skin;
    switch (kind) {
    case edit_kind_vertex_drag:
        history_note_frame(history, model, model->current_frame);
        break;
    case edit_kind_group:
    case edit_kind_ungroup:
        open->objects = take_objects(model);
        break;
    case edit_kind_resample_skins:
    case edit_kind_reduce_skins:
        open->skin_set = take_skins(model);
        open->skin_pointers = copy_array(model->skins, model->header.num_skins);
        break;
    case edit_kind_frames:
        open->layout = take_layout(model, true, false);
        model->keep_released_frames = 1; // deleted frames' blocks are kept for the step
        break;
    case edit_kind_skins:
        open->layout = take_layout(model, false, true);
        break;
    case edit_kind_properties:
        open->layout = take_layout(model, false, false);
        break;
    default:
        break;
    }
}

// Has to be called before the frame is altered, as it copies what it finds. Calls for a frame
// already noted, out of range or without an open step do nothing.
void history_note_frame(EditHistory* history, const Model* model, int32_t frame) {
    if (!history || !history->open || !model) return;
    HistoryOpenStep* open = history->open;
    if (frame < 0 || frame >= model->header.num_frames || !model->frames || !model->frames[frame] ||
        open->vertex_count != model->header.num_verts || open->vertex_count <= 0)
        return;
    for (int32_t i = 0; i < open->frame_count; ++i)
        if (open->frames[i].frame == frame) return;
    append(&open->frames, &open->frame_count, HistoryNotedFrame{frame, copy_array(model->frames[frame], open->vertex_count)});
}

// Saves the tiles that the area touches, and must run before the texels are written. It may be
// called for every dab of a stroke: tiles already saved are passed over, so the copy stays the one
// from before the stroke.
void history_note_skin_rect(EditHistory* history, const Model* model, int32_t skin, Rect area) {
    if (!history || !history->open || !model || !valid_skin(model, skin)) return;
    HistoryOpenStep* open = history->open;
    const Image* image = model->skins[skin];
    const int32_t width = image->width, height = image->height;
    // The corners are inclusive, and the area may reach past the skin; an area wholly outside, or
    // an empty image, ends at the test below.
    const int32_t x1 = std::max(area.x1, 0), y1 = std::max(area.y1, 0);
    const int32_t x2 = std::min(area.x2, width - 1), y2 = std::min(area.y2, height - 1);
    if (x1 > x2 || y1 > y2) return;

    HistoryNotedSkin* noted = nullptr;
    for (int32_t i = 0; i < open->skin_count && !noted; ++i)
        if (open->skins[i].skin == skin) noted = &open->skins[i];
    if (!noted) {
        HistoryNotedSkin fresh{};
        fresh.skin = skin;
        fresh.width = width;
        fresh.height = height;
        // Rounded up so that a partial tile counts. With a side of 64, say, a width of 100 gives
        // (100 + 63) / 64 = 2 and a width of 64 gives 1.
        fresh.tiles_across = (width + history_tile_side - 1) / history_tile_side;
        fresh.tiles_down = (height + history_tile_side - 1) / history_tile_side;
        fresh.tiles = mem_new_array<uint8_t*>(uint32_t(fresh.tiles_across * fresh.tiles_down));
        append(&open->skins, &open->skin_count, fresh);
        // Taken after append, which has moved the array.
        noted = &open->skins[open->skin_count - 1];
    }
    // A skin that changed size within the step is left alone; history_end
    // drops it.
    if (noted->width != width || noted->height != height) return;

    for (int32_t ty = y1 / history_tile_side; ty <= y2 / history_tile_side; ++ty)
        for (int32_t tx = x1 / history_tile_side; tx <= x2 / history_tile_side; ++tx) {
            // A reference to the table's entry, so that the allocation below is stored in the
            // table.
            uint8_t*& tile = noted->tiles[ty * noted->tiles_across + tx];
            if (tile) continue;
            const int32_t x0 = tx * history_tile_side, y0 = ty * history_tile_side;
            const int32_t w = std::min(history_tile_side, width - x0);
            const int32_t h = std::min(history_tile_side, height - y0);
            tile = static_cast<uint8_t*>(mem_alloc(uint32_t(w * h)));
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(tile + y * w, image->pixels + uint32_t(y0 + y) * uint32_t(width) + uint32_t(x0), size_t(w));
        }
}

void history_note_skin(EditHistory* history, const Model* model, int32_t skin) {
    // A rectangle larger than needed; history_note_skin_rect cuts it to the image, so the size
    // need not be looked up here.
    history_note_skin_rect(history, model, skin, Rect{0, 0, 65535, 65535});
}

bool history_recording(const EditHistory* history, EditKind kind) {
    return history && history->open && history->open->kind == kind;
}

bool history_end(EditHistory* history, Model* model) {
    if (!history || !history->open) return false;
    HistoryOpenStep* open = history->open;
    history->open = nullptr;
    bool recorded = false;
    if (model) {
        HistoryStep* step = mem_new_array<HistoryStep>(1);
        step->kind = open->kind;
        step->bytes = sizeof(HistoryStep);
        record_vertices(open, model, step);
        record_patches(open, model, step);
        record_objects(open, model, step);
        record_new_skin(open, model, step);
        record_skins(open, model, step);
        record_layout(open, model, step);
        settle_released_frames(step, model);
        if (step->vertex_count || step->patch_count || step->objects || step->new_skin || step->skins ||
            step->layout) {
            push_step(history, step);
            follow_saved_point(history, model);
            recorded = true;
        } else {
            free_step(step);
        }
    }
    free_open(open);
    return recorded;
}

bool history_undo(EditHistory* history, Model* model) {
    if (!history || !model) return false;
    // An edit still in progress is closed first, and is then the step undone if it changed
    // anything.
    if (history->open) history_end(history, model);
    if (history->done_count == 0) return false;
    // Steps below done_count are in force. With 3 done, the one to undo is at index 2, and redo
    // would take index 3.
    HistoryStep* step = history->steps[history->done_count - 1];
    if (!step_fits(step, model, true)) {
        // The model was changed behind the history's back: no step can be
        // trusted any more, and the present state is not the saved one.
        drop_steps_from(history, 0);
        // A fresh serial differs from the saved one, so follow_saved_point marks the model as
        // changed.
        history->base_serial = history->next_serial++;
        follow_saved_point(history, model);
        return false;
    }
    exchange_step(step, model, true);
    // Counted down before the mark is set, as present_serial reads done_count.
    --history->done_count;
    follow_saved_point(history, model);
    return true;
}

bool history_redo(EditHistory* history, Model* model) {
    if (!history || !model) return false;
    // If the open edit did change something, recording it removes the undone steps, and the test
    // below then returns false.
    if (history->open) history_end(history, model);
    if (history->done_count >= history->step_count) return false;
    HistoryStep* step = history->steps[history->done_count];
    // The step is not in force now, so a new skin must be absent from the model and its image
    // present in the step. On a mismatch the whole history goes, as in history_undo.
    if (!step_fits(step, model, false)) {
        drop_steps_from(history, 0);
        history->base_serial = history->next_serial++;
        follow_saved_point(history, model);
        return false;
    }
    exchange_step(step, model, false);
    ++history->done_count;
    follow_saved_point(history, model);
    return true;
}

bool history_can_undo(const EditHistory* history) {
    return history && history->done_count > 0;
}

bool history_can_redo(const EditHistory* history) {
    // An open step rules redo out, since recording it may remove the undone steps.
    return history && !history->open && history->done_count < history->step_count;
}

void history_mark_saved(EditHistory* history) {
    // Keeps a serial and not a position, so the saved point survives the dropping of old steps and
    // is found again from either direction.
    if (history) history->saved_serial = present_serial(history);
}

bool history_at_saved(const EditHistory* history) {
    // Without a history there is nothing that could differ from the saved state, so the answer is
    // true.
    return !history || present_serial(history) == history->saved_serial;
}
