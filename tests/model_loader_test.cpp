// The MDL loader on small models built byte by byte: the unpacking, frame
// groups, the animation naming rule, the derived triangle lists, objects
// and edges, the initial state and the failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/normal_table.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

// Clears the failure text first, so a caller may pass an uninitialised pointer and still print it.
Model* load_bytes(const std::string& bytes, const char** failure, const char* name = "test.mdl") {
    *failure = nullptr;
    return load_mdl_from_memory(name, bytes_of(bytes), uint32_t(bytes.size()), failure);
}

// A failed load is reported here but null is still returned, so each caller asserts on the result
// before using it. The caller also destroys the model.
Model* load_ok(const MdlBuilder& builder) {
    const char* failure;
    Model* model = load_bytes(builder.bytes(), &failure);
    EXPECT_NE(model, nullptr) << (failure ? failure : "");
    return model;
}

// The lists live in unaligned heap blocks: copied entry by entry.
std::vector<int32_t> triangles_of(const VertexTriangles* list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->count; ++i) out.push_back(list->triangles[i]);
    return out;
}
std::vector<int32_t> vertices_of(const ObjectVertices* list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->count; ++i) out.push_back(list->vertices[i]);
    return out;
}

// A name may fill all 16 bytes with no NUL after it, so the length is bounded.
std::string animation_name(const Animation& animation) {
    return std::string(animation.name, strnlen(animation.name, 16));
}

class LoaderTest : public ::testing::Test {
protected:
    // Runs after every test of the fixture, also when an ASSERT returned early; a model left alive
    // by such a return is then reported as a leak too.
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

TEST_F(LoaderTest, UnpacksPositionsNormalsAndSkinCoordinates) {
    // The fixture has five vertices, two triangles, an 8 × 4 skin filled with 7 and, by default,
    // one frame called "frame1". Scale is 1 and origin 0 on an axis that a test leaves alone, as y
    // shows below.
    MdlBuilder b = small_model();
    b.scale[0] = 0.5f;
    b.scale_origin[0] = -24.0f;
    b.scale[2] = 0.25f;
    b.scale_origin[2] = 3.0f;
    // Three packed coordinates, then the index into the normal table.
    b.frames[0].frames[0].vertices[0] = {255, 10, 4, 0};
    b.frames[0].frames[0].bbox_min = {2, 1, 0, 99};
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);

    const ModelVertex& v = model->frames[0][0];
    EXPECT_EQ(+v.x, 6782976); // 255 × 0.5 - 24 = 103.5
    EXPECT_EQ(+v.y, 10 * 65536);
    // Positions are 16.16 fixed point: 4 × 0.25 + 3 = 4.0, which is 262144.
    EXPECT_EQ(+v.z, 4 * 16384 + 3 * 65536);
    // Entry 0 of the normal table in 16.16, about -0.526, 0 and 0.851.
    EXPECT_EQ(+v.nx, -34454);
    EXPECT_EQ(+v.ny, 0);
    EXPECT_EQ(+v.nz, 55748);
    const ModelVertex& w = model->frames[0][3];
    EXPECT_EQ(+w.on_seam, 1);
    EXPECT_EQ(+w.s, 7);
    EXPECT_EQ(+w.t, 3);
    EXPECT_EQ(+w.nx, +normal_table[3][0]);
    // The bounds are unpacked with the same scale and origin as the vertices: 2 × 0.5 - 24 = -23.
    EXPECT_EQ(+model->frame_infos[0].bbox_min[0], 2 * 32768 - 24 * 65536);
    EXPECT_EQ(+model->frame_infos[0].bbox_min[1], 65536);
    EXPECT_EQ(std::string(model->frame_infos[0].name), "frame1");
    EXPECT_EQ(+model->skins[0]->width, 8);
    EXPECT_EQ(+model->skins[0]->height, 4);
    // Index 31 is the last pixel of 8 × 4, so the picture was read to its end.
    EXPECT_EQ(+model->skins[0]->pixels[31], 7);
    destroy_model(model);
}

TEST_F(LoaderTest, KeepsTheHeaderAndSetsTheInitialState) {
    MdlBuilder b = small_model({"a1", "a2"});
    b.sync_type = 1;
    b.flags = 8;
    b.eye_position[2] = 22.5f;
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);

    EXPECT_EQ(std::memcmp(model->header.ident, "IDPO", 4), 0);
    EXPECT_EQ(+model->header.num_frames, 2);
    EXPECT_EQ(+model->header.sync_type, 1);
    EXPECT_EQ(+model->header.flags, 8);
    // The header keeps singles as raw bits, hence the conversion. 22.5 is exact in a single, so
    // plain equality works.
    EXPECT_EQ(single_value_of(model->header.eye_position[2]), 22.5f);
    EXPECT_STREQ(+model->file_name, "test.mdl");
    EXPECT_STREQ(+model->display_name, "Test");

    EXPECT_EQ(+model->current_skin, 0);
    // Pointers are compared here and for shown_vertices: the shown skin and frame alias the
    // model's own tables and are not copies.
    EXPECT_EQ(+model->shown_skin, +model->skins[0]);
    EXPECT_EQ(+model->current_frame, 0);
    EXPECT_EQ(+model->shown_vertices, +model->frames[0]);
    EXPECT_EQ(+model->current_animation, 0);
    EXPECT_EQ(+model->playing, 0);
    EXPECT_EQ(+model->spinning, 0);
    EXPECT_EQ(+model->frame_duration, 100);
    EXPECT_EQ(+model->roll, 0);
    EXPECT_EQ(+model->pitch, -1024);
    EXPECT_EQ(+model->yaw, 2048);
    EXPECT_EQ(+model->top_colour, 1);
    EXPECT_EQ(+model->bottom_colour, 6);
    EXPECT_EQ(+model->current_object, 0);
    // -1 stands for no vertex, because 0 is a valid index.
    EXPECT_EQ(+model->hovered_vertex, -1);
    EXPECT_EQ(+model->needs_transform, 1);
    EXPECT_EQ(+model->skin_changed, 1);
    // These two pointers start out null, whereas blend_vertices must already be allocated after a
    // load.
    EXPECT_EQ(+model->translated_skin, nullptr);
    EXPECT_EQ(+model->draw_vertices, nullptr);
    for (int32_t i = 0; i < model->header.num_verts; ++i) {
        EXPECT_EQ(+model->vertex_flags[i], 0);
        EXPECT_EQ(+model->vertex_in_scope[i], 0);
    }
    ASSERT_NE(+model->blend_vertices, nullptr);
    // The drawing order starts as the identity, with every depth key 0.
    for (int32_t i = 0; i < model->header.num_tris; ++i) {
        EXPECT_EQ(+model->model_triangle_order[i].triangle, i);
        EXPECT_EQ(+model->model_triangle_order[i].depth_key, 0);
    }
    destroy_model(model);
}

TEST_F(LoaderTest, ExpandsFrameGroupsWithTheirAnimationsFirst) {
    MdlBuilder b = small_model({"stand1"});
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (int i = 1; i <= 5; ++i) group.frames.push_back(builder_frame("flame" + std::to_string(i), 5, uint8_t(i)));
    b.frames.push_back(group);
    b.add_frame(builder_frame("stand2", 5, 9));
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);

    EXPECT_EQ(+model->header.num_frames, 7);
    EXPECT_EQ(std::string(model->frame_infos[1].name), "flame1");
    EXPECT_EQ(std::string(model->frame_infos[5].name), "flame5");
    EXPECT_EQ(std::string(model->frame_infos[6].name), "stand2");
    EXPECT_EQ(+model->frames[3][1].x, (1 + 3) * 65536);
    EXPECT_EQ(+model->frames[6][0].x, 9 * 65536);

    ASSERT_EQ(+model->animation_count, 4);
    const Animation& g = model->animations[0];
    EXPECT_EQ(+g.first_frame, 1);
    EXPECT_EQ(+g.frame_count, 5);
    EXPECT_EQ(animation_name(g), "");
    ASSERT_NE(+g.intervals, nullptr);
    EXPECT_EQ(+g.intervals[0], fixed_from_single(single_bits_of(0.1f)));
    EXPECT_EQ(+g.intervals[4], 32768);
    // The group itself, with its intervals as read and as 16.16, and where
    // each frame belongs.
    ASSERT_EQ(+model->frame_group_count, 1);
    EXPECT_EQ(+model->frame_groups[0].first_frame, 1);
    EXPECT_EQ(+model->frame_groups[0].frame_count, 5);
    EXPECT_EQ(+model->frame_groups[0].intervals[2].bits, single_bits_of(0.3f));
    EXPECT_EQ(+model->frame_groups[0].intervals[2].seconds, fixed_from_single(single_bits_of(0.3f)));
    const int32_t group_of[7] = {-1, 0, 0, 0, 0, 0, -1};
    for (int32_t f = 0; f < 7; ++f) EXPECT_EQ(model_frame_group(model, f), group_of[f]) << f;
    // The name-derived animations still cover every frame once.
    EXPECT_EQ(animation_name(model->animations[1]), "stand");
    EXPECT_EQ(+model->animations[1].frame_count, 1);
    EXPECT_EQ(animation_name(model->animations[2]), "flame");
    EXPECT_EQ(+model->animations[2].first_frame, 1);
    EXPECT_EQ(+model->animations[2].frame_count, 5);
    EXPECT_EQ(+model->animations[2].intervals, nullptr);
    EXPECT_EQ(+model->animations[3].first_frame, 6);
    destroy_model(model);
}

TEST_F(LoaderTest, ReadsASkinGroupAsOneSkinOfSeveralPictures) {
    MdlBuilder b = small_model();
    BuilderSkinEntry group;
    group.type = 1;
    group.intervals = {0.1f, 0.2f};
    group.pictures = {std::vector<uint8_t>(32, 20), std::vector<uint8_t>(32, 21)};
    b.skins.push_back(group);
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->header.num_skins, 3);
    EXPECT_EQ(+model->skins[0]->pixels[0], 7);
    EXPECT_EQ(+model->skins[1]->pixels[0], 20);
    EXPECT_EQ(+model->skins[2]->pixels[31], 21);
    EXPECT_EQ(std::string(model->frame_infos[0].name), "frame1"); // the rest is read in step
    // Two skins as the game counts them: a single one, and the group of two
    // pictures with its intervals.
    ASSERT_EQ(+model->skin_entry_count, 2);
    EXPECT_EQ(+model->skin_entries[0].is_group, 0);
    EXPECT_EQ(+model->skin_entries[0].intervals, nullptr);
    EXPECT_EQ(+model->skin_entries[1].is_group, 1);
    EXPECT_EQ(+model->skin_entries[1].first_picture, 1);
    EXPECT_EQ(+model->skin_entries[1].picture_count, 2);
    EXPECT_EQ(+model->skin_entries[1].intervals[1].bits, single_bits_of(0.2f));
    const int32_t entry_of[4] = {0, 1, 1, -1};
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(model_skin_entry(model, p), entry_of[p]) << p;
    EXPECT_EQ(model_skin_picture(model, 1, 1), 2);
    EXPECT_EQ(model_skin_picture(model, 1, 2), -1);
    EXPECT_EQ(model_skin_picture(model, 2, 0), -1);
    destroy_model(model);
}

// Many small groups: each one adds table entries while the file is read.
// The tables must come out exact and complete, and a file of this size must
// load as quickly as any other of its size.
TEST_F(LoaderTest, ReadsAFileOfManySmallGroups) {
    constexpr int32_t groups = 20000;
    MdlBuilder b = small_model({"first"});
    b.skins.clear();
    for (int32_t k = 0; k < groups; ++k) {
        BuilderSkinEntry skin;
        skin.type = 1;
        skin.intervals = {0.1f, 0.2f};
        // The fill value wraps at 256, so group 19999 is filled with 31 and 32. The checks below
        // apply the same cast.
        skin.pictures = {std::vector<uint8_t>(32, uint8_t(k)), std::vector<uint8_t>(32, uint8_t(k + 1))};
        b.skins.push_back(skin);

        BuilderFrameEntry group;
        group.group = true;
        group.intervals = {0.25f, 0.5f};
        group.frames = {builder_frame("g1", 5, uint8_t(k)), builder_frame("g2", 5, uint8_t(k + 7))};
        b.frames.push_back(group);
    }
    b.add_frame(builder_frame("last", 5, 200));
    const std::string bytes = b.bytes();

    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->header.num_skins, 2 * groups);
    for (int32_t k : {0, 1, groups / 2, groups - 1}) {
        EXPECT_EQ(+model->skins[2 * k]->pixels[0], uint8_t(k)) << k;
        EXPECT_EQ(+model->skins[2 * k + 1]->pixels[31], uint8_t(k + 1)) << k;
    }
    // "first" and "last" plus two frames per group, 40002 in all.
    const int32_t frames = 2 + 2 * groups;
    ASSERT_EQ(+model->header.num_frames, frames);
    EXPECT_EQ(std::string(model->frame_infos[frames - 1].name), "last");
    EXPECT_EQ(+model->frames[frames - 1][0].x, 200 * 65536);
    // The second frame of the last group: 19999 + 7 = 20006 wraps to 38, so vertex 1 has x = 39.
    EXPECT_EQ(+model->frames[frames - 2][1].x, (1 + uint8_t(groups - 1 + 7)) * 65536);
    // The group animations first, then first, g (all groups), last.
    ASSERT_EQ(+model->animation_count, groups + 3);
    for (int32_t k : {0, groups / 3, groups - 1}) {
        const Animation& a = model->animations[k];
        // Frame 0 is "first", so group k starts at 1 + 2k; the last one starts at 39999.
        EXPECT_EQ(+a.first_frame, 1 + 2 * k) << k;
        EXPECT_EQ(+a.frame_count, 2) << k;
        ASSERT_NE(+a.intervals, nullptr);
        EXPECT_EQ(+a.intervals[1], 32768);
    }
    EXPECT_EQ(animation_name(model->animations[groups + 1]), "g");
    // Names are compared without regard to group borders, so the frames of all groups form one
    // animation of 40000 frames.
    EXPECT_EQ(+model->animations[groups + 1].frame_count, 2 * groups);
    EXPECT_EQ(+model->animations[groups + 2].first_frame, frames - 1);
    destroy_model(model);
    ASSERT_TRUE(mem_all_released());

    // Cut among the skin groups, among the frame groups, and inside the
    // last group's second frame: the half-grown tables are released.
    const size_t skin_group_bytes = 4 + 4 + 8 + 2 * 32;
    // The first length ends 7 bytes into the skin group after the first 1000, inside its count
    // word. The last frame takes 48 bytes and each frame group 112, so the second length ends
    // within the fourth group from the end. The third drops the last frame and 24 of the 44 bytes
    // of the frame before it.
    for (size_t length : {84 + 1000 * skin_group_bytes + 7, bytes.size() - 400, bytes.size() - 48 - 24}) {
        const char* failure = nullptr;
        EXPECT_EQ(load_bytes(bytes.substr(0, length), &failure), nullptr) << length;
        EXPECT_STREQ(failure, "Unacceptable data encountered in MDL file");
        ASSERT_TRUE(mem_all_released()) << length;
    }
}

TEST_F(LoaderTest, IgnoresDataAfterTheLastFrame) {
    MdlBuilder b = small_model();
    b.trailing = std::string(1000, '\x5a');
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    destroy_model(model);
}

// ---------------------------------------------------------------------------
// Frame names into animations.
struct NamingCase {
    // Frame names in file order; each case becomes a model of its own.
    std::vector<std::string> frames;
    std::vector<std::string> expected; // "name first count"
};

// Only neighbouring frames are joined, so "run2" after "walk1" starts a new animation. The
// animation is named after its first frame, cut at the first digit and then stripped of one
// trailing '_': "stand_01" gives "stand", and "7up" gives an empty name.
TEST_F(LoaderTest, GroupsFramesIntoAnimationsByName) {
    const std::string sixteen = "abcdefghijklmnop";
    // It is a digit in the later name that joins two frames: "ru2" joins "run1" where '2' meets
    // 'n', but "painb1" does not join "pain4" where 'b' meets '4'.
    const NamingCase cases[] = {
        {{"run1", "run2", "run3", "run4", "run5", "run6"}, {"run 0 6"}},
        {{"stand_01", "stand_02", "stand_13"}, {"stand 0 3"}},
        {{"base"}, {"base 0 1"}},
        {{"pain1", "pain2", "pain3", "pain4", "painb1", "painb2", "painb3"}, {"pain 0 4", "painb 4 3"}},
        {{"run1", "ru2"}, {"run 0 2"}},                         // a digit before any difference
        {{"run1", "walk1", "run2"}, {"run 0 1", "walk 1 1", "run 2 1"}},
        {{"base", "base"}, {"base 0 2"}},                       // the NUL ends the comparison
        {{sixteen, sixteen}, {sixteen + " 0 1", sixteen + " 1 1"}}, // 16 equal bytes never match
        {{"deathb_1", "deathb_2", "deatha1"}, {"deathb 0 2", "deatha 2 1"}},
        {{"a__1"}, {"a_ 0 1"}},                                 // only one '_' is removed
        {{"7up", "8up"}, {" 0 2"}},
        {{"", "x"}, {" 0 1", "x 1 1"}},
    };
    for (const NamingCase& c : cases) {
        Model* model = load_ok(small_model(c.frames));
        ASSERT_NE(model, nullptr);
        std::vector<std::string> got;
        for (int32_t i = 0; i < model->animation_count; ++i) {
            const Animation& a = model->animations[i];
            got.push_back(animation_name(a) + " " + std::to_string(a.first_frame) + " " +
                          std::to_string(a.frame_count));
            EXPECT_EQ(+a.intervals, nullptr);
        }
        EXPECT_EQ(got, c.expected) << "first frame " << c.frames[0];
        destroy_model(model);
    }
}

// ---------------------------------------------------------------------------
// Derived structures.
TEST_F(LoaderTest, ListsTrianglesAroundEachVertexOncePerCorner) {
    MdlBuilder b = small_model();
    // The first number of a triangle is not a vertex; the other three are its corners. The second
    // triangle uses vertex 1 at two corners, so triangle 1 appears twice in that vertex's list.
    b.triangles = {{1, 0, 1, 2}, {1, 1, 3, 1}, {0, 2, 3, 4}};
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    const std::vector<std::vector<int32_t>> expected = {{0}, {0, 1, 1}, {0, 2}, {1, 2}, {2}};
    for (int32_t v = 0; v < 5; ++v) {
        const VertexTriangles* list = model->vertex_triangles[v];
        EXPECT_EQ(triangles_of(list), expected[size_t(v)])
            << "vertex " << v;
    }
    destroy_model(model);
}

TEST_F(LoaderTest, MakesOneObjectPerConnectedComponentByLowestVertex) {
    MdlBuilder b;
    b.add_skin(0);
    // Components {0, 5, 6}, {1} alone, {2, 3, 4, 7} joined through two triangles.
    for (int i = 0; i < 8; ++i) b.skin_vertices.push_back({0, i, 0});
    // Vertex 3 is shared by the first and third triangles and so ties 2 to 4 and 7. Triangle order
    // would put that component first; numbering by lowest vertex makes it the third. Vertex 1 is
    // in no triangle and still gets an object.
    b.triangles = {{1, 4, 7, 3}, {1, 6, 0, 5}, {1, 2, 3, 3}};
    b.add_frame(builder_frame("f", 8));
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);

    ASSERT_EQ(+model->object_count, 3);
    const std::vector<std::vector<int32_t>> expected = {{0, 5, 6}, {1}, {2, 3, 4, 7}};
    const char* names[] = {"Object1", "Object2", "Object3"};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_STREQ(+model->objects[k].name, +names[k]);
        EXPECT_EQ(+model->objects[k].parent, 0);
        const ObjectVertices* list = model->object_vertices[k];
        EXPECT_EQ(vertices_of(list), expected[size_t(k)]);
    }
    // Object numbers here count from 1, while objects and object_vertices are indexed from 0:
    // vertex 2 has number 3 and is listed under index 2.
    const int32_t owners[] = {1, 2, 3, 3, 3, 1, 1, 3};
    for (int32_t v = 0; v < 8; ++v) EXPECT_EQ(+model->vertex_object[v], +owners[v]) << "vertex " << v;
    destroy_model(model);
}

TEST_F(LoaderTest, NamesObjectsBeyondNine) {
    MdlBuilder b;
    b.add_skin(0);
    for (int i = 0; i < 12; ++i) b.skin_vertices.push_back({0, 0, 0});
    // All three corners are vertex 0, so the triangle joins nothing and each of the twelve
    // vertices becomes an object.
    b.triangles = {{1, 0, 0, 0}};
    b.add_frame(builder_frame("f", 12));
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(+model->object_count, 12);
    EXPECT_STREQ(+model->objects[11].name, "Object12");
    destroy_model(model);
}

TEST_F(LoaderTest, ListsEachUndirectedEdgeOnceInFirstUseOrder) {
    MdlBuilder b = small_model();
    // The second triangle repeats 1-2 in the other direction and adds 1-3 and 3-2. The third adds
    // nothing. The last one adds 4-4, since an edge from a vertex to itself is kept, and 4-0. An
    // edge keeps the direction in which it was first met.
    b.triangles = {{1, 0, 1, 2}, {1, 2, 1, 3}, {1, 3, 1, 2}, {1, 4, 4, 0}};
    Model* model = load_ok(b);
    ASSERT_NE(model, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}, {4, 4}, {4, 0}};
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < model->edge_count; ++i)
        got.emplace_back(model->edges[i].first_vertex, model->edges[i].second_vertex);
    EXPECT_EQ(got, expected);
    destroy_model(model);
}

// ---------------------------------------------------------------------------
// Failures.
TEST_F(LoaderTest, ReportsTheFourFailureTexts) {
    MdlBuilder sprite = small_model();
    sprite.ident = "IDSP";
    MdlBuilder old = small_model();
    old.version = 3;
    MdlBuilder too_high = small_model();
    // With five vertices the valid indices are 0 to 4, so 5 is the first one too high.
    too_high.triangles[1][2] = 5;
    MdlBuilder negative = small_model();
    negative.triangles[0][1] = -1;
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {sprite.bytes(), "Not a valid MDL file"},
        {old.bytes(), "Not a version 6 MDL file"},
        {too_high.bytes(), "Unacceptable data encountered in MDL file"},
        {negative.bytes(), "Unacceptable data encountered in MDL file"},
        {"", "Not a valid MDL file"},
        {"IDP", "Not a valid MDL file"},
    };
    for (const auto& c : cases) {
        const char* failure;
        EXPECT_EQ(load_bytes(c.bytes, &failure), nullptr);
        ASSERT_NE(failure, nullptr);
        EXPECT_STREQ(failure, +c.text);
    }
}

TEST_F(LoaderTest, FailsToOpenAMissingFile) {
    ScratchDir dir;
    const char* failure = nullptr;
    // Tried without and with an extension, because the two take different paths through the name
    // search.
    EXPECT_EQ(load_mdl("nothing-here", &failure), nullptr);
    EXPECT_STREQ(failure, "Unable to open file");
    EXPECT_EQ(load_mdl("nothing.mdl", &failure), nullptr);
    EXPECT_STREQ(failure, "Unable to open file");
}

TEST_F(LoaderTest, FindsANameWithoutDotAsMdlAndUnderProgs) {
    ScratchDir dir;
    write_file(dir.file("shambler.mdl"), small_model({"one"}).bytes());
    const char* failure = nullptr;
    Model* model = load_mdl("shambler", &failure);
    ASSERT_NE(model, nullptr) << failure;
    // The model keeps the name it was asked for, not the path at which the file was found.
    EXPECT_STREQ(+model->file_name, "shambler");
    EXPECT_STREQ(+model->display_name, "Shambler");
    destroy_model(model);

    // Then under progs (named with a backslash, which the file layer takes
    // as a separator).
    std::filesystem::remove(dir.file("shambler.mdl"));
    std::filesystem::create_directory(dir.file("progs"));
    write_file(dir.file("progs/demon.mdl"), small_model({"two"}).bytes());
    model = load_mdl("demon", &failure);
    ASSERT_NE(model, nullptr) << failure;
    EXPECT_STREQ(+model->file_name, "demon");
    EXPECT_STREQ(+model->display_name, "Fiend");
    EXPECT_EQ(std::string(model->frame_infos[0].name), "two");
    destroy_model(model);
    // A full file name is looked up under progs too.
    model = load_mdl("demon.mdl", &failure);
    ASSERT_NE(model, nullptr) << failure;
    destroy_model(model);

    // A name with a dot anywhere gets no ".mdl": it is tried as given and
    // under progs only.
    write_file(dir.file("x.y.mdl"), small_model().bytes());
    write_file(dir.file("progs/x.y.mdl"), small_model().bytes());
    // Both "x.y.mdl" files exist at this point, so a loader that added the extension would succeed
    // here.
    EXPECT_EQ(load_mdl("x.y", &failure), nullptr);
    EXPECT_STREQ(failure, "Unable to open file");
    write_file(dir.file("progs/x.y"), small_model().bytes());
    model = load_mdl("x.y", &failure);
    ASSERT_NE(model, nullptr) << failure;
    EXPECT_STREQ(+model->file_name, "x.y");
    destroy_model(model);
}

TEST_F(LoaderTest, RejectsDamagedFilesCleanly) {
    const std::string good = small_model({"a1", "a2"}).bytes();
    std::vector<std::string> damaged;
    // Truncated at every offset.
    for (size_t length = 0; length < good.size(); ++length) damaged.push_back(good.substr(0, length));

    // Header counts (offsets 48..71) zero, negative, huge.
    const int32_t bad_counts[] = {0, -1, -100000, 0x7FFFFFFF, 0x40000000, 70000};
    // These six words are the skin count, skin width and height, and the vertex, triangle and
    // frame counts.
    for (int offset = 48; offset <= 68; offset += 4) {
        for (int32_t count : bad_counts) {
            std::string bytes = good;
            std::memcpy(&bytes[size_t(offset)], &count, 4);
            damaged.push_back(bytes);
        }
    }

    // Vertex indices out of range, a normal index beyond the table.
    for (int32_t index : {5, -1, 0x7FFFFFFF, int32_t(0x80000000)}) {
        MdlBuilder b = small_model();
        b.triangles[0][3] = index;
        damaged.push_back(b.bytes());
    }
    {
        MdlBuilder b = small_model();
        // Valid normal indices run from 0 to 161; 162 is the first one outside, and 255 is the
        // largest a byte can hold.
        b.frames[0].frames[0].vertices[2][3] = 162;
        damaged.push_back(b.bytes());
        b.frames[0].frames[0].vertices[2][3] = 255;
        damaged.push_back(b.bytes());
    }

    // Frame groups and skin groups with bad counts or cut short.
    MdlBuilder grouped = small_model({"a1"});
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {0.1f, 0.1f, 0.1f};
    for (int i = 0; i < 3; ++i) group.frames.push_back(builder_frame("g", 5));
    grouped.frames.push_back(group);
    const std::string grouped_bytes = grouped.bytes();
    // The group's count word follows its type word, right after the first frame.
    const size_t first_frame_end = 84 + (4 + 32) + 5 * 12 + 2 * 16 + (4 + 24 + 20);
    // The group holds three frames, so 4 is the smallest count that asks for more than the file
    // has.
    for (int32_t count : {0, -1, -7, 4, 1000, 0x7FFFFFFF}) {
        std::string bytes = grouped_bytes;
        std::memcpy(&bytes[first_frame_end + 4], &count, 4);
        damaged.push_back(bytes);
    }
    // Starts with the file cut exactly before the group and goes on in steps of 3 bytes through
    // its type, count, bounds, intervals and frames.
    for (size_t length = first_frame_end; length < grouped_bytes.size(); length += 3)
        damaged.push_back(grouped_bytes.substr(0, length));

    MdlBuilder skin_grouped = small_model();
    skin_grouped.skins[0].type = 1;
    skin_grouped.skins[0].intervals = {0.5f};
    const std::string skin_group_bytes = skin_grouped.bytes();
    // The group has one picture. A count of 2 makes the reader take a further interval and
    // picture, 36 bytes, out of the data that follows.
    for (int32_t count : {0, -1, 2, 0x7FFFFFFF}) {
        std::string bytes = skin_group_bytes;
        // The first skin begins right after the 84-byte header, and its count word follows its
        // type word.
        std::memcpy(&bytes[84 + 4], &count, 4);
        damaged.push_back(bytes);
    }

    for (size_t i = 0; i < damaged.size(); ++i) {
        const char* failure = nullptr;
        Model* model = load_bytes(damaged[i], &failure);
        EXPECT_EQ(model, nullptr) << "case " << i;
        // A model that loads against expectation is destroyed, so that it does not make the leak
        // check of the next case fail as well.
        if (model != nullptr) {
            destroy_model(model);
            continue;
        }
        ASSERT_NE(failure, nullptr);
        // Eight bytes hold the identifier and the version. Shorter cuts may fail with one of the
        // other texts, so for them only the presence of a text is checked.
        if (damaged[i].size() >= 8 && std::memcmp(damaged[i].data(), "IDPO", 4) == 0) {
            EXPECT_STREQ(failure, "Unacceptable data encountered in MDL file") << "case " << i;
        }
        ASSERT_TRUE(mem_all_released()) << "case " << i;
    }
}

// A PAK archive of the given entries, in order.
std::string pak_of(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string data, directory;
    uint32_t position = 12;
    auto put32 = [](std::string* out, uint32_t v) {
        // Writes the low byte first whatever the host's byte order.
        for (int i = 0; i < 4; ++i) out->push_back(char(uint8_t(v >> (8 * i))));
    };
    for (const auto& [name, bytes] : entries) {
        std::string field = name;
        // Pads the name with NULs to the fixed width; a longer name would be cut.
        field.resize(56, '\0');
        directory += field;
        put32(&directory, position);
        put32(&directory, uint32_t(bytes.size()));
        data += bytes;
        position += uint32_t(bytes.size());
    }
    std::string out = "PACK";
    // After the loop, position is the offset just past the data, which is where the directory
    // begins.
    put32(&out, position);
    put32(&out, uint32_t(directory.size()));
    return out + data + directory;
}

TEST_F(LoaderTest, ReadsFilesAndArchiveEntriesOnlyUpToTheirEnd) {
    ScratchDir dir;
    const std::string good = small_model({"a1", "a2"}).bytes();
    // Cut short on disk, at a few places.
    for (size_t length : {size_t(0), size_t(3), size_t(83), size_t(84), size_t(200), good.size() - 1}) {
        write_file(dir.file("cut.mdl"), good.substr(0, length));
        const char* failure = nullptr;
        EXPECT_EQ(load_mdl("cut.mdl", &failure), nullptr) << length;
        EXPECT_NE(failure, nullptr);
    }
    // An entry of an archive that is one byte short: the bytes of the next
    // entry must not complete it.
    write_file(dir.file("test.pak"), pak_of({{"progs/whole.mdl", good},
                                             {"progs/cut.mdl", good.substr(0, good.size() - 1)},
                                             {"progs/tail.mdl", good.substr(good.size() - 1) + good}}));
    // The handle table is set up before the archive is first opened, and files_shutdown ends its
    // use before TearDown checks for leaks.
    vhandle_table_create();
    const char* failure = nullptr;
    // The backslash separates the archive from the entry, whose own name contains a forward slash.
    Model* model = load_mdl("test.pak\\progs/whole.mdl", &failure);
    ASSERT_NE(model, nullptr) << failure;
    EXPECT_STREQ(+model->display_name, "Whole");
    destroy_model(model);
    EXPECT_EQ(load_mdl("test.pak\\progs/cut.mdl", &failure), nullptr);
    EXPECT_STREQ(failure, "Unacceptable data encountered in MDL file");
    files_shutdown();
}

TEST_F(LoaderTest, AcceptsTheFixtureUntouched) {
    // The damaged-file table above is only meaningful if the originals load.
    const std::string good = small_model({"a1", "a2"}).bytes();
    const char* failure;
    Model* model = load_bytes(good, &failure);
    ASSERT_NE(model, nullptr);
    destroy_model(model);
}

} // namespace
