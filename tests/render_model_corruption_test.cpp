// Damaged models: every model of the corpus (and a few built ones) cut
// short and with its counts, types, indices and numbers altered. Each
// damaged file is either refused with one of the loader's texts, leaving
// nothing allocated, or loads into a model that animates, draws into a
// small pane, saves and loads again; and in the end every heap block is
// back.
//
// Sampling keeps the run short. A model of up to 128 KB gets every damage of
// the list below (about 135: 45 cuts, 60 altered header counts, 12 altered
// numbers of the header, about 14 altered fields further in, 8 random
// bytes); a larger one every k-th of them, about 40. Saving costs far more
// than loading, so a model that loads after its damage is saved (and the
// file loaded again) every time for a model of up to 32 KB, for the first
// 4 such damages of a model up to 512 KB and the first one of a larger one;
// in the sanitizer builds, whose saves are slower still, the largest models
// are only drawn. The figures of a run are printed at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model_operations.h"
#include "render/animation.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

constexpr int32_t target_width = 64, target_height = 48;
constexpr size_t small_model_bytes = 128 * 1024;
constexpr size_t damages_of_a_large_model = 40;
constexpr size_t large_model_bytes = 512 * 1024;
#if defined(TARN_HEAP_POISONING) || defined(__SANITIZE_THREAD__)
constexpr int saves_of_a_large_model = 0;
#else
constexpr int saves_of_a_large_model = 1;
#endif

// How many of one model's damaged files that load are saved.
int saves_for(size_t size) {
    if (size <= 32 * 1024) return 1 << 30;
    return size > large_model_bytes ? saves_of_a_large_model : 4;
}

int32_t le32_at(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Where the parts of an undamaged file begin, walked independently of the
// loader (the places of the first few frame records are enough).
struct Layout {
    size_t skin_vertices = 0, triangles = 0, frames = 0;
    int32_t skin_width = 0, verts = 0, tris = 0;
    std::vector<size_t> frame_types;   // offsets of the frame records' type words
    std::vector<size_t> group_counts;  // offsets of the frame groups' counts
};

Layout scan(const std::string& bytes) {
    Layout l;
    const int32_t skins = le32_at(bytes, 48), width = le32_at(bytes, 52), height = le32_at(bytes, 56);
    l.skin_width = width;
    l.verts = le32_at(bytes, 60);
    l.tris = le32_at(bytes, 64);
    const int32_t frames = le32_at(bytes, 68);
    size_t at = 84;
    const size_t picture = size_t(width) * size_t(height);
    for (int32_t i = 0; i < skins && at < bytes.size(); ++i) {
        const int32_t type = le32_at(bytes, at);
        at += 4;
        if (type == 0) {
            at += picture;
        } else {
            const int32_t count = le32_at(bytes, at);
            at += 4 + size_t(count) * (4 + picture);
        }
    }
    l.skin_vertices = at;
    l.triangles = at + 12 * size_t(l.verts);
    l.frames = l.triangles + 16 * size_t(l.tris);
    at = l.frames;
    const size_t single = 24 + 4 * size_t(l.verts);
    for (int32_t i = 0; i < frames && at + 4 <= bytes.size() && l.frame_types.size() < 4; ++i) {
        l.frame_types.push_back(at);
        const int32_t type = le32_at(bytes, at);
        at += 4;
        if (type == 0) {
            at += single;
            continue;
        }
        l.group_counts.push_back(at);
        const int32_t count = le32_at(bytes, at);
        at += 4 + 8 + size_t(count) * (4 + single);
    }
    return l;
}

// One damage: the file cut to `cut` bytes, or `length` bytes at `offset`
// replaced by `value`.
struct Damage {
    std::string what;
    size_t cut = std::string::npos;
    size_t offset = 0;
    uint32_t value = 0;
    size_t length = 4;
};

uint32_t bits_of(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// "TEXT N" or "TEXT N = V", built in steps (see the Release build's notes on
// chains of + with literals).
std::string described(const char* text, int64_t n) {
    std::string out = text;
    out += ' ';
    out += std::to_string(n);
    return out;
}
std::string described(const char* text, int64_t n, int64_t v) {
    std::string out = described(text, n);
    out += " = ";
    out += std::to_string(v);
    return out;
}

std::vector<Damage> damages_for(const std::string& bytes, uint32_t seed) {
    std::vector<Damage> list;
    const size_t size = bytes.size();
    const Layout l = scan(bytes);

    // Cuts: inside the header, at and around the start of each part, and
    // spread over the whole file.
    std::vector<size_t> cuts = {0, 1, 3, 4, 8, 47, 48, 83, 84, 85, 88};
    for (size_t place : {l.skin_vertices, l.triangles, l.frames})
        for (size_t delta : {size_t(0), size_t(1), size_t(5)}) cuts.push_back(place + delta), cuts.push_back(place - delta);
    for (size_t k = 1; k <= 16; ++k) cuts.push_back(size * k / 17);
    cuts.push_back(size - 1);
    cuts.push_back(size - 4);
    for (size_t cut : cuts)
        if (cut < size) list.push_back({described("cut at", int64_t(cut)), cut});

    // The header's counts, each set to values that are too small, too large,
    // negative or near the limits of the heap.
    const char* count_names[] = {"num_skins", "skin_width", "skin_height", "num_verts", "num_tris", "num_frames"};
    for (int field = 0; field < 6; ++field) {
        const size_t offset = 48 + 4 * size_t(field);
        const int32_t original = le32_at(bytes, offset);
        const int32_t values[] = {0,
                                  1,
                                  -1,
                                  original - 1,
                                  original + 1,
                                  original * 2,
                                  std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::min(),
                                  65536,
                                  0x10000001};
        for (int32_t v : values) {
            std::string what = count_names[field];
            what += " = ";
            what += std::to_string(v);
            list.push_back({what, std::string::npos, offset, uint32_t(v)});
        }
    }

    // The header's numbers: scale, origin and radius as NaN, infinities,
    // zero and huge values.
    const uint32_t odd_numbers[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0, bits_of(1e30f), bits_of(-1e30f)};
    for (size_t offset : {size_t(8), size_t(20), size_t(32)})
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t v = odd_numbers[(offset / 4 + k) % 6];
            list.push_back({described("number at", int64_t(offset), v), std::string::npos,
                            offset, v});
        }

    // Further in: the first skin's type, the first skin vertex, the first
    // and last triangle's corners and facing, the frames' types and group
    // counts, and a normal index past the table.
    const auto alter = [&](const char* what, size_t offset, uint32_t value, size_t length = 4) {
        if (offset + length <= size) list.push_back({what, std::string::npos, offset, value, length});
    };
    alter("skin type 2", 84, 2);
    alter("skin type 1", 84, 1);
    alter("skin vertex s = -1", l.skin_vertices + 4, uint32_t(-1));
    alter("skin vertex t beyond the skin", l.skin_vertices + 8, 0x7FFFFFFF);
    alter("skin vertex on_seam = 7", l.skin_vertices, 7);
    alter("first triangle's corner = num_verts", l.triangles + 4, uint32_t(l.verts));
    alter("first triangle's corner = -1", l.triangles + 8, uint32_t(-1));
    alter("last triangle's corner = num_verts", l.triangles + 16 * size_t(l.tris > 0 ? l.tris - 1 : 0) + 12,
          uint32_t(l.verts));
    alter("first triangle faces 5", l.triangles, 5);
    for (size_t offset : l.frame_types) alter("frame type 2", offset, 2);
    for (size_t offset : l.group_counts) {
        alter("group count 0", offset, 0);
        alter("group count huge", offset, 0x7FFFFFFF);
    }
    if (!l.frame_types.empty()) {
        const size_t first = l.frame_types[0] + 4;
        const size_t vertex = le32_at(bytes, l.frame_types[0]) == 0 ? first + 24 : first + 4 + 8 + 4 + 24;
        alter("normal index 200", vertex + 3, 200, 1);
    }

    // Random bytes: half in the first 512 bytes, where the counts and
    // types are, half anywhere.
    std::mt19937 random(seed);
    for (int k = 0; k < 8 && size > 0; ++k) {
        const size_t range = k % 2 ? size : std::min<size_t>(size, 512);
        const size_t offset = random() % range;
        const uint32_t value = random() & 0xFF;
        list.push_back({described("byte", int64_t(offset), value), std::string::npos, offset,
                        value, 1});
    }

    if (size > small_model_bytes && list.size() > damages_of_a_large_model) {
        std::vector<Damage> sampled;
        const size_t step = list.size() / damages_of_a_large_model;
        for (size_t i = seed % step; i < list.size(); i += step) sampled.push_back(list[i]);
        list.swap(sampled);
    }
    return list;
}

std::string damaged(const std::string& bytes, const Damage& d) {
    if (d.cut != std::string::npos) return bytes.substr(0, d.cut);
    std::string out = bytes;
    for (size_t i = 0; i < d.length && d.offset + i < out.size(); ++i) out[d.offset + i] = char(d.value >> (8 * i));
    return out;
}

uint8_t table_colormap(uint32_t level, uint32_t colour) { return uint8_t((colour * 5 + level * 3) & 255); }

class CorruptionTest : public ::testing::Test {
protected:
    // The target and the tables live outside the program's heap, so that
    // between two damaged files the heap must be empty.
    void SetUp() override {
        target_bytes.assign(4 + size_t(target_width) * target_height, 0);
        target = reinterpret_cast<Image*>(target_bytes.data());
        target->width = target_width;
        target->height = target_height;
        select_image_target(target);
        saved_colormap = colormap;
        saved_blendmap = blendmap;
        saved_lighting = lighting_map;
        colour_bytes.resize(colormap_bytes);
        for (uint32_t l = 0; l < colormap_levels; ++l)
            for (uint32_t c = 0; c < 256; ++c) colour_bytes[l * 256 + c] = table_colormap(l, c);
        colour_bytes[colormap_bytes - 1] = 0;
        colormap = colour_bytes.data();
        blend_bytes.resize(colour_pair_table_bytes);
        for (uint32_t i = 0; i < colour_pair_table_bytes; ++i) blend_bytes[i] = uint8_t(i * 7);
        blendmap = blend_bytes.data();
        light.assign(lighting_map_entries, 20);
        lighting_map = light.data();
        notransculling = 0;
        ASSERT_TRUE(mem_all_released());
    }
    void TearDown() override {
        colormap = saved_colormap;
        blendmap = saved_blendmap;
        lighting_map = saved_lighting;
        draw_context.target_pixels = nullptr;
        EXPECT_TRUE(mem_all_released());
    }

    // A loaded model is used as a model window would: the last frame and
    // skin chosen, an animation step, a pane drawn solid and lit, then as a
    // wireframe with markers; then, when asked, saved and loaded again.
    void use(Model* model, const std::string& label, bool save) {
        if (model->header.num_frames > 0) select_frame(model, model->header.num_frames - 1);
        if (model->header.num_skins > 0) select_skin(model, model->header.num_skins - 1);
        animation_tick(model);
        PaneView pane;
        pane_init(&pane, 0, 0, target_width - 1, target_height - 1, view_kind_main, model);
        project_pane(&pane);
        pane.lighting_mode = 2;
        draw_pane(&pane);
        pane.show_solid = 0;
        pane.show_wireframe = 1;
        pane.show_vertex_markers = 1;
        pane.redraw_state = pane_draw;
        draw_pane(&pane);
        pane_release(&pane);
        if (!save) return;

        ++saved;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (mdl_encode(model, &data, &size)) {
            const char* failure = nullptr;
            Model* again = load_mdl_from_memory("again.mdl", data, size, &failure);
            EXPECT_NE(again, nullptr) << label << ": the saved model does not load: " << (failure ? failure : "");
            if (again) {
                EXPECT_EQ(again->header.num_verts, model->header.num_verts) << label;
                EXPECT_EQ(again->header.num_tris, model->header.num_tris) << label;
                EXPECT_EQ(again->header.num_frames, model->header.num_frames) << label;
            }
            destroy_model(again);
            mem_free(data);
        } else {
            ++unsaveable;
        }
    }

    // Every damage of one model's bytes.
    void sweep(const std::string& name, const std::string& bytes, uint32_t seed) {
        int saves_left = saves_for(bytes.size());
        for (const Damage& d : damages_for(bytes, seed)) {
            std::string label = name;
            label += ", ";
            label += d.what;
            const std::string file = damaged(bytes, d);
            const char* failure = nullptr;
            Model* model =
                load_mdl_from_memory(name.c_str(), reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()),
                                     &failure);
            ++damages;
            if (!model) {
                ++refused;
                const bool known = failure == mdl_error_open || failure == mdl_error_not_mdl ||
                                   failure == mdl_error_version || failure == mdl_error_data;
                EXPECT_TRUE(known) << label << ": refused without one of the loader's texts";
            } else {
                use(model, label, saves_left > 0);
                --saves_left;
                destroy_model(model);
            }
            ASSERT_TRUE(mem_all_released()) << label << ": blocks were left behind";
        }
    }

    std::vector<uint8_t> target_bytes, colour_bytes, blend_bytes;
    Image* target = nullptr;
    uint8_t* saved_colormap = nullptr;
    uint8_t* saved_blendmap = nullptr;
    uint8_t* saved_lighting = nullptr;
    std::vector<uint8_t> light;
    int damages = 0, refused = 0, unsaveable = 0, saved = 0;
};

TEST_F(CorruptionTest, EveryCorpusModelDamagedIsRefusedOrDrawsAndSaves) {
    TARN_NEEDS_CORPUS();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_folder()))
        if (entry.path().extension() == ".mdl") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    uint32_t seed = 1;
    for (const std::string& path : files) sweep(std::filesystem::path(path).filename().string(), read_file(path), seed++);
    std::printf("%zu models, %d damaged files: %d refused, %d loaded and drawn, %d of them saved (%d could not be)\n",
                files.size(), damages, refused, damages - refused, saved, unsaveable);
    EXPECT_GT(refused, 0);
    EXPECT_GT(damages - refused, 0);
}

// The same on models built here, so that the sweep runs without the corpus
// too: frame groups, skin groups and a seam.
TEST_F(CorruptionTest, BuiltModelsDamagedAreRefusedOrDrawAndSave) {
    MdlBuilder plain;
    plain.skins = {BuilderSkinEntry{0, {}, {std::vector<uint8_t>(32, 7)}}};
    plain.skin_vertices = {{0, 0, 0}, {32, 7, 0}, {0, 4, 3}, {0, 2, 2}};
    plain.triangles = {{1, 0, 1, 2}, {0, 1, 2, 3}};
    const BuilderFrame a{"stand1", {{0, 0, 0, 1}, {10, 0, 0, 2}, {0, 10, 0, 3}, {5, 5, 9, 4}}};
    const BuilderFrame b{"stand2", {{1, 1, 1, 5}, {11, 0, 0, 6}, {0, 12, 0, 7}, {5, 6, 9, 8}}};
    plain.frames = {BuilderFrameEntry{false, {}, {a}}, BuilderFrameEntry{false, {}, {b}}};
    MdlBuilder groups = plain;
    groups.skins.push_back(BuilderSkinEntry{1, {0.1f, 0.2f}, {std::vector<uint8_t>(32, 9), std::vector<uint8_t>(32, 11)}});
    groups.frames = {BuilderFrameEntry{true, {0.1f, 0.2f}, {a, b}}, BuilderFrameEntry{false, {}, {b}}};
    sweep("plain.mdl", plain.bytes(), 101);
    sweep("groups.mdl", groups.bytes(), 102);
    std::printf("%d damaged files: %d refused, %d loaded and drawn, %d of them saved (%d could not be)\n", damages,
                refused, damages - refused, saved, unsaveable);
    EXPECT_GT(refused, 0);
    EXPECT_GT(damages - refused, 0);
}

} // namespace
