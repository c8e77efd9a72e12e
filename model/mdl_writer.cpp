// MDL writer. Frame groups and skin groups go back as the groups they were,
// with their intervals as read; everything else is written as single
// entries. The model keeps its 16.16 positions; packing them into bytes
// needs one origin and step per axis, chosen so that the extremes of all
// frames fit in 0..255. The whole file is composed in memory and then
// handed to the safe-write path, so a failure never leaves a half file in
// place of the old one.
#include "model/mdl_writer.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "files/file_access.h"
#include "model/normal_table.h"

namespace {

// isqrt64's Newton start only covers sums up to this value.
constexpr uint64_t isqrt64_limit = 71776114799804414ull;
constexpr uint64_t max_file_bytes = 0x7FFFFFFF;

struct Packing {
    fixed16 origin[3];
    int64_t step[3]; // 16.16, at least 1
};

struct ByteWriter {
    uint8_t* at;
};

void put_bytes(ByteWriter* out, const void* data, uint32_t count) {
    std::memcpy(out->at, data, count);
    out->at += count;
}

void put32(ByteWriter* out, uint32_t value) {
    out->at[0] = uint8_t(value);
    out->at[1] = uint8_t(value >> 8);
    out->at[2] = uint8_t(value >> 16);
    out->at[3] = uint8_t(value >> 24);
    out->at += 4;
}

uint64_t magnitude(int64_t value) { return value < 0 ? uint64_t(-value) : uint64_t(value); }

// The integer square root for sums beyond isqrt64's range (coordinates
// beyond ±2360 units): floor(sqrt(n)), exact.
uint64_t wide_isqrt(uint64_t n) {
    uint64_t x = uint64_t(std::sqrt(double(n)));
    while (x > 0 && x * x > n) --x;
    while ((x + 1) * (x + 1) <= n) ++x;
    return x;
}

// An unsigned 16.16 value as IEEE single bits, truncated toward zero; the
// same as single_from_fixed where that applies.
uint32_t single_from_unsigned_fixed(uint64_t value) {
    if (value <= 0x7FFFFFFFull) return single_from_fixed(fixed16(value));
    // 32 significant bits: keep the top 24, exactly representable.
    const uint64_t kept = value & ~uint64_t(0xFF);
    return single_bits_of(float(double(kept) / 65536.0));
}

// The frame groups lie in frame order inside the frame table without
// overlapping, and the skin entries cover the pictures one after another;
// a model whose records say otherwise cannot be written as entries.
bool groups_are_sound(const Model* model) {
    const MdlHeader& h = model->header;
    if (model->frame_group_count < 0 || (model->frame_group_count > 0 && !model->frame_groups)) return false;
    int64_t next_free = 0;
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        const FrameGroup& group = model->frame_groups[g];
        if (group.frame_count <= 0 || !group.intervals || group.first_frame < next_free ||
            int64_t(group.first_frame) + group.frame_count > h.num_frames)
            return false;
        next_free = int64_t(group.first_frame) + group.frame_count;
    }
    if (model->skin_entry_count == 0) return true; // every picture a single skin
    if (model->skin_entry_count < 0 || !model->skin_entries) return false;
    int64_t next_picture = 0;
    for (int32_t e = 0; e < model->skin_entry_count; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        if (entry.first_picture != next_picture || entry.picture_count <= 0) return false;
        if (!entry.is_group && (entry.picture_count != 1 || entry.intervals)) return false;
        if (entry.is_group && !entry.intervals) return false;
        next_picture += entry.picture_count;
    }
    return next_picture == h.num_skins;
}

bool model_can_be_written(const Model* model) {
    const MdlHeader& h = model->header;
    if (h.num_skins <= 0 || h.skin_width <= 0 || h.skin_height <= 0 || h.num_verts <= 0 ||
        h.num_tris <= 0 || h.num_frames <= 0) {
        return false;
    }
    if (model->skins == nullptr || model->skin_vertices == nullptr || model->triangles == nullptr ||
        model->frames == nullptr || model->frame_infos == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < h.num_skins; ++i) {
        if (model->skins[i] == nullptr) return false;
    }
    for (int32_t f = 0; f < h.num_frames; ++f) {
        if (model->frames[f] == nullptr) return false;
    }
    return groups_are_sound(model);
}

// The entries the file counts: a group is one.
int32_t file_skin_count(const Model* model) {
    return model->skin_entry_count > 0 ? model->skin_entry_count : model->header.num_skins;
}

int32_t file_frame_count(const Model* model) {
    int32_t count = model->header.num_frames;
    for (int32_t g = 0; g < model->frame_group_count; ++g) count -= model->frame_groups[g].frame_count - 1;
    return count;
}

// Every picture and frame as a single entry, plus what each group adds: its
// count and intervals (and, for a frame group, its bounding box) and less
// the type words of all but its first member.
uint64_t file_bytes(const Model* model) {
    const MdlHeader& h = model->header;
    const uint64_t picture = uint64_t(h.skin_width) * uint64_t(h.skin_height);
    const uint64_t frame = 8 + frame_name_length + 4 * uint64_t(h.num_verts);
    uint64_t total = uint64_t(mdl_header_size) + uint64_t(h.num_skins) * picture + 12 * uint64_t(h.num_verts) +
                     16 * uint64_t(h.num_tris) + uint64_t(h.num_frames) * frame;
    total += 4 * uint64_t(file_skin_count(model)) + 4 * uint64_t(file_frame_count(model));
    for (int32_t e = 0; e < model->skin_entry_count; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        if (entry.is_group) total += 4 + 4 * uint64_t(entry.picture_count);
    }
    for (int32_t g = 0; g < model->frame_group_count; ++g)
        total += 4 + 8 + 4 * uint64_t(model->frame_groups[g].frame_count);
    return total;
}

// Bounds of every frame (kept in frame_infos), their overall extremes, and
// from those the packing and the header's three recomputed fields.
Packing refresh_bounds(Model* model) {
    MdlHeader& header = model->header;
    fixed16 overall_min[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    fixed16 overall_max[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (int32_t f = 0; f < header.num_frames; ++f) {
        FrameInfo& info = model->frame_infos[f];
        for (int a = 0; a < 3; ++a) {
            info.bbox_min[a] = INT32_MAX;
            info.bbox_max[a] = INT32_MIN;
        }
        const ModelVertex* v = model->frames[f];
        for (int32_t i = 0; i < header.num_verts; ++i) {
            const fixed16 position[3] = {v[i].x, v[i].y, v[i].z};
            for (int a = 0; a < 3; ++a) {
                if (position[a] < info.bbox_min[a]) info.bbox_min[a] = position[a];
                if (position[a] > info.bbox_max[a]) info.bbox_max[a] = position[a];
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (info.bbox_min[a] < overall_min[a]) overall_min[a] = info.bbox_min[a];
            if (info.bbox_max[a] > overall_max[a]) overall_max[a] = info.bbox_max[a];
        }
    }

    Packing packing;
    uint64_t square_sum = 0;
    for (int a = 0; a < 3; ++a) {
        // The range divided by 255, rounded up, so the largest coordinate
        // packs to at most 255; a flat axis still gets a step so that
        // packing never divides by zero.
        const uint64_t range = uint64_t(int64_t(overall_max[a]) - int64_t(overall_min[a]));
        int64_t step = int64_t((range + 254) / 255);
        if (step == 0) step = 1;
        packing.origin[a] = overall_min[a];
        packing.step[a] = step;
        header.scale_origin[a] = single_from_fixed(overall_min[a]);
        header.scale[a] = single_from_fixed(fixed16(step));

        // The radius bounds the box as a reader unpacks it: the top packs to
        // the step at or above it. Measuring the unpacked box also keeps
        // the radius, like the packing, the same from one save to the next.
        const int64_t top = int64_t(overall_min[a]) + int64_t((range + uint64_t(step) - 1) / uint64_t(step)) * step;
        const uint64_t low = magnitude(overall_min[a]);
        const uint64_t high = magnitude(top);
        const uint64_t reach = low > high ? low : high;
        square_sum += reach * reach;
    }
    // The farthest corner of the box around the origin.
    const uint64_t radius = square_sum <= isqrt64_limit ? isqrt64(square_sum) : wide_isqrt(square_sum);
    header.bounding_radius = single_from_unsigned_fixed(radius);
    return packing;
}

// A coordinate packs to the first step at or above it. Rounding up keeps a
// saved model still: the largest coordinate of the file read back spans a
// range that gives the same step again, so saving an unchanged model writes
// the same bytes every time instead of creeping downwards by a step a save.
uint8_t pack(const Packing& packing, int axis, fixed16 q) {
    const int64_t offset = int64_t(q) - int64_t(packing.origin[axis]);
    const int64_t p = (offset + packing.step[axis] - 1) / packing.step[axis];
    // The origin is the minimum and the step covers the range in 255 steps,
    // so p lies in 0..255 for every coordinate of the model.
    if (p < 0) return 0;
    return p > 255 ? 255 : uint8_t(p);
}

void put_packed(ByteWriter* out, const Packing& packing, const fixed16 position[3], uint8_t normal) {
    const uint8_t bytes[4] = {pack(packing, 0, position[0]), pack(packing, 1, position[1]),
                              pack(packing, 2, position[2]), normal};
    put_bytes(out, bytes, 4);
}

// The counts are the file's: entries, a group counted once.
void put_header(ByteWriter* out, const MdlHeader& h, int32_t skin_entries, int32_t frame_entries) {
    put_bytes(out, h.ident, 4);
    put32(out, uint32_t(h.version));
    for (int a = 0; a < 3; ++a) put32(out, h.scale[a]);
    for (int a = 0; a < 3; ++a) put32(out, h.scale_origin[a]);
    put32(out, h.bounding_radius);
    for (int a = 0; a < 3; ++a) put32(out, h.eye_position[a]);
    put32(out, uint32_t(skin_entries));
    put32(out, uint32_t(h.skin_width));
    put32(out, uint32_t(h.skin_height));
    put32(out, uint32_t(h.num_verts));
    put32(out, uint32_t(h.num_tris));
    put32(out, uint32_t(frame_entries));
    put32(out, uint32_t(h.sync_type));
    put32(out, uint32_t(h.flags));
    put32(out, h.size);
}

// A picture is written at the header's size. A stored picture of another
// size (one added from a picture of its own size) is cropped or padded with
// index 0 rather than read beyond its pixels.
void put_picture(ByteWriter* out, const MdlHeader& h, const Image* skin) {
    const uint32_t width = uint32_t(h.skin_width);
    const uint32_t height = uint32_t(h.skin_height);
    if (skin->width == width && skin->height == height) {
        put_bytes(out, skin->pixels, width * height);
        return;
    }
    const uint32_t copy_width = skin->width < width ? skin->width : width;
    for (uint32_t y = 0; y < height; ++y) {
        std::memset(out->at, 0, width);
        if (y < skin->height) std::memcpy(out->at, skin->pixels + y * skin->width, copy_width);
        out->at += width;
    }
}

void put_intervals(ByteWriter* out, const GroupInterval* intervals, int32_t count) {
    for (int32_t k = 0; k < count; ++k) put32(out, intervals[k].bits);
}

// Single skins with type word 0; a skin group with type word 1, its count,
// its intervals as read, then its pictures.
void put_skins(ByteWriter* out, const Model* model) {
    const MdlHeader& h = model->header;
    if (model->skin_entry_count == 0) {
        for (int32_t i = 0; i < h.num_skins; ++i) {
            put32(out, 0);
            put_picture(out, h, model->skins[i]);
        }
        return;
    }
    for (int32_t e = 0; e < model->skin_entry_count; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        put32(out, entry.is_group ? 1 : 0);
        if (entry.is_group) {
            put32(out, uint32_t(entry.picture_count));
            put_intervals(out, entry.intervals, entry.picture_count);
        }
        for (int32_t k = 0; k < entry.picture_count; ++k)
            put_picture(out, h, model->skins[entry.first_picture + k]);
    }
}

// One frame without its type word: its box, its name, its vertices.
void put_frame(ByteWriter* out, const Model* model, const Packing& packing, int32_t f) {
    const FrameInfo& info = model->frame_infos[f];
    put_packed(out, packing, info.bbox_min, 0);
    put_packed(out, packing, info.bbox_max, 0);
    put_bytes(out, info.name, frame_name_length);
    const ModelVertex* v = model->frames[f];
    for (int32_t i = 0; i < model->header.num_verts; ++i) {
        const fixed16 position[3] = {v[i].x, v[i].y, v[i].z};
        put_packed(out, packing, position, mdl_normal_index(v[i].nx, v[i].ny, v[i].nz));
    }
}

// Single frames with type word 0; a frame group with type word 1, its
// count, the box around its frames' boxes, its intervals as read, then its
// frames.
void put_frames(ByteWriter* out, const Model* model, const Packing& packing) {
    int32_t g = 0;
    for (int32_t f = 0; f < model->header.num_frames;) {
        if (g < model->frame_group_count && model->frame_groups[g].first_frame == f) {
            const FrameGroup& group = model->frame_groups[g++];
            fixed16 low[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
            fixed16 high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
            for (int32_t k = 0; k < group.frame_count; ++k) {
                const FrameInfo& info = model->frame_infos[f + k];
                for (int a = 0; a < 3; ++a) {
                    if (info.bbox_min[a] < low[a]) low[a] = info.bbox_min[a];
                    if (info.bbox_max[a] > high[a]) high[a] = info.bbox_max[a];
                }
            }
            put32(out, 1);
            put32(out, uint32_t(group.frame_count));
            put_packed(out, packing, low, 0);
            put_packed(out, packing, high, 0);
            put_intervals(out, group.intervals, group.frame_count);
            for (int32_t k = 0; k < group.frame_count; ++k) put_frame(out, model, packing, f + k);
            f += group.frame_count;
            continue;
        }
        put32(out, 0);
        put_frame(out, model, packing, f++);
    }
}

} // namespace

uint8_t mdl_normal_index(fixed16 nx, fixed16 ny, fixed16 nz) {
    uint8_t best = 0;
    int64_t best_dot = INT64_MIN;
    for (int32_t i = 0; i < normal_count; ++i) {
        const int64_t dot = (int64_t(nx) * normal_table[i][0] + int64_t(ny) * normal_table[i][1] +
                             int64_t(nz) * normal_table[i][2]) >> 16;
        if (dot >= best_dot) {
            best_dot = dot;
            best = uint8_t(i);
        }
    }
    return best;
}

bool mdl_encode(Model* model, uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    if (!model_can_be_written(model)) return false;
    const uint64_t total = file_bytes(model);
    if (total > max_file_bytes) return false;

    const Packing packing = refresh_bounds(model);
    const MdlHeader& h = model->header;
    uint8_t* buffer = static_cast<uint8_t*>(mem_alloc(uint32_t(total)));
    ByteWriter out{buffer};

    put_header(&out, h, file_skin_count(model), file_frame_count(model));
    put_skins(&out, model);
    for (int32_t i = 0; i < h.num_verts; ++i) {
        const SkinVertex& sv = model->skin_vertices[i];
        put32(&out, uint32_t(sv.on_seam));
        put32(&out, uint32_t(sv.s));
        put32(&out, uint32_t(sv.t));
    }
    for (int32_t i = 0; i < h.num_tris; ++i) {
        const Triangle& t = model->triangles[i];
        put32(&out, uint32_t(t.faces_front));
        for (int c = 0; c < 3; ++c) put32(&out, uint32_t(t.vertices[c]));
    }
    put_frames(&out, model, packing);

    *data = buffer;
    *size = uint32_t(total);
    return true;
}

bool save_mdl(const char* name, Model* model) {
    SafeWrite writer;
    if (!safe_write_begin(&writer, name)) return false;
    uint8_t* data;
    uint32_t size;
    if (!mdl_encode(model, &data, &size)) {
        safe_write_abort(&writer);
        return false;
    }
    const bool written = safe_write(&writer, data, size);
    mem_free(data);
    if (!written) {
        safe_write_abort(&writer);
        return false;
    }
    return safe_write_commit(&writer);
}
