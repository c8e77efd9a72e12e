// The MDL writer: packing origin and scale, the bounding radius, normal
// indices, frame groups and skin groups written back whole, and the save path that
// never loses the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/normal_table.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

// The bytes live in a local string, so the loader has them only for the length of the call. A
// failed load is reported here without ending the test, because ASSERT cannot be used in a
// function that returns a value; callers therefore check for null themselves and hand the model to
// destroy_model.
Model* load_builder(const MdlBuilder& builder) {
    const std::string bytes = builder.bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("w.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    EXPECT_NE(model, nullptr) << (failure ? failure : "");
    return model;
}

// Encodes the model and loads the bytes again.
Model* round_trip(Model* model, std::string* file = nullptr) {
    uint8_t* data;
    uint32_t size;
    EXPECT_TRUE(mdl_encode(model, &data, &size));
    if (data == nullptr) return nullptr;
    // The copy for the caller has to be taken here, before mem_free releases the encoded bytes.
    if (file != nullptr) file->assign(reinterpret_cast<char*>(data), size);
    const char* failure = nullptr;
    Model* again = load_mdl_from_memory("w.mdl", data, size, &failure);
    mem_free(data);
    EXPECT_NE(again, nullptr) << (failure ? failure : "");
    return again;
}

uint32_t le32_at(const std::string& bytes, size_t offset) {
    // Copied byte by byte because an offset into the string need not be aligned for a 32-bit read.
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

float single_at(const std::string& bytes, size_t offset) { return single_value_of(le32_at(bytes, offset)); }

// Offset of frame f's first packed vertex in a file written by the writer.
size_t vertex_offset(const Model* model, int32_t frame, int32_t vertex) {
    // Adds up the sections in file order: the 84-byte header, the skins with a 4-byte type each,
    // 12 bytes per texture vertex, 16 per triangle, then the frames. A frame is a 4-byte type, 24
    // bytes of its own header and 4 bytes per vertex. The last 28 step over the type and header of
    // frame f itself, so subtracting 28 from the result gives the frame's start. Multiplying by
    // the frame number works because groups are written as single frames of equal size.
    const MdlHeader& h = model->header;
    return 84 + size_t(h.num_skins) * (4 + size_t(h.skin_width * h.skin_height)) + 12 * size_t(h.num_verts) +
           16 * size_t(h.num_tris) + size_t(frame) * (4 + 24 + 4 * size_t(h.num_verts)) + 28 + 4 * size_t(vertex);
}

class WriterTest : public ::testing::Test {
protected:
    // Each test must give back its models and encoded buffers before it ends. A test that stops
    // early at an ASSERT may fail here a second time for that reason.
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

TEST_F(WriterTest, RepacksWithTheRangeOverTwoHundredFiftyFive) {
    MdlBuilder b = small_model({"a1", "a2", "b"});
    for (float& s : b.scale) s = 0.1f;
    b.scale_origin[1] = -3.0f;
    // Spreads the packed values unevenly: x reaches 17 * 4 + 40 * 2 = 148, y runs from 255 down to
    // 55, and z reaches 4 * 2 * 9 = 72. The three axes thus need three different steps, and the
    // normals run from 0 to 6.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 5; ++i)
            b.frames[size_t(f)].frames[0].vertices[size_t(i)] = {uint8_t(17 * i + 40 * f), uint8_t(255 - 50 * i),
                                                                 uint8_t(i * f * 9), uint8_t(i + f)};
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);

    // The extremes are gathered over the three frames together, since the file has one scale and
    // one origin for all its frames. Starting from the opposite limits lets the first vertex set
    // both ends.
    fixed16 low[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t i = 0; i < 5; ++i) {
            const fixed16 p[3] = {model->frames[f][i].x, model->frames[f][i].y, model->frames[f][i].z};
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);

    for (int a = 0; a < 3; ++a) {
        // The range divided by 255, rounded up: 255 gives (255 + 254) / 255 = 1, while 256 gives
        // 510 / 255 = 2. Rounded down, 255 steps would not reach the top of the range.
        const fixed16 step = fixed16((uint32_t(high[a] - low[a]) + 254) / 255);
        // This looks at the model that was encoded, not at the one read back: encoding also stores
        // the new scale in the model's header, as the bits of a single. The unary plus hands gtest
        // a value instead of a reference to the field.
        EXPECT_EQ(+model->header.scale[a], single_from_fixed(step)) << "axis " << a;
        EXPECT_EQ(le32_at(file, 8 + 4 * size_t(a)), single_from_fixed(step));
        EXPECT_EQ(le32_at(file, 20 + 4 * size_t(a)), single_from_fixed(low[a]));
        for (int32_t f = 0; f < 3; ++f) {
            EXPECT_EQ(model->frame_infos[f].bbox_min[a] >= low[a], true);
            for (int32_t i = 0; i < 5; ++i) {
                const fixed16 before[3] = {model->frames[f][i].x, model->frames[f][i].y, model->frames[f][i].z};
                const fixed16 after[3] = {again->frames[f][i].x, again->frames[f][i].y, again->frames[f][i].z};
                // Each coordinate moves up to the next step, never further.
                EXPECT_GE(int64_t(after[a]) - before[a], 0) << "frame " << f << " vertex " << i;
                EXPECT_LT(int64_t(after[a]) - before[a], step) << "frame " << f << " vertex " << i;
            }
        }
    }
    // The normals come back as the same table entries.
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(+again->frames[f][i].nx, +model->frames[f][i].nx);
    destroy_model(again);
    destroy_model(model);
}

// Intervals chosen so that no 16.16 value turns back into the same float:
// only the bits as read can give the file's bytes back.
const float odd_intervals[3] = {0.1f, 0.2000001f, 0.33333334f};

uint32_t bits_of(float f) { return single_bits_of(f); }

// The model read back from a save saves to the same bytes again.
void expect_saves_as(Model* again, const std::string& file) {
    std::string second;
    Model* third = round_trip(again, &second);
    EXPECT_TRUE(second == file) << "the second save differs from the first";
    destroy_model(third);
}

TEST_F(WriterTest, KeepsTheOtherHeaderFieldsAndWritesFrameGroupsBackWhole) {
    MdlBuilder b = small_model({"stand1"});
    b.eye_position[1] = -7.25f;
    b.sync_type = 1;
    b.flags = 0x21;
    b.size = 12.5f;
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {odd_intervals[0], odd_intervals[1], odd_intervals[2]};
    for (int i = 0; i < 3; ++i) group.frames.push_back(builder_frame("torch" + std::to_string(i + 1), 5, uint8_t(i)));
    b.frames.push_back(group);
    b.add_frame(builder_frame("last", 5, 9));
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->header.num_frames, 5); // in memory: single frames
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);

    EXPECT_EQ(file.substr(0, 4), "IDPO");
    EXPECT_EQ(le32_at(file, 4), 6u);
    EXPECT_EQ(single_at(file, 40), -7.25f);
    EXPECT_EQ(le32_at(file, 48), 1u); // entries: one skin
    EXPECT_EQ(le32_at(file, 68), 3u); // entries: stand1, the group, last
    EXPECT_EQ(le32_at(file, 72), 1u);
    EXPECT_EQ(le32_at(file, 76), 0x21u);
    EXPECT_EQ(single_at(file, 80), 12.5f);

    // The frame entries: a single frame, the group (type 1, count, box,
    // intervals as read, three frames without type words), a single frame.
    const size_t single = 24 + 4 * 5;
    size_t at = 84 + (4 + 32) + 12 * 5 + 16 * 2;
    EXPECT_EQ(le32_at(file, at), 0u);
    EXPECT_EQ(std::string(file.data() + at + 12, 6), "stand1");
    at += 4 + single;
    EXPECT_EQ(le32_at(file, at), 1u);
    EXPECT_EQ(le32_at(file, at + 4), 3u);
    // The group's box is the box around its frames' boxes.
    for (int a = 0; a < 3; ++a) {
        uint8_t low = 255, high = 0;
        for (int k = 0; k < 3; ++k) {
            low = std::min(low, uint8_t(file[at + 28 + k * single + size_t(a)]));
            high = std::max(high, uint8_t(file[at + 28 + k * single + 4 + size_t(a)]));
        }
        EXPECT_EQ(uint8_t(file[at + 8 + size_t(a)]), low) << a;
        EXPECT_EQ(uint8_t(file[at + 12 + size_t(a)]), high) << a;
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(le32_at(file, at + 16 + 4 * size_t(k)), bits_of(odd_intervals[k])) << k;
    EXPECT_EQ(std::string(file.data() + at + 28 + 8, 6), "torch1");
    at += 4 + 4 + 8 + 12 + 3 * single;
    EXPECT_EQ(le32_at(file, at), 0u);
    EXPECT_EQ(std::string(file.data() + at + 12, 4), "last");
    EXPECT_EQ(file.size(), at + 4 + single);

    ASSERT_EQ(+again->header.num_frames, 5);
    for (int32_t f = 0; f < 5; ++f)
        EXPECT_EQ(std::memcmp(again->frame_infos[f].name, model->frame_infos[f].name, 16), 0);
    ASSERT_EQ(+again->frame_group_count, 1);
    EXPECT_EQ(+again->frame_groups[0].first_frame, 1);
    EXPECT_EQ(+again->frame_groups[0].frame_count, 3);
    ASSERT_EQ(+again->animation_count, 4); // the group, then by name: stand, torch, last
    EXPECT_EQ(+again->animations[0].first_frame, 1);
    ASSERT_NE(+again->animations[0].intervals, nullptr);
    EXPECT_EQ(+again->animations[0].intervals[2], fixed_from_single(bits_of(odd_intervals[2])));
    EXPECT_EQ(+again->animations[2].intervals, nullptr);

    expect_saves_as(again, file); // a second save writes the same bytes
    destroy_model(again);
    destroy_model(model);
}

// Skin groups of one and of several pictures among single skins: the file
// counts entries, each group goes back with its count and intervals as read.
TEST_F(WriterTest, WritesSkinGroupsBackWhole) {
    MdlBuilder b = small_model();
    BuilderSkinEntry group;
    group.type = 1;
    group.intervals = {odd_intervals[0], odd_intervals[1], odd_intervals[2]};
    group.pictures = {std::vector<uint8_t>(32, 20), std::vector<uint8_t>(32, 21), std::vector<uint8_t>(32, 22)};
    b.skins.push_back(group);
    BuilderSkinEntry lone;
    lone.type = 1;
    lone.intervals = {odd_intervals[2]};
    lone.pictures = {std::vector<uint8_t>(32, 30)};
    b.skins.push_back(lone);
    b.add_skin(40);
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->header.num_skins, 6);
    ASSERT_EQ(+model->skin_entry_count, 4);

    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(le32_at(file, 48), 4u);
    size_t at = 84;
    EXPECT_EQ(le32_at(file, at), 0u);
    at += 4 + 32;
    EXPECT_EQ(le32_at(file, at), 1u);
    EXPECT_EQ(le32_at(file, at + 4), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(le32_at(file, at + 8 + 4 * size_t(k)), bits_of(odd_intervals[k]));
    EXPECT_EQ(uint8_t(file[at + 20]), 20);
    EXPECT_EQ(uint8_t(file[at + 20 + 64]), 22);
    at += 8 + 12 + 3 * 32;
    EXPECT_EQ(le32_at(file, at), 1u);
    EXPECT_EQ(le32_at(file, at + 4), 1u);
    EXPECT_EQ(le32_at(file, at + 8), bits_of(odd_intervals[2]));
    at += 12 + 32;
    EXPECT_EQ(le32_at(file, at), 0u);
    EXPECT_EQ(uint8_t(file[at + 4]), 40);

    ASSERT_EQ(+again->skin_entry_count, 4);
    const int32_t firsts[4] = {0, 1, 4, 5}, counts[4] = {1, 3, 1, 1}, grouped[4] = {0, 1, 1, 0};
    for (int32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(+again->skin_entries[e].first_picture, firsts[e]) << e;
        EXPECT_EQ(+again->skin_entries[e].picture_count, counts[e]) << e;
        EXPECT_EQ(+again->skin_entries[e].is_group, grouped[e]) << e;
    }
    EXPECT_EQ(+again->skin_entries[1].intervals[1].bits, bits_of(odd_intervals[1]));
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(std::memcmp(again->skins[k], model->skins[k], image_bytes(model->skins[k])), 0) << k;
    expect_saves_as(again, file);
    destroy_model(again);
    destroy_model(model);
}

TEST_F(WriterTest, PacksARangeOfTwoHundredFiftyFiveUnitsInWholeSteps) {
    MdlBuilder b = small_model();
    b.scale_origin[0] = -127.5f;
    b.frames[0].frames[0].vertices[0][0] = 0;
    b.frames[0].frames[0].vertices[4][0] = 255; // x spans -127.5 .. +127.5
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->frames[0][4].x, 127 * 65536 + 32768);
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(single_at(file, 8), 1.0f);
    // The range is 255 * 65536 fixed units, an exact multiple of 255. Adding 254 before the
    // division must not push the step to 65537, or the top vertex would no longer pack to 255 at
    // exactly one unit per step.
    EXPECT_EQ(fixed_from_single(le32_at(file, 8)), 65536);
    EXPECT_EQ(uint8_t(file[vertex_offset(model, 0, 4)]), 255);
    EXPECT_EQ(uint8_t(file[vertex_offset(model, 0, 0)]), 0);
    destroy_model(again);
    destroy_model(model);
}

TEST_F(WriterTest, GivesAFlatAxisAStepAndKeepsItsCoordinate) {
    MdlBuilder b = small_model();
    b.scale_origin[2] = 5.0f;
    for (auto& v : b.frames[0].frames[0].vertices) v[2] = 0; // every z is 5.0
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    // A range of 0 would give (0 + 254) / 255 = 0 as the step, so the writer needs a case of its
    // own for it. The coordinate still comes back exactly, since it is the origin itself.
    EXPECT_GT(single_at(file, 16), 0.0f);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(+again->frames[0][i].z, 5 * 65536);
    destroy_model(again);
    destroy_model(model);
}

TEST_F(WriterTest, BoundingRadiusIsTheFarthestBoxCorner) {
    MdlBuilder b = small_model();
    b.scale_origin[0] = -3.0f;
    // No vertex lies on the corner that counts. The farthest one, at (1, 4, 0), is about 4.12 from
    // the origin, while the corner with the larger magnitude of each axis, (3, 4, 0), is 5 away. A
    // radius measured from the vertices would therefore fail.
    b.frames[0].frames[0].vertices = {{0, 0, 0, 0}, {4, 4, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}};
    Model* model = load_builder(b); // x in -3 .. 1, y in 0 .. 4, z 0: corner (3, 4, 0)
    ASSERT_NE(model, nullptr);
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    // y's top unpacks at 255 steps of 1029/65536: 4.00383 units.
    const double top_y = 255.0 * 1029 / 65536;
    EXPECT_NEAR(single_at(file, 32), std::sqrt(9.0 + top_y * top_y), 2.0 / 65536);
    // Like the scale, the radius is stored back in the encoded model, bit for bit as in the file.
    EXPECT_EQ(+model->header.bounding_radius, le32_at(file, 32));
    destroy_model(again);
    destroy_model(model);
}

TEST_F(WriterTest, BoundingRadiusOfAHugeModelDoesNotOverflow) {
    MdlBuilder b = small_model();
    // 255 steps of 200 span 51000 units, which is 3342336000 in fixed point: too much for a signed
    // 32-bit number, though an unsigned one holds it.
    for (int a = 0; a < 3; ++a) {
        b.scale[a] = 200.0f;
        b.scale_origin[a] = -25000.0f;
    }
    b.frames[0].frames[0].vertices[1] = {255, 255, 255, 0}; // (26000, 26000, 26000)
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    // About 45033 units, beyond the 32767 a signed 16.16 number can reach, so the radius has to be
    // worked out in a wider type.
    const double expected = 26000.0 * std::sqrt(3.0);
    EXPECT_NEAR(single_at(file, 32), expected, expected * 1e-6);
    const int64_t step = fixed_from_single(le32_at(file, 8));
    EXPECT_LE(std::abs(int64_t(again->frames[0][1].x) - model->frames[0][1].x), step);
    destroy_model(again);
    destroy_model(model);
}

// Saving an unchanged model must not move it: the file read back packs to
// the same bytes, however the range falls against the 255 steps (ranges just
// above a multiple of 255 are the ones a rounded-down packing shrinks).
TEST_F(WriterTest, SavingAModelReadBackWritesTheSameBytes) {
    // Both ends are raw fixed-point values, so 65536 is one unit.
    struct Case {
        fixed16 low, high;
    };
    // The small ranges sit around the edge: 254 and 255 take a step of 1, and 256 takes 2. With
    // the step rounded down to 1, a range of 256 would end at 255 and shrink on saving. From -100
    // to 2196 is 2296, one more than 9 * 255, and takes a step of 10.
    const Case cases[] = {
        {0, 1},           {0, 254},          {0, 255},         {0, 256},          {-100, 2196},
        {0, 76300},       {0, 76500},        {0, 3276800},     {-1572864, 1703936}, {-6782976, 6782977},
        {-120000000, 30000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.low << " .. " << c.high);
        Model* model = load_builder(small_model());
        ASSERT_NE(model, nullptr);
        for (int32_t i = 0; i < 5; ++i) {
            // Five points spread over the range, the middle one moved 7 down so that it falls off
            // the regular spacing. In the first case that puts it at -7, below the low end, and
            // widens the range. Positions are set in the loaded model because the builder's bytes
            // could not express them.
            const fixed16 at = c.low + fixed16((int64_t(c.high) - c.low) * i / 4 - (i == 2 ? 7 : 0));
            model->frames[0][i].x = at;
            // Mirrors x, so that y meets the rounding from the other end of the range.
            model->frames[0][i].y = c.high - (at - c.low);
            model->frames[0][i].z = i % 2 ? c.low : c.high;
        }
        std::string first;
        Model* current = round_trip(model, &first);
        ASSERT_NE(current, nullptr);
        for (int cycle = 0; cycle < 100; ++cycle) {
            std::string again;
            Model* next = round_trip(current, &again);
            ASSERT_NE(next, nullptr);
            destroy_model(current);
            current = next;
            // Compared with the first save rather than the one before, so a slow drift over the
            // 100 rounds would show too. The model's own save was number 1, hence cycle 0 is save
            // 2.
            ASSERT_EQ(again, first) << "save " << cycle + 2;
        }
        destroy_model(current);
        destroy_model(model);
    }
}

TEST_F(WriterTest, ChoosesTheNormalWithTheLargestDotProductLaterOnTies) {
    // An entry finds itself because vectors of equal length have their largest product with
    // themselves. With ties going to the later index, this would also fail for an entry repeated
    // further down the table.
    for (int32_t i = 0; i < normal_count; ++i)
        EXPECT_EQ(mdl_normal_index(normal_table[i][0], normal_table[i][1], normal_table[i][2]), i);
    // Halfway between entries 3 and 7, their products are equal and largest.
    EXPECT_EQ(mdl_normal_index(normal_table[3][0] + normal_table[7][0], normal_table[3][1] + normal_table[7][1],
                               normal_table[3][2] + normal_table[7][2]),
              7);
    EXPECT_EQ(mdl_normal_index(0, 0, 0), normal_count - 1); // every product is 0
}

TEST_F(WriterTest, WritesASkinOfAnotherSizeCroppedOrPadded) {
    MdlBuilder b = small_model();
    Model* model = load_builder(b);
    ASSERT_NE(model, nullptr);
    Image* small = image_alloc(3, 2);
    std::memset(small->pixels, 9, 6);
    // The model's skin is replaced, so the old image is freed here and the new one goes to the
    // model, which releases it in destroy_model. The shown skin has to follow, or the model could
    // keep a pointer to the freed image. The header keeps its skin size, which the writer goes by.
    mem_free(model->skins[0]);
    model->skins[0] = small;
    model->shown_skin = small;
    std::string file;
    Model* again = round_trip(model, &file);
    ASSERT_NE(again, nullptr);
    const uint8_t* skin = again->skins[0]->pixels;
    EXPECT_EQ(+skin[0], 9);
    EXPECT_EQ(+skin[2], 9);
    // The skin in the file is 8 pixels wide. Index 3 lies right of the small image, 8 + 2 is the
    // last pixel of its second row, and 16 begins the third row, which it does not have; what it
    // does not cover is written as 0.
    EXPECT_EQ(+skin[3], 0);
    EXPECT_EQ(+skin[8 + 2], 9);
    EXPECT_EQ(+skin[16], 0);
    destroy_model(again);
    destroy_model(model);
}

TEST_F(WriterTest, SavesThroughATemporaryFileAndReportsFailure) {
    ScratchDir dir;
    Model* model = load_builder(small_model({"one"}));
    ASSERT_NE(model, nullptr);
    const std::string path = dir.file("saved.mdl");
    ASSERT_TRUE(save_mdl(path.c_str(), model));
    const std::string first = read_file(path);
    uint8_t* data;
    uint32_t size;
    ASSERT_TRUE(mdl_encode(model, &data, &size));
    EXPECT_EQ(first, std::string(reinterpret_cast<char*>(data), size));
    mem_free(data);

    // A target in a directory that does not exist.
    EXPECT_FALSE(save_mdl(dir.file("missing/saved.mdl").c_str(), model));
    EXPECT_FALSE(file_exists(dir.file("missing")));

    // A model that cannot make a file leaves the old file as it was and no
    // temporary file behind.
    const int32_t verts = model->header.num_verts;
    // With no vertices the model cannot be encoded. The count is put back before the model is used
    // or destroyed again.
    model->header.num_verts = 0;
    EXPECT_FALSE(save_mdl(path.c_str(), model));
    model->header.num_verts = verts;
    EXPECT_EQ(read_file(path), first);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // The one entry is saved.mdl; a temporary file left by either failed save would make it two.
    EXPECT_EQ(entries, 1);
    destroy_model(model);
}

} // namespace
