// Builds MDL files byte by byte for tests: small models with exactly the
// features a test needs (frame groups, skin groups, odd names, damaged
// counts), independent of the program's own writer.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct BuilderFrame {
    std::string name;                             // up to 16 bytes
    std::vector<std::array<uint8_t, 4>> vertices; // x, y, z, normal index
    std::array<uint8_t, 4> bbox_min{0, 0, 0, 0};
    std::array<uint8_t, 4> bbox_max{255, 255, 255, 0};
};

// One frame entry of the file: a single frame, or a group with intervals.
struct BuilderFrameEntry {
    bool group = false;
    std::vector<float> intervals;
    std::vector<BuilderFrame> frames;
};

struct BuilderSkinEntry {
    int32_t type = 0;
    std::vector<float> intervals;
    std::vector<std::vector<uint8_t>> pictures;   // each skin_width × skin_height
};

struct MdlBuilder {
    std::string ident = "IDPO";
    int32_t version = 6;
    float scale[3] = {1, 1, 1};
    float scale_origin[3] = {0, 0, 0};
    float bounding_radius = 1;
    float eye_position[3] = {0, 0, 24};
    int32_t skin_width = 8;
    int32_t skin_height = 4;
    int32_t sync_type = 0;
    int32_t flags = 0;
    float size = 1;
    std::vector<BuilderSkinEntry> skins;
    std::vector<std::array<int32_t, 3>> skin_vertices; // on_seam, s, t
    std::vector<std::array<int32_t, 4>> triangles;     // faces_front, v0, v1, v2
    std::vector<BuilderFrameEntry> frames;
    std::string trailing;                              // bytes after the last frame

    // Header counts; when not overridden they follow the lists above.
    int64_t num_skins = -1, num_verts = -1, num_tris = -1, num_frames = -1;
    static constexpr int64_t derive = -1;
    bool override_counts = false; // use the four counts above even when -1

    void add_skin(uint8_t fill) {
        BuilderSkinEntry entry;
        entry.pictures.push_back(std::vector<uint8_t>(size_t(skin_width * skin_height), fill));
        skins.push_back(entry);
    }
    void add_frame(const BuilderFrame& frame) {
        BuilderFrameEntry entry;
        entry.frames.push_back(frame);
        frames.push_back(entry);
    }

    std::string bytes() const {
        std::string out;
        auto put32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
        };
        auto putf = [&put32](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(bits);
        };
        auto count = [this](int64_t given, size_t actual) {
            return uint32_t(override_counts || given != derive ? given : int64_t(actual));
        };
        out.append(ident.data(), 4);
        put32(uint32_t(version));
        for (float f : scale) putf(f);
        for (float f : scale_origin) putf(f);
        putf(bounding_radius);
        for (float f : eye_position) putf(f);
        put32(count(num_skins, skins.size()));
        put32(uint32_t(skin_width));
        put32(uint32_t(skin_height));
        put32(count(num_verts, skin_vertices.size()));
        put32(count(num_tris, triangles.size()));
        put32(count(num_frames, frames.size()));
        put32(uint32_t(sync_type));
        put32(uint32_t(flags));
        putf(size);
        for (const BuilderSkinEntry& skin : skins) {
            put32(uint32_t(skin.type));
            if (skin.type != 0) {
                put32(uint32_t(skin.pictures.size()));
                for (float f : skin.intervals) putf(f);
            }
            for (const auto& picture : skin.pictures) out.append(picture.begin(), picture.end());
        }
        for (const auto& sv : skin_vertices)
            for (int32_t v : sv) put32(uint32_t(v));
        for (const auto& t : triangles)
            for (int32_t v : t) put32(uint32_t(v));
        for (const BuilderFrameEntry& entry : frames) {
            put32(entry.group ? 1u : 0u);
            if (entry.group) {
                put32(uint32_t(entry.frames.size()));
                out.append(4, '\0');
                out.append(4, '\xff');
                for (float f : entry.intervals) putf(f);
            }
            for (const BuilderFrame& frame : entry.frames) {
                out.append(reinterpret_cast<const char*>(frame.bbox_min.data()), 4);
                out.append(reinterpret_cast<const char*>(frame.bbox_max.data()), 4);
                char name[16] = {};
                std::memcpy(name, frame.name.data(), frame.name.size() < 16 ? frame.name.size() : 16);
                out.append(name, 16);
                for (const auto& v : frame.vertices) out.append(reinterpret_cast<const char*>(v.data()), 4);
            }
        }
        out += trailing;
        return out;
    }
};

// A frame of `vertex_count` vertices at packed (i, 2i, 3i) with normal i.
inline BuilderFrame builder_frame(const std::string& name, int vertex_count, uint8_t offset = 0) {
    BuilderFrame frame;
    frame.name = name;
    for (int i = 0; i < vertex_count; ++i) {
        frame.vertices.push_back({uint8_t(i + offset), uint8_t(2 * i + offset), uint8_t(3 * i + offset),
                                  uint8_t(i % 162)});
    }
    return frame;
}

// The smallest useful model: one skin, a strip of two triangles over four
// vertices, one isolated vertex, and frames with the given names.
inline MdlBuilder small_model(const std::vector<std::string>& frame_names = {"frame1"}) {
    MdlBuilder b;
    b.add_skin(7);
    b.skin_vertices = {{0, 0, 0}, {1, 7, 0}, {0, 0, 3}, {1, 7, 3}, {0, 4, 2}};
    b.triangles = {{1, 0, 1, 2}, {0, 1, 3, 2}};
    for (const std::string& name : frame_names) b.add_frame(builder_frame(name, 5));
    return b;
}

// A model of given counts, for tests of the engines' limits: `skins`
// single skins of skin_width × skin_height, `vertices` vertices, `triangles`
// triangles (each over the first three vertices) and `frames` single frames.
inline MdlBuilder sized_model(int vertices, int triangles, int frames, int skins, int skin_width = 8,
                              int skin_height = 4) {
    MdlBuilder b;
    b.skin_width = skin_width;
    b.skin_height = skin_height;
    for (int k = 0; k < skins; ++k) b.add_skin(uint8_t(k));
    for (int i = 0; i < vertices; ++i) b.skin_vertices.push_back({0, i % skin_width, i % skin_height});
    for (int t = 0; t < triangles; ++t) b.triangles.push_back({1, 0, 1 % vertices, 2 % vertices});
    for (int f = 0; f < frames; ++f) b.add_frame(builder_frame("frame" + std::to_string(f + 1), vertices));
    return b;
}

// A skin group of pictures filled with fill, fill + 1, ... and the given
// intervals.
inline BuilderSkinEntry builder_skin_group(const MdlBuilder& b, const std::vector<float>& intervals, uint8_t fill) {
    BuilderSkinEntry group;
    group.type = 1;
    group.intervals = intervals;
    for (size_t k = 0; k < intervals.size(); ++k)
        group.pictures.push_back(std::vector<uint8_t>(size_t(b.skin_width * b.skin_height), uint8_t(fill + k)));
    return group;
}

inline const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A square standing across the model's front (x = 0, y and z from -32 to
// 32), given both ways round so that one of each pair faces any eye, on a
// skin of one colour: something to see from every side.
inline MdlBuilder facing_square_model(uint8_t colour = 100) {
    MdlBuilder b;
    b.scale[0] = b.scale[1] = b.scale[2] = 0.25f;
    b.scale_origin[0] = b.scale_origin[1] = b.scale_origin[2] = -32.0f;
    b.bounding_radius = 46;
    b.add_skin(colour);
    b.skin_vertices = {{0, 0, 0}, {0, 7, 0}, {0, 0, 3}, {0, 7, 3}};
    b.triangles = {{1, 0, 1, 2}, {1, 1, 3, 2}, {1, 0, 2, 1}, {1, 1, 2, 3}};
    BuilderFrame frame;
    frame.name = "square";
    frame.vertices = {{128, 0, 0, 0}, {128, 255, 0, 0}, {128, 0, 255, 0}, {128, 255, 255, 0}};
    b.add_frame(frame);
    return b;
}
