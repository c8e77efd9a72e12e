// Real models: every corpus model loads, survives a save and a second load
// within one packing step, and shows the facts documented for the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "support/test_support.h"

namespace {

// Gives the paths in sorted order, because directory_iterator yields entries in no particular
// order and the tests should run the same way each time. The extension is compared
// case-sensitively, so a file ending in ".MDL" would be left out.
std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_folder()))
        if (entry.path().extension() == ".mdl") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// An offset too close to the end gives 0 and reads nothing, so scan can walk a short file without
// leaving the string. That 0 looks the same as a stored zero. The memcpy allows any alignment and
// takes the host to be little-endian.
int32_t le32_at(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// What a reader of the file format finds, walked independently of the loader.
struct FileFacts {
    int32_t skin_groups = 0;
    int32_t frame_groups = 0;
    int32_t single_frames = 0;
    std::vector<std::vector<float>> group_intervals;
    size_t end_of_frames = 0;
    // Every entry in order: "skin", "frame", or a group with its count and
    // the bytes of its intervals.
    std::vector<std::string> entries;
};

std::string group_entry(const char* kind, const std::string& bytes, size_t intervals_at, int32_t count) {
    return std::string(kind) + " group " + std::to_string(count) + " " +
           bytes.substr(intervals_at, 4 * size_t(std::max(count, 0)));
}

FileFacts scan(const std::string& bytes) {
    FileFacts facts;
    const int32_t skins = le32_at(bytes, 48), width = le32_at(bytes, 52), height = le32_at(bytes, 56);
    const int32_t verts = le32_at(bytes, 60), tris = le32_at(bytes, 64), frames = le32_at(bytes, 68);
    size_t at = 84;
    const size_t picture = size_t(width) * size_t(height);
    for (int32_t i = 0; i < skins && at < bytes.size(); ++i) {
        if (le32_at(bytes, at) == 0) {
            facts.entries.push_back("skin");
            at += 4 + picture;
            continue;
        }
        ++facts.skin_groups;
        const int32_t count = le32_at(bytes, at + 4);
        facts.entries.push_back(group_entry("skin", bytes, at + 8, count));
        at += 8 + size_t(count) * (4 + picture);
    }
    at += 12 * size_t(verts) + 16 * size_t(tris);
    const size_t single = 24 + 4 * size_t(verts);
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t type = le32_at(bytes, at);
        at += 4;
        if (type == 0) {
            facts.entries.push_back("frame");
            ++facts.single_frames;
            at += single;
            continue;
        }
        ++facts.frame_groups;
        const int32_t count = le32_at(bytes, at);
        facts.entries.push_back(group_entry("frame", bytes, at + 12, count));
        at += 4 + 8;
        std::vector<float> intervals;
        for (int32_t k = 0; k < count; ++k, at += 4) intervals.push_back(single_value_of(uint32_t(le32_at(bytes, at))));
        facts.group_intervals.push_back(intervals);
        facts.single_frames += count;
        at += size_t(count) * single;
    }
    facts.end_of_frames = at;
    return facts;
}

TEST(Corpus, EveryModelLoadsAndRoundTripsWithinOnePackingStep) {
    TARN_NEEDS_CORPUS();
    const std::vector<std::string> files = corpus_files();
    ASSERT_EQ(files.size(), 79u);
    int32_t widest = 0, tallest = 0, most_verts = 0, most_tris = 0, most_frames = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = read_file(path);
        const FileFacts facts = scan(bytes);
        EXPECT_EQ(bytes.substr(0, 4), "IDPO");
        EXPECT_EQ(le32_at(bytes, 4), 6);
        EXPECT_EQ(+facts.skin_groups, 0);
        ASSERT_LE(+facts.end_of_frames, bytes.size());

        const char* failure = nullptr;
        Model* model = load_mdl(path.c_str(), &failure);
        ASSERT_NE(model, nullptr) << failure;
        const MdlHeader& h = model->header;
        EXPECT_EQ(+h.num_frames, +facts.single_frames);
        EXPECT_EQ(model->animation_count >= facts.frame_groups + 1, true);
        widest = std::max(widest, +h.skin_width);
        tallest = std::max(tallest, +h.skin_height);
        most_verts = std::max(most_verts, +h.num_verts);
        most_tris = std::max(most_tris, +h.num_tris);
        most_frames = std::max(most_frames, +h.num_frames);

        // Keep what saving must not change before the writer touches it.
        std::vector<ModelVertex> first_frame(model->frames[0], model->frames[0] + h.num_verts);

        uint8_t* data;
        uint32_t size;
        ASSERT_TRUE(mdl_encode(model, &data, &size));
        Model* again = load_mdl_from_memory(path.c_str(), data, size, &failure);
        // The saved file holds the same entries: single frames, frame
        // groups with their counts and interval bytes, single skins.
        EXPECT_EQ(scan(std::string(reinterpret_cast<const char*>(data), size)).entries, facts.entries);
        mem_free(data);
        ASSERT_NE(again, nullptr) << failure;
        const MdlHeader& g = again->header;
        EXPECT_EQ(+g.num_skins, +h.num_skins);
        EXPECT_EQ(+g.skin_width, +h.skin_width);
        EXPECT_EQ(+g.skin_height, +h.skin_height);
        EXPECT_EQ(+g.num_verts, +h.num_verts);
        EXPECT_EQ(+g.num_tris, +h.num_tris);
        EXPECT_EQ(+g.num_frames, +h.num_frames);
        EXPECT_EQ(std::memcmp(g.eye_position, h.eye_position, 12), 0);
        EXPECT_EQ(+g.flags, +h.flags);
        for (int32_t i = 0; i < h.num_skins; ++i)
            EXPECT_EQ(std::memcmp(again->skins[i], model->skins[i], image_bytes(model->skins[i])), 0);
        EXPECT_EQ(std::memcmp(again->skin_vertices, model->skin_vertices, sizeof(SkinVertex) * size_t(h.num_verts)), 0);
        EXPECT_EQ(std::memcmp(again->triangles, model->triangles, sizeof(Triangle) * size_t(h.num_tris)), 0);
        EXPECT_EQ(std::memcmp(model->frames[0], first_frame.data(), sizeof(ModelVertex) * first_frame.size()), 0);

        // One packing step, plus what the origin lost in becoming a single.
        fixed16 tolerance[3];
        for (int a = 0; a < 3; ++a) {
            fixed16 origin = INT32_MAX;
            for (int32_t f = 0; f < h.num_frames; ++f) origin = std::min(origin, +model->frame_infos[f].bbox_min[a]);
            const int64_t lost = std::abs(int64_t(origin) - fixed_from_single(g.scale_origin[a]));
            tolerance[a] = fixed16(fixed_from_single(g.scale[a]) + lost);
        }
        int64_t worst = 0;
        for (int32_t f = 0; f < h.num_frames; ++f) {
            ASSERT_EQ(std::memcmp(again->frame_infos[f].name, model->frame_infos[f].name, 16), 0) << "frame " << f;
            for (int32_t i = 0; i < h.num_verts; ++i) {
                const ModelVertex& a = model->frames[f][i];
                const ModelVertex& b = again->frames[f][i];
                const int64_t dx = std::abs(int64_t(a.x) - b.x), dy = std::abs(int64_t(a.y) - b.y),
                              dz = std::abs(int64_t(a.z) - b.z);
                if (dx > tolerance[0] || dy > tolerance[1] || dz > tolerance[2]) {
                    worst = std::max({worst, dx, dy, dz});
                }
                EXPECT_EQ(+b.nx, +a.nx);
                EXPECT_EQ(+b.s, +a.s);
                EXPECT_EQ(+b.on_seam, +a.on_seam);
            }
        }
        EXPECT_EQ(worst, 0) << "a position moved by more than one packing step";
        destroy_model(again);
        destroy_model(model);
        ASSERT_TRUE(mem_all_released());
    }
    // The corpus notes give 1920 × 480 as the largest skin (boss.mdl and
    // others); oldone.mdl holds one of 3840 × 480.
    EXPECT_EQ(widest, 3840);
    EXPECT_EQ(tallest, 480);
    EXPECT_EQ(most_verts, 1994);
    EXPECT_EQ(most_tris, 1944);
    EXPECT_EQ(most_frames, 198);
}

// Saving a model read back from a save writes the same bytes again. Reading
// and saving is a function of the bytes, so once it gives back its input,
// every later save does too: a model saved over and over never drifts.
TEST(Corpus, ASavedModelSavesToTheSameBytesEveryTime) {
    TARN_NEEDS_CORPUS();
    const auto encode = [](Model* model) {
        uint8_t* data;
        uint32_t size;
        EXPECT_TRUE(mdl_encode(model, &data, &size));
        std::string bytes(reinterpret_cast<const char*>(data), size);
        mem_free(data);
        return bytes;
    };
    // Every model is reloaded under the same made-up name, so a save that depended on the file
    // name would show up as a difference.
    const auto decode = [](const std::string& bytes) {
        const char* failure = nullptr;
        Model* model = load_mdl_from_memory("again.mdl", reinterpret_cast<const uint8_t*>(bytes.data()),
                                            uint32_t(bytes.size()), &failure);
        EXPECT_NE(model, nullptr) << failure;
        return model;
    };
    for (const std::string& path : corpus_files()) {
        SCOPED_TRACE(path);
        const char* failure = nullptr;
        Model* original = load_mdl(path.c_str(), &failure);
        ASSERT_NE(original, nullptr) << failure;
        const std::string first = encode(original);
        destroy_model(original);
        Model* model = decode(first);
        ASSERT_NE(model, nullptr);
        const std::string again = encode(model);
        destroy_model(model);
        // Compares the two saves, not the save with the corpus file, which may be packed
        // differently. Comparing as a bool keeps a failure from printing whole binary files.
        ASSERT_TRUE(again == first) << "the second save differs from the first";
        ASSERT_TRUE(mem_all_released());
    }
}

TEST(Corpus, DocumentedFactsHold) {
    TARN_NEEDS_CORPUS();
    const char* failure = nullptr;
    Model* boss = load_mdl(corpus_path("boss.mdl").c_str(), &failure);
    ASSERT_NE(boss, nullptr) << failure;
    EXPECT_EQ(+boss->header.num_verts, 1992);
    EXPECT_EQ(+boss->header.num_tris, 1944);
    EXPECT_EQ(+boss->header.num_frames, 106);
    EXPECT_EQ(+boss->header.skin_width, 1920);
    EXPECT_EQ(+boss->header.skin_height, 480);
    EXPECT_STREQ(+boss->display_name, "Chthon");
    destroy_model(boss);

    const std::string flame_path = corpus_path("flame.mdl");
    const std::string bytes = read_file(flame_path);
    const FileFacts facts = scan(bytes);
    ASSERT_EQ(+facts.frame_groups, 1);
    // These bytes follow the last frame, and the load below has to succeed in spite of them.
    EXPECT_EQ(bytes.size() - facts.end_of_frames, 126915u);
    ASSERT_EQ(facts.group_intervals[0].size(), 6u);

    Model* flame = load_mdl(flame_path.c_str(), &failure);
    ASSERT_NE(flame, nullptr) << failure;
    ASSERT_GE(+flame->animation_count, 2);
    // Group animations come before those made from names, so the file's one group is at index 0,
    // with an empty name.
    const Animation& group = flame->animations[0];
    EXPECT_EQ(+group.frame_count, 6);
    EXPECT_EQ(+group.name[0], '\0');
    ASSERT_NE(+group.intervals, nullptr);
    // The intervals are running end times, 0.1 up to 0.6, not durations. The scan is checked
    // within a small error, as tenths are not exact in a single; the loader must match the
    // converted bits exactly.
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(+facts.group_intervals[0][size_t(k)], 0.1 * (k + 1), 1e-6) << k;
        EXPECT_EQ(+group.intervals[k], fixed_from_single(single_bits_of(facts.group_intervals[0][size_t(k)])));
    }
    destroy_model(flame);
    EXPECT_TRUE(mem_all_released());
}

} // namespace
