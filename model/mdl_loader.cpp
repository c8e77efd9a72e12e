// MDL loader: the file is read front to back exactly once. Every count in
// it is checked against the bytes that remain before anything is allocated
// for it, so a damaged or hostile file costs at most its own size in memory
// and fails with a text instead of reading past its end.
#include "model/mdl_loader.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/memory.h"
#include "core/numeric.h"
#include "model/display_names.h"
#include "model/normal_table.h"

const char mdl_error_open[] = "Unable to open file";
const char mdl_error_not_mdl[] = "Not a valid MDL file";
const char mdl_error_version[] = "Not a version 6 MDL file";
const char mdl_error_data[] = "Unacceptable data encountered in MDL file";

namespace {

// Sizes of the file's records.
constexpr uint32_t skin_vertex_bytes = 12;
constexpr uint32_t triangle_bytes = 16;
constexpr uint32_t packed_vertex_bytes = 4;
constexpr uint32_t frame_head_bytes = 2 * packed_vertex_bytes + frame_name_length; // bboxes + name
constexpr int32_t max_skin_side = 65535; // what an Image can hold
// No table of the model may exceed what one heap block request can say.
constexpr uint64_t max_table_bytes = 0x7FFFFFFF;

// ---------------------------------------------------------------------------
// The byte source: either a memory buffer or an open file. `size` bounds
// every read, because an archive entry reads on into whatever follows it.
struct MdlReader {
    const uint8_t* memory;
    FileHandle handle;
    uint32_t size;
    uint32_t position;
};

uint32_t remaining(const MdlReader* reader) { return reader->size - reader->position; }

bool take(MdlReader* reader, void* destination, uint32_t count) {
    if (count > remaining(reader)) return false;
    if (reader->memory != nullptr) {
        std::memcpy(destination, reader->memory + reader->position, count);
    } else if (vf_read(reader->handle, destination, count) != count) {
        return false;
    }
    reader->position += count;
    return true;
}

int32_t le32(const uint8_t* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

bool take_le32(MdlReader* reader, int32_t* value) {
    uint8_t bytes[4];
    if (!take(reader, bytes, 4)) return false;
    *value = le32(bytes);
    return true;
}

void decode_header(const uint8_t* bytes, MdlHeader* header) {
    std::memcpy(header->ident, bytes, 4);
    header->version = le32(bytes + 4);
    for (int a = 0; a < 3; ++a) {
        header->scale[a] = uint32_t(le32(bytes + 8 + 4 * a));
        header->scale_origin[a] = uint32_t(le32(bytes + 20 + 4 * a));
        header->eye_position[a] = uint32_t(le32(bytes + 36 + 4 * a));
    }
    header->bounding_radius = uint32_t(le32(bytes + 32));
    header->num_skins = le32(bytes + 48);
    header->skin_width = le32(bytes + 52);
    header->skin_height = le32(bytes + 56);
    header->num_verts = le32(bytes + 60);
    header->num_tris = le32(bytes + 64);
    header->num_frames = le32(bytes + 68);
    header->sync_type = le32(bytes + 72);
    header->flags = le32(bytes + 76);
    header->size = uint32_t(le32(bytes + 80));
}

// ---------------------------------------------------------------------------
// Counts against the file size: the smallest file these counts could fit
// in (every skin single, every frame single) must not exceed what is there.
// Each term is checked before the next is added, so nothing overflows.
bool header_fits(const MdlHeader& header, uint32_t file_size) {
    if (header.num_skins <= 0 || header.skin_width <= 0 || header.skin_height <= 0 ||
        header.num_verts <= 0 || header.num_tris <= 0 || header.num_frames <= 0) {
        return false;
    }
    if (header.skin_width > max_skin_side || header.skin_height > max_skin_side) return false;
    const uint64_t skin_bytes = 4 + uint64_t(header.skin_width) * uint64_t(header.skin_height);
    const uint64_t frame_bytes =
        4 + frame_head_bytes + uint64_t(header.num_verts) * packed_vertex_bytes;
    if (skin_bytes > file_size || frame_bytes > file_size) return false;
    if (uint64_t(header.num_skins) * sizeof(Image*) > max_table_bytes ||
        uint64_t(header.num_verts) * sizeof(ModelVertex) > max_table_bytes ||
        uint64_t(header.num_tris) * 3 * sizeof(Edge) > max_table_bytes ||
        uint64_t(header.num_frames) * sizeof(FrameInfo) > max_table_bytes) {
        return false;
    }

    uint64_t need = uint64_t(mdl_header_size);
    need += uint64_t(header.num_skins) * skin_bytes;
    if (need > file_size) return false;
    need += uint64_t(header.num_verts) * skin_vertex_bytes;
    if (need > file_size) return false;
    need += uint64_t(header.num_tris) * triangle_bytes;
    if (need > file_size) return false;
    need += uint64_t(header.num_frames) * frame_bytes;
    return need <= file_size;
}

// Replaces a table of `old_count` entries by one of `new_count` (zeroed
// beyond the old entries).
template <typename T>
T* grow_table(T* table, int32_t old_count, int32_t new_count) {
    T* grown = mem_new_array<T>(uint32_t(new_count));
    if (table != nullptr) std::memcpy(grown, table, sizeof(T) * uint32_t(old_count));
    mem_free(table);
    return grown;
}

// A table that groups in the file add entries to while it is read. Its
// capacity at least doubles each time it has to grow, so that a file of many
// small groups loads in time linear in its size rather than quadratic; the
// reader cuts it to its exact size afterwards. False when `needed` entries
// would exceed one heap block request.
template <typename T>
bool reserve_table(T** table, int32_t used, int32_t* capacity, int32_t needed) {
    if (needed <= *capacity) return true;
    const int64_t limit = int64_t(max_table_bytes / sizeof(T));
    if (needed > limit) return false;
    int64_t grown = 2 * int64_t(*capacity);
    if (grown < needed) grown = needed;
    if (grown > limit) grown = limit;
    *table = grow_table(*table, used, int32_t(grown));
    *capacity = int32_t(grown);
    return true;
}

// ---------------------------------------------------------------------------
// Skins. A skin group (type word not 0) holds a count, that many intervals
// and that many pictures: its pictures join the picture table one after
// another, and one skin entry records the group with its intervals.
bool read_skin_picture(Model* model, MdlReader* reader, int32_t index) {
    const MdlHeader& header = model->header;
    Image* skin = image_alloc(header.skin_width, header.skin_height);
    model->skins[index] = skin;
    if (skin == nullptr) return false;
    return take(reader, skin->pixels, uint32_t(header.skin_width) * uint32_t(header.skin_height));
}

bool take_intervals(MdlReader* reader, GroupInterval* intervals, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        int32_t bits;
        if (!take_le32(reader, &bits)) return false;
        intervals[k] = group_interval_from_bits(uint32_t(bits));
    }
    return true;
}

bool read_skins(Model* model, MdlReader* reader) {
    MdlHeader& header = model->header;
    const uint64_t picture_bytes = uint64_t(header.skin_width) * uint64_t(header.skin_height);
    const int32_t entries = header.num_skins;
    model->skins = mem_new_array<Image*>(uint32_t(entries));
    model->skin_entries = mem_new_array<SkinEntry>(uint32_t(entries));
    int32_t capacity = entries;
    int32_t index = 0;
    // The header's num_skins counts entries in the file; a group adds pictures.
    for (int32_t e = 0; e < entries; ++e) {
        int32_t type;
        if (!take_le32(reader, &type)) return false;
        SkinEntry& entry = model->skin_entries[e];
        entry.first_picture = index;
        if (type == 0) {
            entry.picture_count = 1;
            model->skin_entry_count = e + 1;
            if (!read_skin_picture(model, reader, index++)) return false;
            continue;
        }
        int32_t count;
        if (!take_le32(reader, &count) || count <= 0) return false;
        if (uint64_t(count) * (4 + picture_bytes) > remaining(reader)) return false;
        entry.is_group = 1;
        entry.intervals = mem_new_array<GroupInterval>(uint32_t(count));
        model->skin_entry_count = e + 1;
        if (!take_intervals(reader, entry.intervals, count)) return false;
        if (count > 1) {
            if (!reserve_table(&model->skins, header.num_skins, &capacity, header.num_skins + count - 1)) {
                return false;
            }
            header.num_skins += count - 1;
        }
        entry.picture_count = count;
        for (int32_t k = 0; k < count; ++k) {
            if (!read_skin_picture(model, reader, index++)) return false;
        }
    }
    if (capacity != header.num_skins) {
        model->skins = grow_table(model->skins, header.num_skins, header.num_skins);
    }
    return true;
}

bool read_skin_vertices_and_triangles(Model* model, MdlReader* reader) {
    const MdlHeader& header = model->header;
    const uint32_t nv = uint32_t(header.num_verts);
    const uint32_t nt = uint32_t(header.num_tris);
    std::vector<uint8_t> bytes(size_t(nv) * skin_vertex_bytes);
    if (!take(reader, bytes.data(), uint32_t(bytes.size()))) return false;
    model->skin_vertices = mem_new_array<SkinVertex>(nv);
    for (uint32_t i = 0; i < nv; ++i) {
        const uint8_t* p = bytes.data() + i * skin_vertex_bytes;
        model->skin_vertices[i] = SkinVertex{le32(p), le32(p + 4), le32(p + 8)};
    }
    bytes.resize(size_t(nt) * triangle_bytes);
    if (!take(reader, bytes.data(), uint32_t(bytes.size()))) return false;
    model->triangles = mem_new_array<Triangle>(nt);
    for (uint32_t i = 0; i < nt; ++i) {
        const uint8_t* p = bytes.data() + i * triangle_bytes;
        model->triangles[i] = Triangle{le32(p), {le32(p + 4), le32(p + 8), le32(p + 12)}};
    }
    return true;
}

// ---------------------------------------------------------------------------
// Frames. Packed coordinates become b × S + O in 16.16 (32-bit arithmetic,
// wrapping as the integer unit would for absurd scales).
struct Unpacking {
    fixed16 scale[3];
    fixed16 origin[3];
};

fixed16 unpack(const Unpacking& unpacking, int axis, uint8_t byte) {
    return int32_t(uint32_t(byte) * uint32_t(unpacking.scale[axis]) +
                   uint32_t(unpacking.origin[axis]));
}

// One single frame without its type word, into frame index f. `scratch`
// holds frame_head_bytes + num_verts × 4 bytes.
bool read_single_frame(Model* model, MdlReader* reader, const Unpacking& unpacking, int32_t f,
                       uint8_t* scratch) {
    const int32_t nv = model->header.num_verts;
    if (!take(reader, scratch, frame_head_bytes + uint32_t(nv) * packed_vertex_bytes)) return false;

    FrameInfo& info = model->frame_infos[f];
    for (int a = 0; a < 3; ++a) {
        info.bbox_min[a] = unpack(unpacking, a, scratch[a]);
        info.bbox_max[a] = unpack(unpacking, a, scratch[4 + a]);
    }
    std::memcpy(info.name, scratch + 8, frame_name_length);

    ModelVertex* vertices = mem_new_array<ModelVertex>(uint32_t(nv));
    model->frames[f] = vertices;
    const uint8_t* packed = scratch + frame_head_bytes;
    for (int32_t i = 0; i < nv; ++i, packed += packed_vertex_bytes) {
        const uint8_t normal_index = packed[3];
        if (normal_index >= normal_count) return false;
        ModelVertex& v = vertices[i];
        v.x = unpack(unpacking, 0, packed[0]);
        v.y = unpack(unpacking, 1, packed[1]);
        v.z = unpack(unpacking, 2, packed[2]);
        v.nx = normal_table[normal_index][0];
        v.ny = normal_table[normal_index][1];
        v.nz = normal_table[normal_index][2];
        const SkinVertex& sv = model->skin_vertices[i];
        v.s = sv.s;
        v.t = sv.t;
        v.on_seam = sv.on_seam;
    }
    return true;
}

// The entries the frame tables and the group list have room for.
struct FrameCapacity {
    int32_t frames;
    int32_t frame_infos;
    int32_t groups;
};

// A frame group becomes a FrameGroup record (its intervals kept) over count
// consecutive single frames; the header's num_frames grows by count - 1 so
// that it always counts single frames. The group's own bounding box is made
// afresh from its frames when the model is written.
bool read_frame_group(Model* model, MdlReader* reader, const Unpacking& unpacking,
                      FrameCapacity* capacity, int32_t* next_frame, uint8_t* scratch) {
    MdlHeader& header = model->header;
    const uint64_t single_bytes = frame_head_bytes + uint64_t(header.num_verts) * packed_vertex_bytes;
    int32_t count;
    if (!take_le32(reader, &count) || count <= 0) return false;
    if (2 * packed_vertex_bytes + uint64_t(count) * (4 + single_bytes) > remaining(reader)) {
        return false;
    }
    uint8_t group_bounds[2 * packed_vertex_bytes];
    if (!take(reader, group_bounds, sizeof group_bounds)) return false;

    if (count > 1) {
        const int32_t grown = header.num_frames + count - 1;
        if (uint64_t(grown) * sizeof(FrameInfo) > max_table_bytes) return false;
        if (!reserve_table(&model->frames, header.num_frames, &capacity->frames, grown) ||
            !reserve_table(&model->frame_infos, header.num_frames, &capacity->frame_infos, grown)) {
            return false;
        }
        header.num_frames = grown;
    }

    if (!reserve_table(&model->frame_groups, model->frame_group_count, &capacity->groups,
                       model->frame_group_count + 1)) {
        return false;
    }
    FrameGroup& group = model->frame_groups[model->frame_group_count++];
    group.first_frame = *next_frame;
    group.frame_count = count;
    group.intervals = mem_new_array<GroupInterval>(uint32_t(count));
    if (!take_intervals(reader, group.intervals, count)) return false;
    for (int32_t k = 0; k < count; ++k) {
        if (!read_single_frame(model, reader, unpacking, (*next_frame)++, scratch)) return false;
    }
    return true;
}

bool read_frames(Model* model, MdlReader* reader) {
    MdlHeader& header = model->header;
    Unpacking unpacking;
    for (int a = 0; a < 3; ++a) {
        unpacking.scale[a] = fixed_from_single(header.scale[a]);
        unpacking.origin[a] = fixed_from_single(header.scale_origin[a]);
    }
    model->frames = mem_new_array<ModelVertex*>(uint32_t(header.num_frames));
    model->frame_infos = mem_new_array<FrameInfo>(uint32_t(header.num_frames));

    FrameCapacity capacity{header.num_frames, header.num_frames, 0};
    std::vector<uint8_t> scratch(frame_head_bytes + size_t(header.num_verts) * packed_vertex_bytes);
    int32_t next_frame = 0;
    for (int32_t entry = 0, entries = header.num_frames; entry < entries; ++entry) {
        int32_t type;
        if (!take_le32(reader, &type)) return false;
        if (type == 0) {
            if (!read_single_frame(model, reader, unpacking, next_frame++, scratch.data())) {
                return false;
            }
        } else if (!read_frame_group(model, reader, unpacking, &capacity, &next_frame, scratch.data())) {
            return false;
        }
    }
    // The frame tables and the group list are cut to their exact sizes.
    if (capacity.groups != model->frame_group_count) {
        model->frame_groups = grow_table(model->frame_groups, model->frame_group_count, model->frame_group_count);
    }
    if (capacity.frames != header.num_frames) {
        model->frames = grow_table(model->frames, header.num_frames, header.num_frames);
    }
    if (capacity.frame_infos != header.num_frames) {
        model->frame_infos = grow_table(model->frame_infos, header.num_frames, header.num_frames);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The state a freshly loaded model starts in.
void set_initial_state(Model* model) {
    const uint32_t nv = uint32_t(model->header.num_verts);
    const uint32_t nt = uint32_t(model->header.num_tris);
    model->blend_vertices = mem_new_array<ModelVertex>(nv);
    model->vertex_flags = mem_new_array<uint8_t>(nv);
    model->vertex_in_scope = mem_new_array<uint8_t>(nv);
    model->model_triangle_order = mem_new_array<TriangleOrderEntry>(nt);
    for (uint32_t i = 0; i < nt; ++i) model->model_triangle_order[i] = {int32_t(i), 0};

    model->current_skin = 0;
    model->shown_skin = model->skins[0];
    model->current_frame = 0;
    model->shown_vertices = model->frames[0];
    model->current_animation = 0;
    model->playing = 0;
    model->spinning = 0;
    model->frame_duration = model_frame_duration;
    model->roll = 0;
    model->pitch = model_initial_pitch;
    model->yaw = model_initial_yaw;
    model->top_colour = model_initial_top_colour;
    model->bottom_colour = model_initial_bottom_colour;
    model->current_object = 0;
    model->hovered_vertex = -1;
    model->needs_transform = 1;
    model->skin_changed = 1;
    model->translated_skin = nullptr;
}

// The whole load after the model record exists; null on success.
const char* read_model(Model* model, MdlReader* reader) {
    uint8_t bytes[mdl_header_size];
    const uint32_t header_bytes = reader->size < uint32_t(mdl_header_size) ? reader->size
                                                                           : uint32_t(mdl_header_size);
    if (!take(reader, bytes, header_bytes)) return mdl_error_data;
    if (header_bytes < 4 || std::memcmp(bytes, "IDPO", 4) != 0) return mdl_error_not_mdl;
    if (header_bytes < 8) return mdl_error_data;
    if (le32(bytes + 4) != mdl_version) return mdl_error_version;
    if (header_bytes < uint32_t(mdl_header_size)) return mdl_error_data;
    decode_header(bytes, &model->header);
    if (!header_fits(model->header, reader->size)) return mdl_error_data;

    if (!read_skins(model, reader)) return mdl_error_data;
    if (!read_skin_vertices_and_triangles(model, reader)) return mdl_error_data;
    if (!read_frames(model, reader)) return mdl_error_data;
    // Whatever follows the last frame is not ours to interpret.
    return nullptr;
}

const char* derive_structures(Model* model) {
    set_initial_state(model);
    if (!build_vertex_triangles(model)) return mdl_error_data;
    build_animations(model);
    build_objects(model);
    build_edges(model);
    return nullptr;
}

Model* load_from_reader(const char* name, MdlReader* reader, const char** failure) {
    Model* model = static_cast<Model*>(mem_alloc_zeroed(sizeof(Model)));
    model->file_name = mem_strdup(name);
    model_display_name(model);
    const char* error = read_model(model, reader);
    if (reader->memory == nullptr) vf_close(reader->handle);
    if (error == nullptr) error = derive_structures(model);
    if (error != nullptr) {
        destroy_model(model);
        *failure = error;
        return nullptr;
    }
    return model;
}

// ---------------------------------------------------------------------------
// Frame names. g continues the animation begun by f when, scanning the
// 16 bytes, g reaches a NUL or a digit before the two names differ; two
// names equal in all 16 bytes without a NUL or digit do not match.
bool frame_name_continues(const char* f, const char* g) {
    for (int i = 0; i < frame_name_length; ++i) {
        if (g[i] == '\0' || (g[i] >= '0' && g[i] <= '9')) return true;
        if (f[i] != g[i]) return false;
    }
    return false;
}

void animation_name_of(const char* frame_name, char* name) {
    std::memset(name, 0, frame_name_length);
    int length = 0;
    while (length < frame_name_length && frame_name[length] != '\0' &&
           !(frame_name[length] >= '0' && frame_name[length] <= '9')) {
        name[length] = frame_name[length];
        ++length;
    }
    if (length > 0 && name[length - 1] == '_') name[length - 1] = '\0';
}

} // namespace

// ---------------------------------------------------------------------------
// open_mdl_file: the name as given, with ".mdl" when it has no dot at all,
// and under progs\. The composed names fit a 256-byte buffer, so the
// second and third tries need a name of at most 245 characters.
bool open_mdl_file(const char* name, FileHandle* handle) {
    if (vf_open(name, handle)) return true;
    const size_t length = std::strlen(name);
    if (length > 245) return false;

    char composed[256] = "progs\\";
    char* with_ext = composed + 6;
    std::memcpy(with_ext, name, length + 1);
    if (std::strchr(name, '.') == nullptr) {
        std::memcpy(with_ext + length, ".mdl", 5);
        if (vf_open(with_ext, handle)) return true;
    }
    return vf_open(composed, handle);
}

Model* load_mdl(const char* name, const char** failure) {
    FileHandle handle;
    if (!open_mdl_file(name, &handle)) {
        *failure = mdl_error_open;
        return nullptr;
    }
    MdlReader reader{nullptr, handle, vf_size(handle), 0};
    return load_from_reader(name, &reader, failure);
}

Model* load_mdl_from_memory(const char* name, const uint8_t* data, uint32_t size,
                            const char** failure) {
    static const uint8_t empty = 0;
    MdlReader reader{data != nullptr ? data : &empty, 0, data != nullptr ? size : 0, 0};
    return load_from_reader(name, &reader, failure);
}

// ---------------------------------------------------------------------------
// build_vertex_triangles: each vertex lists the triangles that use it, in
// triangle order, once per corner. Indices are checked (as unsigned) first,
// so no list is made for a model that is then rejected.
bool build_vertex_triangles(Model* model) {
    const int32_t nv = model->header.num_verts;
    const int32_t nt = model->header.num_tris;
    std::vector<int32_t> counts(size_t(nv), 0);
    for (int32_t t = 0; t < nt; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            const int32_t vertex = model->triangles[t].vertices[corner];
            if (uint32_t(vertex) >= uint32_t(nv)) return false;
            ++counts[size_t(vertex)];
        }
    }
    model->vertex_triangles = mem_new_array<VertexTriangles*>(uint32_t(nv));
    for (int32_t v = 0; v < nv; ++v) {
        VertexTriangles* list = static_cast<VertexTriangles*>(
            mem_alloc(uint32_t(sizeof(int32_t)) * uint32_t(1 + counts[size_t(v)])));
        list->count = 0;
        model->vertex_triangles[v] = list;
    }
    for (int32_t t = 0; t < nt; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            VertexTriangles* list = model->vertex_triangles[model->triangles[t].vertices[corner]];
            list->triangles[list->count++] = t;
        }
    }
    return true;
}

// build_animations: one animation for each frame group (empty name, the
// group's intervals), then the runs of frames by name. Together the runs
// cover every frame once, in order. A list already there is replaced, so
// whoever changes the frame groups or the frame names runs it again; the
// current animation stays when it still exists.
void build_animations(Model* model) {
    if (model->animations != nullptr) {
        for (int32_t i = 0; i < model->animation_count; ++i) mem_free(model->animations[i].intervals);
    }
    mem_free(model->animations);
    model->animations = nullptr;
    model->animation_count = 0;

    const int32_t nf = model->header.num_frames;
    std::vector<Animation> list;
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        const FrameGroup& group = model->frame_groups[g];
        Animation animation{};
        animation.first_frame = group.first_frame;
        animation.frame_count = group.frame_count;
        animation.intervals = mem_new_array<fixed16>(uint32_t(group.frame_count));
        for (int32_t k = 0; k < group.frame_count; ++k) animation.intervals[k] = group.intervals[k].seconds;
        list.push_back(animation);
    }
    for (int32_t f = 0; f < nf;) {
        const char* first = model->frame_infos[f].name;
        int32_t g = f + 1;
        while (g < nf && frame_name_continues(first, model->frame_infos[g].name)) ++g;
        Animation animation{};
        animation.first_frame = f;
        animation.frame_count = g - f;
        animation_name_of(first, animation.name);
        animation.intervals = nullptr;
        list.push_back(animation);
        f = g;
    }
    model->animations = mem_new_array<Animation>(uint32_t(list.size()));
    if (!list.empty()) std::memcpy(model->animations, list.data(), sizeof(Animation) * list.size());
    model->animation_count = int32_t(list.size());
    if (model->current_animation >= model->animation_count) model->current_animation = 0;
}

// build_objects: the connected components of the mesh (a vertex no
// triangle uses stands alone), numbered from 1 in the order of their lowest
// vertex. Each becomes a top-level object named "Object<k>".
void build_objects(Model* model) {
    const int32_t nv = model->header.num_verts;
    model->vertex_object = mem_new_array<int32_t>(uint32_t(nv));
    int32_t* owner = model->vertex_object;

    int32_t components = 0;
    std::vector<int32_t> pending;
    for (int32_t start = 0; start < nv; ++start) {
        if (owner[start] != 0) continue;
        const int32_t number = ++components;
        owner[start] = number;
        pending.push_back(start);
        while (!pending.empty()) {
            const int32_t v = pending.back();
            pending.pop_back();
            const VertexTriangles* around = model->vertex_triangles[v];
            for (int32_t k = 0; k < around->count; ++k) {
                const Triangle& triangle = model->triangles[around->triangles[k]];
                for (int c = 0; c < 3; ++c) {
                    const int32_t corner = triangle.vertices[c];
                    if (owner[corner] == 0) {
                        owner[corner] = number;
                        pending.push_back(corner);
                    }
                }
            }
        }
    }

    std::vector<int32_t> sizes(size_t(components) + 1, 0);
    for (int32_t v = 0; v < nv; ++v) ++sizes[size_t(owner[v])];

    model->objects = mem_new_array<ModelObject>(uint32_t(components));
    model->object_vertices = mem_new_array<ObjectVertices*>(uint32_t(components));
    model->object_count = components;
    for (int32_t k = 1; k <= components; ++k) {
        model->objects[k - 1] = ModelObject{model_object_name(k), 0};

        ObjectVertices* list = static_cast<ObjectVertices*>(
            mem_alloc(uint32_t(sizeof(int32_t)) * uint32_t(1 + sizes[size_t(k)])));
        list->count = 0;
        model->object_vertices[k - 1] = list;
    }
    for (int32_t v = 0; v < nv; ++v) {
        ObjectVertices* list = model->object_vertices[owner[v] - 1];
        list->vertices[list->count++] = v;
    }
}

// build_edges: every distinct undirected edge, in the order the triangles
// first use it (corner 1-2, 2-3, 3-1).
void build_edges(Model* model) {
    const int32_t nt = model->header.num_tris;
    std::vector<Edge> edges;
    std::unordered_set<uint64_t> seen;
    edges.reserve(size_t(nt) * 3 / 2 + 3);
    seen.reserve(size_t(nt) * 3 / 2 + 3);
    for (int32_t t = 0; t < nt; ++t) {
        const Triangle& triangle = model->triangles[t];
        const int32_t c[3] = {triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]};
        const int32_t pairs[3][2] = {{c[0], c[1]}, {c[1], c[2]}, {c[2], c[0]}};
        for (const auto& pair : pairs) {
            const uint32_t low = uint32_t(pair[0] < pair[1] ? pair[0] : pair[1]);
            const uint32_t high = uint32_t(pair[0] < pair[1] ? pair[1] : pair[0]);
            if (seen.insert(uint64_t(low) << 32 | high).second) {
                edges.push_back(Edge{pair[0], pair[1]});
            }
        }
    }
    model->edge_count = int32_t(edges.size());
    model->edges = mem_new_array<Edge>(uint32_t(edges.size()));
    if (!edges.empty()) std::memcpy(model->edges, edges.data(), sizeof(Edge) * edges.size());
}
