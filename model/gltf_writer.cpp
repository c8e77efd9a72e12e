#include "model/gltf_writer.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"
#include "model/export_mesh.h"

namespace {

// glTF's numbers for what the file uses.
constexpr int32_t gl_float = 5126, gl_unsigned_short = 5123, gl_unsigned_int = 5125;
constexpr int32_t gl_array_buffer = 34962, gl_element_array_buffer = 34963;
constexpr int32_t gl_nearest = 9728, gl_clamp_to_edge = 33071;
constexpr uint32_t glb_magic = 0x46546C67, glb_version = 2;
constexpr uint32_t glb_chunk_json = 0x4E4F534A, glb_chunk_bin = 0x004E4942;

// ---------------------------------------------------------------------------
// JSON text.

// A text of the model's (frame names, the display name) as a JSON string:
// bytes outside printable ASCII become \u00XX, so the file is valid UTF-8
// whatever the names hold.
void json_string(ByteBuffer* json, const char* text, size_t length) {
    byte_buffer_text(json, "\"");
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '"' || c == '\\') {
            const char pair[2] = {'\\', char(c)};
            byte_buffer_append(json, pair, 2);
        } else if (c < 0x20 || c >= 0x7F) {
            byte_buffer_print(json, "\\u%04x", unsigned(c));
        } else {
            byte_buffer_append(json, &c, 1);
        }
    }
    byte_buffer_text(json, "\"");
}

// A float exactly: its value as a double, in as many digits as that needs
// to read back the same (accessor bounds must equal the data's values).
void json_float(ByteBuffer* json, float value) { byte_buffer_print(json, "%.17g", double(value)); }

void json_name(ByteBuffer* json, const char* name) { json_string(json, name, strnlen(name, frame_name_length)); }

// ---------------------------------------------------------------------------
// The binary buffer, its views and accessors, each list gathered as JSON
// entries separated by commas.
struct Gltf {
    ByteBuffer bin;
    ByteBuffer views;
    ByteBuffer accessors;
    int32_t view_count;
    int32_t accessor_count;
};

void separate(ByteBuffer* list, int32_t count) {
    if (count) byte_buffer_text(list, ",");
}

int32_t add_view(Gltf* g, const void* data, uint32_t bytes, int32_t target) {
    byte_buffer_fill(&g->bin, 0, (4 - g->bin.size % 4) % 4);
    separate(&g->views, g->view_count);
    byte_buffer_print(&g->views, "{\"buffer\":0,\"byteOffset\":%u,\"byteLength\":%u", g->bin.size, bytes);
    if (target) byte_buffer_print(&g->views, ",\"target\":%d", int(target));
    byte_buffer_text(&g->views, "}");
    byte_buffer_append(&g->bin, data, bytes);
    return g->view_count++;
}

// `components` floats per element (1 SCALAR, 2 VEC2, 3 VEC3), with the
// bounds when asked (POSITION and animation times must have them).
int32_t add_floats(Gltf* g, const float* data, uint32_t count, int components, int32_t target, bool bounds) {
    const int32_t view = add_view(g, data, count * uint32_t(components) * 4, target);
    static const char* const types[] = {"", "SCALAR", "VEC2", "VEC3"};
    separate(&g->accessors, g->accessor_count);
    byte_buffer_print(&g->accessors, "{\"bufferView\":%d,\"componentType\":%d,\"count\":%u,\"type\":\"%s\"",
                      int(view), int(gl_float), count, types[components]);
    if (bounds && count) {
        float low[3], high[3];
        for (int c = 0; c < components; ++c) low[c] = high[c] = data[c];
        for (uint32_t i = 1; i < count; ++i)
            for (int c = 0; c < components; ++c) {
                const float v = data[i * uint32_t(components) + uint32_t(c)];
                if (v < low[c]) low[c] = v;
                if (v > high[c]) high[c] = v;
            }
        for (int pass = 0; pass < 2; ++pass) {
            byte_buffer_text(&g->accessors, pass ? ",\"max\":[" : ",\"min\":[");
            for (int c = 0; c < components; ++c) {
                if (c) byte_buffer_text(&g->accessors, ",");
                json_float(&g->accessors, pass ? high[c] : low[c]);
            }
            byte_buffer_text(&g->accessors, "]");
        }
    }
    byte_buffer_text(&g->accessors, "}");
    return g->accessor_count++;
}

int32_t add_indices(Gltf* g, const ExportMesh& mesh) {
    const uint32_t count = uint32_t(mesh.triangle_count) * 3;
    // 65535 is the primitive restart value of 16-bit indices: never an index.
    const bool narrow = mesh.vertex_count < 65535;
    const uint32_t size = narrow ? 2 : 4;
    auto* data = static_cast<uint8_t*>(mem_alloc(count * size));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(mesh.corners[i]);
        if (narrow) {
            const uint16_t n = uint16_t(v);
            std::memcpy(data + i * 2, &n, 2);
        } else {
            std::memcpy(data + i * 4, &v, 4);
        }
    }
    const int32_t view = add_view(g, data, count * size, gl_element_array_buffer);
    mem_free(data);
    separate(&g->accessors, g->accessor_count);
    byte_buffer_print(&g->accessors, "{\"bufferView\":%d,\"componentType\":%d,\"count\":%u,\"type\":\"SCALAR\"}",
                      int(view), int(narrow ? gl_unsigned_short : gl_unsigned_int), count);
    return g->accessor_count++;
}

// ---------------------------------------------------------------------------
// One frame's positions and unit normals for the exported vertices.
void frame_attributes(const Model* model, const ExportMesh& mesh, int32_t frame, float* positions, float* normals) {
    const ModelVertex* vertices = model->frames[frame];
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const ModelVertex& v = vertices[mesh.source_vertex[i]];
        const ExportVector p = export_axes(v.x, v.y, v.z);
        ExportVector n = export_axes(v.nx, v.ny, v.nz);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0) n = {n.x / length, n.y / length, n.z / length};
        else n = {0, 1, 0};
        const float p3[3] = {float(p.x), float(p.y), float(p.z)};
        const float n3[3] = {float(n.x), float(n.y), float(n.z)};
        std::memcpy(positions + i * 3, p3, sizeof p3);
        std::memcpy(normals + i * 3, n3, sizeof n3);
    }
}

// The key times of an animation's exported frames (first..last of the
// model's frames), starting at 0, and the time the last one ends; strictly
// increasing in single precision, as glTF needs, even when a file's
// intervals are not (a time that does not come after the one before, or is
// not a number, comes a tenth of a second after it).
void key_times(const Model* model, const Animation& a, int32_t first, int32_t last, float* times) {
    const double start = animation_frame_time(model, a, first - a.first_frame);
    const int32_t keys = last - first + 2;
    float previous = 0;
    for (int32_t k = 0; k < keys; ++k) {
        const double t = animation_frame_time(model, a, first - a.first_frame + k) - start;
        float f = float(t);
        if (k == 0) f = 0;
        else if (!std::isfinite(f) || !(f > previous)) f = previous + 1.0f / float(gltf_frames_per_second);
        times[k] = previous = f;
    }
}

void add_animations(Gltf* g, ByteBuffer* json, const Model* model, const GltfChoices& c) {
    const int32_t targets = c.last_frame - c.first_frame;
    if (targets <= 0) return;
    bool any = false;
    int32_t groups_seen = 0;
    for (int32_t i = 0; i < model->animation_count; ++i) {
        const Animation& a = model->animations[i];
        // A frame group has no name of its own: as in the model tree, it goes
        // by its number among the groups ("Group2"), so that two groups whose
        // first frames share a name stay apart in the tool that reads them.
        char group_name[frame_name_length + 1] = {};
        if (!a.name[0] && a.intervals && a.frame_count > 1)
            std::snprintf(group_name, sizeof group_name, "Group%d", int(++groups_seen));
        const int32_t first = a.first_frame > c.first_frame ? a.first_frame : c.first_frame;
        const int32_t end = a.first_frame + a.frame_count - 1;
        const int32_t last = end < c.last_frame ? end : c.last_frame;
        if (a.frame_count <= 0 || first > last) continue;
        // One key per frame, and a closing key holding the last frame until
        // the animation's end, so that a player loops it at its length.
        const int32_t keys = last - first + 2;
        auto* times = static_cast<float*>(mem_alloc(uint32_t(keys) * 4));
        key_times(model, a, first, last, times);
        const uint32_t weight_count = uint32_t(keys) * uint32_t(targets);
        auto* weights = static_cast<float*>(mem_alloc(weight_count * 4));
        std::memset(weights, 0, size_t(weight_count) * 4);
        for (int32_t k = 0; k < keys; ++k) {
            const int32_t frame = first + (k < keys - 1 ? k : keys - 2);
            if (frame > c.first_frame) weights[uint32_t(k) * uint32_t(targets) + uint32_t(frame - c.first_frame - 1)] = 1;
        }
        const int32_t input = add_floats(g, times, uint32_t(keys), 1, 0, true);
        const int32_t output = add_floats(g, weights, weight_count, 1, 0, false);
        mem_free(times);
        mem_free(weights);

        byte_buffer_text(json, any ? "," : ",\"animations\":[");
        any = true;
        byte_buffer_text(json, "{\"name\":");
        json_name(json, a.name[0] ? a.name : group_name[0] ? group_name : model->frame_infos[a.first_frame].name);
        byte_buffer_print(json,
                          ",\"samplers\":[{\"input\":%d,\"output\":%d,\"interpolation\":\"STEP\"}],"
                          "\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}",
                          int(input), int(output));
    }
    if (any) byte_buffer_text(json, "]");
}

// The base64 text of the buffer, for a data URI.
void base64(ByteBuffer* out, const uint8_t* data, uint32_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char quad[4];
    for (uint32_t i = 0; i < size; i += 3) {
        const uint32_t left = size - i;
        const uint32_t n = uint32_t(data[i]) << 16 | (left > 1 ? uint32_t(data[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(data[i + 2]) : 0);
        quad[0] = digits[n >> 18 & 63];
        quad[1] = digits[n >> 12 & 63];
        quad[2] = left > 1 ? digits[n >> 6 & 63] : '=';
        quad[3] = left > 2 ? digits[n & 63] : '=';
        byte_buffer_append(out, quad, 4);
    }
}

} // namespace

double animation_frame_time(const Model* model, const Animation& a, int32_t index) {
    // The frame group the animation was made from, when it was.
    const int32_t g = a.intervals && a.frame_count > 0 ? model_frame_group(model, a.first_frame) : -1;
    const FrameGroup* group = g >= 0 ? &model->frame_groups[g] : nullptr;
    if (!group || group->first_frame != a.first_frame || group->frame_count != a.frame_count)
        return double(index) / gltf_frames_per_second;
    if (index <= 0) return 0;
    const int32_t i = index <= a.frame_count ? index : a.frame_count;
    float seconds;
    std::memcpy(&seconds, &group->intervals[i - 1].bits, 4);
    return double(seconds);
}

bool gltf_name_is_binary(const char* path) {
    const size_t n = std::strlen(path);
    return n >= 4 && !strcasecmp(path + n - 4, ".glb");
}

bool gltf_encode(const Model* model, const GltfChoices& c, ByteBuffer* out, const char** failure) {
    const MdlHeader& h = model->header;
    if (c.first_frame < 0 || c.last_frame < c.first_frame || c.last_frame >= h.num_frames) {
        *failure = "the frames are not in the model";
        return false;
    }
    if (c.skin < 0 || c.skin >= h.num_skins || !model->skins[c.skin]) {
        *failure = "the skin is not in the model";
        return false;
    }
    ExportMesh mesh;
    export_mesh_build(model, &mesh);
    Gltf g{};
    ByteBuffer json{};

    // The mesh: indices, the first frame, its normals and skin positions.
    const int32_t indices = add_indices(&g, mesh);
    const uint32_t floats = uint32_t(mesh.vertex_count) * 3;
    auto* positions = static_cast<float*>(mem_alloc(floats * 4));
    auto* normals = static_cast<float*>(mem_alloc(floats * 4));
    auto* other_positions = static_cast<float*>(mem_alloc(floats * 4));
    auto* other_normals = static_cast<float*>(mem_alloc(floats * 4));
    frame_attributes(model, mesh, c.first_frame, positions, normals);
    const int32_t position = add_floats(&g, positions, uint32_t(mesh.vertex_count), 3, gl_array_buffer, true);
    const int32_t normal = add_floats(&g, normals, uint32_t(mesh.vertex_count), 3, gl_array_buffer, false);
    auto* texcoords = static_cast<float*>(mem_alloc(uint32_t(mesh.vertex_count) * 8));
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        texcoords[i * 2] = float(export_texcoord(mesh.skin_s[i], h.skin_width));
        texcoords[i * 2 + 1] = float(export_texcoord(mesh.skin_t[i], h.skin_height));
    }
    const int32_t texcoord = add_floats(&g, texcoords, uint32_t(mesh.vertex_count), 2, gl_array_buffer, false);
    mem_free(texcoords);

    // Every other frame as a morph target: its displacement from the first.
    ByteBuffer targets{};
    for (int32_t f = c.first_frame + 1; f <= c.last_frame; ++f) {
        frame_attributes(model, mesh, f, other_positions, other_normals);
        for (uint32_t i = 0; i < floats; ++i) {
            other_positions[i] -= positions[i];
            other_normals[i] -= normals[i];
        }
        const int32_t p = add_floats(&g, other_positions, uint32_t(mesh.vertex_count), 3, gl_array_buffer, true);
        const int32_t n = add_floats(&g, other_normals, uint32_t(mesh.vertex_count), 3, gl_array_buffer, false);
        byte_buffer_print(&targets, "%s{\"POSITION\":%d,\"NORMAL\":%d}", f > c.first_frame + 1 ? "," : "", int(p),
                          int(n));
    }
    mem_free(positions);
    mem_free(normals);
    mem_free(other_positions);
    mem_free(other_normals);

    // The skin, opaque, as the game draws it.
    ByteBuffer png{};
    const bool encoded = png_encode_image(model->skins[c.skin], false, &png);
    const int32_t image_view = encoded ? add_view(&g, png.data, png.size, 0) : -1;
    byte_buffer_free(&png);

    // The JSON.
    byte_buffer_text(&json, "{\"asset\":{\"version\":\"2.0\",\"generator\":\"TARN " TARN_VERSION "\"},");
    byte_buffer_text(&json, "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":");
    json_string(&json, model->display_name ? model->display_name : "", model->display_name ? std::strlen(model->display_name) : 0);
    byte_buffer_text(&json, ",\"mesh\":0}],\"meshes\":[{\"name\":");
    json_string(&json, model->display_name ? model->display_name : "", model->display_name ? std::strlen(model->display_name) : 0);
    byte_buffer_print(&json,
                      ",\"primitives\":[{\"attributes\":{\"POSITION\":%d,\"NORMAL\":%d,\"TEXCOORD_0\":%d},"
                      "\"indices\":%d,\"material\":0,\"mode\":4",
                      int(position), int(normal), int(texcoord), int(indices));
    const int32_t target_count = c.last_frame - c.first_frame;
    if (target_count > 0) {
        byte_buffer_text(&json, ",\"targets\":[");
        byte_buffer_append(&json, targets.data, targets.size);
        byte_buffer_text(&json, "]}],\"weights\":[");
        for (int32_t i = 0; i < target_count; ++i) byte_buffer_text(&json, i ? ",0" : "0");
        // The frames' names, which tools show for the morph targets.
        byte_buffer_text(&json, "],\"extras\":{\"targetNames\":[");
        for (int32_t f = c.first_frame + 1; f <= c.last_frame; ++f) {
            if (f > c.first_frame + 1) byte_buffer_text(&json, ",");
            json_name(&json, model->frame_infos[f].name);
        }
        byte_buffer_text(&json, "]}}]");
    } else {
        byte_buffer_text(&json, "}]}]");
    }
    byte_buffer_free(&targets);
    byte_buffer_print(&json,
                      ",\"materials\":[{\"name\":\"skin\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},"
                      "\"metallicFactor\":0,\"roughnessFactor\":1}}],"
                      "\"samplers\":[{\"magFilter\":%d,\"minFilter\":%d,\"wrapS\":%d,\"wrapT\":%d}],"
                      "\"textures\":[{\"sampler\":0,\"source\":0}],"
                      "\"images\":[{\"bufferView\":%d,\"mimeType\":\"image/png\"}]",
                      int(gl_nearest), int(gl_nearest), int(gl_clamp_to_edge), int(gl_clamp_to_edge),
                      int(image_view));
    add_animations(&g, &json, model, c);
    byte_buffer_fill(&g.bin, 0, (4 - g.bin.size % 4) % 4);

    byte_buffer_text(&json, ",\"bufferViews\":[");
    byte_buffer_append(&json, g.views.data, g.views.size);
    byte_buffer_text(&json, "],\"accessors\":[");
    byte_buffer_append(&json, g.accessors.data, g.accessors.size);
    byte_buffer_print(&json, "],\"buffers\":[{\"byteLength\":%u", g.bin.size);
    if (!c.binary) {
        byte_buffer_text(&json, ",\"uri\":\"data:application/octet-stream;base64,");
        base64(&json, g.bin.data, g.bin.size);
        byte_buffer_text(&json, "\"");
    }
    byte_buffer_text(&json, "}]}");

    if (c.binary) {
        // The JSON chunk padded with spaces, the buffer's with zeros.
        byte_buffer_fill(&json, ' ', (4 - json.size % 4) % 4);
        byte_buffer_u32(out, glb_magic);
        byte_buffer_u32(out, glb_version);
        byte_buffer_u32(out, 12 + 8 + json.size + 8 + g.bin.size);
        byte_buffer_u32(out, json.size);
        byte_buffer_u32(out, glb_chunk_json);
        byte_buffer_append(out, json.data, json.size);
        byte_buffer_u32(out, g.bin.size);
        byte_buffer_u32(out, glb_chunk_bin);
        byte_buffer_append(out, g.bin.data, g.bin.size);
    } else {
        byte_buffer_append(out, json.data, json.size);
        byte_buffer_text(out, "\n");
    }
    byte_buffer_free(&json);
    byte_buffer_free(&g.bin);
    byte_buffer_free(&g.views);
    byte_buffer_free(&g.accessors);
    export_mesh_free(&mesh);
    if (!encoded) {
        *failure = png_failure();
        return false;
    }
    return true;
}

bool gltf_write(const char* path, const Model* model, const GltfChoices& choices, char* failure, uint32_t capacity) {
    ByteBuffer bytes{};
    const char* reason = nullptr;
    if (!gltf_encode(model, choices, &bytes, &reason)) {
        std::snprintf(failure, capacity, "Cannot write %s: %s", path, reason);
        byte_buffer_free(&bytes);
        return false;
    }
    PictureFile file;
    const bool ok = picture_file_save(&file, path, bytes.data, bytes.size);
    byte_buffer_free(&bytes);
    if (!ok) std::snprintf(failure, capacity, "%s", file.failure);
    return ok;
}
