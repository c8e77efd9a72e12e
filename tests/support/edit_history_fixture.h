// The edit history's fixture: a small built model of two skins, two
// objects and three frames, the state of a model to compare, and one helper
// per kind of edit. Shared by the history's own tests and the render tests
// that drag vertices through a pane under it.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/edit_history.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model_operations.h"
#include "model/object_groups.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

constexpr int32_t unit = 65536;
constexpr int32_t skin_w = 40, skin_h = 24; // two tiles across, one down

// Blocks of 5 × 4 texels of one colour, so that a flood fill stays in one.
inline uint8_t block_texel(int32_t x, int32_t y, int32_t k) { return uint8_t(x / 5 + 8 * (y / 4) + 60 * k); }

// Two skins; two separate strips (vertices 0-3 and 4-7), so the loader
// makes two objects; three frames; odd skin coordinates that a reduce loses.
inline std::string test_mdl() {
    MdlBuilder b;
    b.skin_width = skin_w;
    b.skin_height = skin_h;
    for (int32_t k = 0; k < 2; ++k) {
        BuilderSkinEntry entry;
        std::vector<uint8_t> picture(size_t(skin_w * skin_h));
        for (int32_t y = 0; y < skin_h; ++y)
            for (int32_t x = 0; x < skin_w; ++x) picture[size_t(y * skin_w + x)] = block_texel(x, y, k);
        entry.pictures.push_back(picture);
        b.skins.push_back(entry);
    }
    b.skin_vertices = {{0, 1, 1}, {1, 13, 3}, {0, 5, 21}, {1, 19, 23}, {0, 21, 1}, {0, 39, 7}, {0, 25, 15}, {1, 37, 23}};
    b.triangles = {{1, 0, 1, 2}, {0, 1, 3, 2}, {1, 4, 5, 6}, {1, 5, 7, 6}};
    for (int f = 0; f < 3; ++f) {
        std::string frame_name = "frame";
        frame_name += std::to_string(f);
        b.add_frame(builder_frame(frame_name, 8, uint8_t(10 * f)));
    }
    return b.bytes();
}

inline Model* load_test_model() {
    const std::string bytes = test_mdl();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("test.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    EXPECT_NE(model, nullptr) << (failure ? failure : "");
    return model;
}

// Everything an edit may change, in plain containers.
struct ModelState {
    std::vector<int32_t> sizes; // skin_width, skin_height, num_skins, then each skin's width and height
    std::vector<std::vector<uint8_t>> skins;
    std::vector<int32_t> skin_vertices;
    std::vector<std::vector<int32_t>> frames;
    std::vector<int32_t> parents;
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> lists;
    std::vector<int32_t> vertex_object;
};

inline ModelState state_of(const Model* m) {
    ModelState s;
    s.sizes = {m->header.skin_width, m->header.skin_height, m->header.num_skins};
    for (int32_t k = 0; k < m->header.num_skins; ++k) {
        const Image* skin = m->skins[k];
        s.sizes.push_back(skin->width);
        s.sizes.push_back(skin->height);
        s.skins.emplace_back(skin->pixels, skin->pixels + image_bytes(skin) - 4);
    }
    for (int32_t v = 0; v < m->header.num_verts; ++v) {
        const SkinVertex& sv = m->skin_vertices[v];
        s.skin_vertices.insert(s.skin_vertices.end(), {sv.on_seam, sv.s, sv.t});
    }
    for (int32_t f = 0; f < m->header.num_frames; ++f) {
        const int32_t* words = reinterpret_cast<const int32_t*>(m->frames[f]);
        s.frames.emplace_back(words, words + 9 * m->header.num_verts);
    }
    for (int32_t k = 0; k < m->object_count; ++k) {
        s.parents.push_back(m->objects[k].parent);
        s.names.emplace_back(m->objects[k].name);
        const ObjectVertices* list = m->object_vertices[k];
        s.lists.emplace_back(list->vertices, list->vertices + list->count);
    }
    s.vertex_object.assign(m->vertex_object, m->vertex_object + m->header.num_verts);
    return s;
}

// A digest of the same, for models too large to copy at every step.
inline uint64_t digest_of(const Model* m) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        for (; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    const int32_t sizes[3] = {m->header.skin_width, m->header.skin_height, m->header.num_skins};
    mix(sizes, sizeof sizes);
    for (int32_t k = 0; k < m->header.num_skins; ++k) mix(m->skins[k], image_bytes(m->skins[k]));
    mix(m->skin_vertices, size_t(m->header.num_verts) * sizeof(SkinVertex));
    for (int32_t f = 0; f < m->header.num_frames; ++f) mix(m->frames[f], size_t(m->header.num_verts) * sizeof(ModelVertex));
    for (int32_t k = 0; k < m->object_count; ++k) {
        mix(&m->objects[k].parent, sizeof(int32_t));
        mix(m->objects[k].name, std::strlen(m->objects[k].name) + 1);
        const ObjectVertices* list = m->object_vertices[k];
        mix(list, sizeof(int32_t) * size_t(1 + list->count));
    }
    mix(m->vertex_object, size_t(m->header.num_verts) * sizeof(int32_t));
    return hash;
}

inline void expect_same(const ModelState& a, const ModelState& b) {
    EXPECT_EQ(a.sizes, b.sizes);
    EXPECT_TRUE(a.skins == b.skins) << "skin bytes differ";
    EXPECT_EQ(a.skin_vertices, b.skin_vertices);
    EXPECT_TRUE(a.frames == b.frames) << "frame vertices differ";
    EXPECT_EQ(a.parents, b.parents);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.lists, b.lists);
    EXPECT_EQ(a.vertex_object, b.vertex_object);
}

inline bool operator==(const ModelState& a, const ModelState& b) {
    return a.sizes == b.sizes && a.skins == b.skins && a.skin_vertices == b.skin_vertices && a.frames == b.frames &&
           a.parents == b.parents && a.names == b.names && a.lists == b.lists && a.vertex_object == b.vertex_object;
}

// The shown skin is the current skin, or its translated copy made afresh
// (the initial player colours translate nothing).
inline void expect_shown_skin_follows(const Model* m) {
    ASSERT_TRUE(m->current_skin >= 0 && m->current_skin < m->header.num_skins);
    const Image* skin = m->skins[m->current_skin];
    ASSERT_NE(m->shown_skin, nullptr);
    if (m->shown_skin != skin) {
        ASSERT_EQ(m->shown_skin, m->translated_skin);
        ASSERT_EQ(m->shown_skin->width, skin->width);
        ASSERT_EQ(m->shown_skin->height, skin->height);
        EXPECT_EQ(0, std::memcmp(m->shown_skin->pixels, skin->pixels, image_bytes(skin) - 4));
    }
}

// ---------------------------------------------------------------------------
// The edits, as the panes and the model window make them.

// Vertices of `frame` move by (dx, dy, dz) units, as a drag in a pane moves
// the flagged vertices of the frame shown.
inline void drag(EditHistory* h, Model* m, int32_t frame, std::vector<int32_t> vertices, int32_t dx, int32_t dy, int32_t dz) {
    m->current_frame = frame;
    m->shown_vertices = m->frames[frame];
    history_begin(h, m, edit_kind_vertex_drag);
    for (int32_t v : vertices) {
        m->shown_vertices[v].x += dx * unit;
        m->shown_vertices[v].y += dy * unit;
        m->shown_vertices[v].z += dz * unit;
    }
    m->needs_transform = 1;
}

// A stroke: a row of small squares, each noted before it is drawn.
inline void stroke(EditHistory* h, Model* m, int32_t skin, int32_t x, int32_t y, int32_t dabs, uint8_t colour) {
    history_begin(h, m, edit_kind_paint_stroke);
    Image* image = m->skins[skin];
    for (int32_t i = 0; i < dabs; ++i) {
        const Rect dab{x + 3 * i, y + i, x + 3 * i + 2, y + i + 2};
        history_note_skin_rect(h, m, skin, dab);
        for (int32_t ty = dab.y1; ty <= dab.y2; ++ty)
            for (int32_t tx = dab.x1; tx <= dab.x2; ++tx)
                if (tx >= 0 && ty >= 0 && tx < image->width && ty < image->height)
                    image->pixels[ty * image->width + tx] = colour;
    }
    if (skin == m->current_skin) translate_skin(m);
}

inline void fill(EditHistory* h, Model* m, int32_t skin, int32_t x, int32_t y, uint8_t colour) {
    history_begin(h, m, edit_kind_flood_fill);
    history_note_skin(h, m, skin);
    flood_fill(m->skins[skin], x, y, colour);
}

inline void group(EditHistory* h, Model* m, int32_t object, std::vector<int32_t> vertices) {
    select_object(m, object);
    for (int32_t v : vertices) set_vertex_flags(m, v, vertex_flag_selected, 0);
    history_begin(h, m, edit_kind_group);
    group_vertices(m);
}

// The model window's Ungroup: object `number` is taken apart.
inline void ungroup(EditHistory* h, Model* m, int32_t number) {
    history_begin(h, m, edit_kind_ungroup);
    ungroup_object(m, number);
}

inline Image* picture(int32_t w, int32_t h, uint8_t seed) {
    Image* image = image_alloc(w, h);
    for (int32_t i = 0; i < w * h; ++i) image->pixels[i] = uint8_t(seed + 7 * i);
    return image;
}

inline void new_skin(EditHistory* h, Model* m, int32_t w, int32_t hh, uint8_t seed) {
    history_begin(h, m, edit_kind_new_skin);
    add_skin(m, picture(w, hh, seed));
    select_skin(m, m->header.num_skins - 1);
}

inline void resample(EditHistory* h, Model* m) {
    history_begin(h, m, edit_kind_resample_skins);
    resample_skins(m);
}

inline void reduce(EditHistory* h, Model* m) {
    history_begin(h, m, edit_kind_reduce_skins);
    reduce_skins(m);
}

// ---------------------------------------------------------------------------
class EditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_tlrncmap = tlrncmap;
        tlrncmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t j = 0; j < 256; ++j) tlrncmap[i * 256 + j] = i == j ? 1 : 100;
        model = load_test_model();
        history = history_new();
    }
    void TearDown() override {
        history_free(history);
        destroy_model(model);
        mem_free(tlrncmap);
        tlrncmap = saved_tlrncmap;
        EXPECT_TRUE(mem_all_released());
    }

    Model* model = nullptr;
    EditHistory* history = nullptr;
    uint8_t* saved_tlrncmap = nullptr;
};
