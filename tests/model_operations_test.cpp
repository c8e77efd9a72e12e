#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "model/model_operations.h"
#include "model/object_groups.h"
#include "support/model_operations_fixture.h"
#include "support/render_model.h"

namespace {


// ---------------------------------------------------------------------------
TEST_F(ModelOperationsTest, TheInitialPlayerColoursChangeNothing) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    set_skin(0, 16, 16, all);
    translate_skin(model);
    ASSERT_NE(+model->translated_skin, nullptr);
    EXPECT_EQ(+model->shown_skin, +model->translated_skin);
    EXPECT_NE(+model->shown_skin, +model->skins[0]);
    EXPECT_EQ(0, std::memcmp(model->translated_skin->pixels, all.data(), 256));
}

TEST_F(ModelOperationsTest, PlayerColoursMoveRowsOneAndSix) {
    std::vector<uint8_t> texels = {16, 31, 96, 111, 15, 32, 95, 112, 20, 100, 0, 255};
    set_skin(0, 12, 1, texels);
    const struct {
        uint8_t top, bottom;
        std::vector<uint8_t> expected;
    } cases[] = {
        {9, 6, {159, 144, 96, 111, 15, 32, 95, 112, 155, 100, 0, 255}},   // rows 8 and up run backwards
        {2, 6, {32, 47, 96, 111, 15, 32, 95, 112, 36, 100, 0, 255}},
        {1, 0, {16, 31, 0, 15, 15, 32, 95, 112, 20, 4, 0, 255}},
        {13, 13, {223, 208, 223, 208, 15, 32, 95, 112, 219, 219, 0, 255}},
    };
    for (const auto& c : cases) {
        model->top_colour = c.top;
        model->bottom_colour = c.bottom;
        translate_skin(model);
        EXPECT_EQ(std::vector<uint8_t>(model->shown_skin->pixels, +model->shown_skin->pixels + 12), c.expected)
            << int(c.top) << " " << int(c.bottom);
    }
    // The stored skin is never changed.
    EXPECT_EQ(std::vector<uint8_t>(model->skins[0]->pixels, +model->skins[0]->pixels + 12), texels);
}

TEST_F(ModelOperationsTest, FourteenColourChangesComeBackToTheStart) {
    for (int i = 0; i < 14; ++i) {
        clear_marks();
        change_top_colour(model);
        change_bottom_colour(model);
        EXPECT_EQ(+model->needs_transform, 1);
        EXPECT_EQ(+model->skin_changed, 1);
    }
    EXPECT_EQ(+model->top_colour, 1);
    EXPECT_EQ(+model->bottom_colour, 6);
    change_top_colour(model);
    EXPECT_EQ(+model->top_colour, 2);
}

TEST_F(ModelOperationsTest, SelectingASkinShowsItTranslated) {
    RenderModelShape shape;
    shape.skin_count = 3;
    make(shape);
    clear_marks();
    select_skin(model, 2);
    EXPECT_EQ(+model->current_skin, 2);
    EXPECT_EQ(+model->shown_skin, +model->translated_skin);
    EXPECT_EQ(+model->shown_skin->pixels[1], render_model_texel(1, 0, 2));
    EXPECT_EQ(+model->needs_transform, 1);
    EXPECT_EQ(+model->skin_changed, 1);
    select_skin(model, 3);
    select_skin(model, -1);
    EXPECT_EQ(+model->current_skin, 2);
}

TEST_F(ModelOperationsTest, AnAddedSkinBecomesTheLastAndIsShown) {
    Image* picture = image_alloc(16, 16);
    std::memset(picture->pixels, 200, 256);
    add_skin(model, picture);
    EXPECT_EQ(+model->header.num_skins, 2);
    EXPECT_EQ(+model->skins[1], picture);
    EXPECT_EQ(+model->shown_skin, picture);
    EXPECT_EQ(+model->current_skin, 1);
    select_skin(model, 1);
    EXPECT_EQ(+model->shown_skin->pixels[0], 200);
}

TEST_F(ModelOperationsTest, AnAddedPictureOfAnotherSizeIsScaledToTheSkinSize) {
    Image* picture = image_alloc(4, 2);
    const uint8_t texels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(picture->pixels, texels, 8);
    add_skin(model, picture);  // the model's skins are 16 × 16
    const Image* skin = model->skins[1];
    ASSERT_EQ(skin->width, 16);
    ASSERT_EQ(skin->height, 16);
    EXPECT_EQ(skin->pixels[0], 1);
    EXPECT_EQ(skin->pixels[15], 4);
    EXPECT_EQ(skin->pixels[15 * 16], 5);
    EXPECT_EQ(skin->pixels[255], 8);
    EXPECT_EQ(+model->shown_skin, skin);
}

// ---------------------------------------------------------------------------
TEST_F(ModelOperationsTest, ResamplingDoublesWithMixesOfTheNeighbours) {
    set_skin(0, 2, 2, {1, 2, 3, 4});
    model->skin_vertices[1] = {0, 3, 5};
    model->frames[0][1].s = 3;
    model->frames[0][1].t = 5;
    clear_marks();
    ASSERT_TRUE(resample_skins(model));
    EXPECT_EQ(+model->header.skin_width, 4);
    EXPECT_EQ(+model->header.skin_height, 4);
    const Image* skin = model->skins[0];
    ASSERT_EQ(skin->width, 4);
    ASSERT_EQ(skin->height, 4);
    const auto mix = [](uint8_t a, uint8_t b) { return test_mix(a, b); };
    const std::vector<uint8_t> expected = {
        1,          mix(2, 1), 2,          mix(3, 2),   // r of the row's last texel: the next row's first
        mix(3, 1),  mix(4, 1), mix(4, 2),  mix(4, 2),   // the last d lies beyond the data: b itself
        3,          mix(4, 3), 4,          mix(4, 4),   // the bottom row mixes with itself
        mix(3, 3),  mix(4, 3), mix(4, 4),  mix(4, 4),
    };
    EXPECT_EQ(std::vector<uint8_t>(skin->pixels, skin->pixels + 16), expected);
    EXPECT_EQ(+model->skin_vertices[1].s, 6);
    EXPECT_EQ(+model->skin_vertices[1].t, 10);
    EXPECT_EQ(+model->frames[0][1].s, 6);
    EXPECT_EQ(+model->frames[0][1].t, 10);
    EXPECT_EQ(+model->needs_transform, 1);
    EXPECT_EQ(+model->skin_changed, 1);
    EXPECT_EQ(+model->shown_skin, +model->translated_skin);
    EXPECT_EQ(+model->shown_skin->width, 4);
}

TEST_F(ModelOperationsTest, ReducingThenResamplingRestoresTheSize) {
    std::vector<uint8_t> texels(296 * 194);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7);
    set_skin(0, 296, 194, texels);
    model->skin_vertices[2] = {0, 101, 51};
    model->frames[0][2].s = 101;
    model->frames[0][2].t = 51;
    ASSERT_TRUE(reduce_skins(model));
    EXPECT_EQ(+model->skins[0]->width, 148);
    EXPECT_EQ(+model->skins[0]->height, 97);
    EXPECT_EQ(+model->skin_vertices[2].s, 50);
    EXPECT_EQ(+model->skin_vertices[2].t, 25);
    ASSERT_TRUE(resample_skins(model));
    const Image* skin = model->skins[0];
    ASSERT_EQ(skin->width, 296);
    ASSERT_EQ(skin->height, 194);
    EXPECT_EQ(+model->header.skin_width, 296);
    EXPECT_EQ(+model->header.skin_height, 194);
    for (int y = 0; y < 194; y += 2)
        for (int x = 0; x < 296; x += 2) ASSERT_EQ(skin->pixels[y * 296 + x], texels[size_t(y * 296 + x)]);
    EXPECT_EQ(skin->pixels[1], test_mix(texels[2], texels[0]));
    EXPECT_EQ(+model->frames[0][2].s, 100);
}

TEST_F(ModelOperationsTest, ReducingAnOddSizeDropsTheLastColumnAndRow) {
    set_skin(0, 5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ASSERT_TRUE(reduce_skins(model));
    EXPECT_EQ(+model->header.skin_width, 2);
    EXPECT_EQ(+model->header.skin_height, 1);
    const Image* skin = model->skins[0];
    ASSERT_EQ(skin->width, 2);
    ASSERT_EQ(skin->height, 1);
    EXPECT_EQ(skin->pixels[0], 1);
    EXPECT_EQ(skin->pixels[1], 3);
    // A side of 1 cannot be halved: nothing changes.
    clear_marks();
    EXPECT_FALSE(reduce_skins(model));
    EXPECT_EQ(+model->skins[0], skin);
    EXPECT_EQ(+model->needs_transform, 0);
}

TEST_F(ModelOperationsTest, ResamplingStopsAtTheLargestSkin) {
    set_skin(0, largest_skin_side / 2 + 1, 2, std::vector<uint8_t>(size_t(largest_skin_side / 2 + 1) * 2, 5));
    const Image* skin = model->skins[0];
    EXPECT_FALSE(resample_skins(model));
    EXPECT_EQ(+model->skins[0], skin);
    EXPECT_EQ(+model->header.skin_width, largest_skin_side / 2 + 1);
}

// ---------------------------------------------------------------------------
// Objects: six vertices in object 1; grouping makes the hierarchy.

TEST_F(ObjectOperationsTest, TheWholeModelPutsEveryVertexInScope) {
    EXPECT_EQ(scope(), std::vector<int32_t>(6, 0));  // as after loading
    model->vertex_flags[2] = 3;
    select_object(model, 0);
    EXPECT_EQ(scope(), std::vector<int32_t>(6, 1));
    EXPECT_EQ(flags(), std::vector<int32_t>(6, 0));
    EXPECT_EQ(+model->current_object, 0);
    EXPECT_EQ(+model->needs_transform, 1);
}

TEST_F(ObjectOperationsTest, GroupingNothingAddsNoObject) {
    select_object(model, 1);
    EXPECT_EQ(group_vertices(model), 0);
    EXPECT_EQ(+model->object_count, 1);
}

TEST_F(ObjectOperationsTest, GroupingThreeFlaggedVerticesMakesOneObjectOfThem) {
    select_object(model, 1);
    for (int32_t v : {1, 3, 4}) set_vertex_flags(model, v, vertex_flag_selected, 0);
    EXPECT_EQ(group_vertices(model), 2);
    ASSERT_EQ(+model->object_count, 2);
    EXPECT_STREQ(model->objects[1].name, "Object2");
    EXPECT_EQ(+model->objects[1].parent, 1);
    const ObjectVertices* list = model->object_vertices[1];
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->vertices[0], 1);
    EXPECT_EQ(list->vertices[1], 3);
    EXPECT_EQ(list->vertices[2], 4);
    EXPECT_EQ(std::vector<int32_t>(model->vertex_object, +model->vertex_object + 6),
              (std::vector<int32_t>{1, 2, 1, 2, 2, 1}));
    // Object 1's own list is as it was made.
    EXPECT_EQ(+model->object_vertices[0]->count, 6);

    // The new object's subtree.
    select_object(model, 2);
    EXPECT_EQ(scope(), (std::vector<int32_t>{0, 1, 0, 1, 1, 0}));
    select_object(model, 1);
    EXPECT_EQ(scope(), std::vector<int32_t>(6, 1));
}

TEST_F(ObjectOperationsTest, FlaggingAVertexOfASubObjectFlagsTheWholeSubObject) {
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);
    set_vertex_flags(model, 4, vertex_flag_selected, 0);
    group_vertices(model);  // object 2 = {3, 4} under 1
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_highlighted, 0);
    EXPECT_EQ(flags(), (std::vector<int32_t>{0, 0, 0, 1, 1, 0}));
    set_vertex_flags(model, 0, vertex_flag_selected, 0);  // a direct vertex: itself only
    EXPECT_EQ(flags(), (std::vector<int32_t>{2, 0, 0, 1, 1, 0}));
    set_vertex_flags(model, 4, vertex_flag_selected, vertex_flag_highlighted);
    EXPECT_EQ(flags(), (std::vector<int32_t>{2, 0, 0, 2, 2, 0}));

    // Out of scope: nothing.
    select_object(model, 2);
    clear_marks();
    set_vertex_flags(model, 0, vertex_flag_selected, 0);
    EXPECT_EQ(flags(), std::vector<int32_t>(6, 0));
    EXPECT_EQ(+model->needs_transform, 0);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);  // directly in object 2 now
    EXPECT_EQ(flags(), (std::vector<int32_t>{0, 0, 0, 2, 0, 0}));
}

TEST_F(ObjectOperationsTest, FlaggedSubObjectsMoveUnderTheNewGroup) {
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);
    set_vertex_flags(model, 4, vertex_flag_selected, 0);
    group_vertices(model);  // object 2 = {3, 4} under 1
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);  // the whole of object 2
    set_vertex_flags(model, 0, vertex_flag_selected, 0);
    EXPECT_EQ(group_vertices(model), 3);
    EXPECT_EQ(+model->objects[2].parent, 1);
    EXPECT_EQ(+model->objects[1].parent, 3);
    EXPECT_EQ(+model->object_vertices[2]->count, 1);
    EXPECT_EQ(+model->vertex_object[0], 3);
    EXPECT_EQ(+model->vertex_object[3], 2);
    select_object(model, 3);
    EXPECT_EQ(scope(), (std::vector<int32_t>{1, 0, 0, 1, 1, 0}));
}

// Ungroup undoes a Group: the vertices and the sub-objects return to the
// parent, the later objects close up and take the names of their numbers.
TEST_F(ObjectOperationsTest, UngroupingReturnsVerticesAndSubObjectsAndClosesTheNumbering) {
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);
    set_vertex_flags(model, 4, vertex_flag_selected, 0);
    group_vertices(model); // object 2 = {3, 4} under 1
    select_object(model, 1);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);
    set_vertex_flags(model, 0, vertex_flag_selected, 0);
    group_vertices(model); // object 3 = {0} under 1, object 2 moved under 3
    select_object(model, 1);
    set_vertex_flags(model, 5, vertex_flag_selected, 0);
    group_vertices(model); // object 4 = {5} under 1
    const std::vector<int32_t> with_four(model->vertex_object, model->vertex_object + 6);
    EXPECT_EQ(with_four, (std::vector<int32_t>{3, 1, 1, 2, 2, 4}));

    select_object(model, 3);
    ASSERT_TRUE(ungroup_object(model, 3));
    ASSERT_EQ(+model->object_count, 3);
    EXPECT_EQ(std::vector<int32_t>(model->vertex_object, model->vertex_object + 6),
              (std::vector<int32_t>{1, 1, 1, 2, 2, 3}));
    EXPECT_EQ(+model->objects[1].parent, 1); // object 2 back under 1
    EXPECT_EQ(+model->objects[2].parent, 1); // object 4 is now 3
    EXPECT_STREQ(model->objects[2].name, "Object3");
    EXPECT_EQ(+model->object_vertices[2]->count, 1);
    EXPECT_EQ(+model->current_object, 1); // the removed object's parent

    EXPECT_FALSE(ungroup_object(model, 4));
    EXPECT_FALSE(ungroup_object(model, 0));
    ASSERT_TRUE(ungroup_object(model, 2));
    ASSERT_TRUE(ungroup_object(model, 2));
    EXPECT_EQ(+model->object_count, 1);
    EXPECT_EQ(std::vector<int32_t>(model->vertex_object, model->vertex_object + 6), std::vector<int32_t>(6, 1));
}

} // namespace

#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "support/mdl_builder.h"

namespace {

// Edits change pictures and frames, never the entries: a stroke on a
// group's picture, a moved vertex inside a frame group, Resample (every
// picture of every group), Reduce, and a new skin, which comes as a single
// skin after the others. Saved and read back, the groups are all there.
TEST(GroupedModelEdits, AnEditedModelKeepsItsGroups) {
    MdlBuilder b = small_model({"stand"});
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {0.1f, 0.2f};
    group.frames = {builder_frame("flame1", 5, 1), builder_frame("flame2", 5, 2)};
    b.frames.push_back(group);
    b.skins.push_back(builder_skin_group(b, {0.1f, 0.2f, 0.3f}, 20));
    const std::string bytes = b.bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("g.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    ASSERT_NE(model, nullptr) << failure;

    select_skin(model, 2);
    model->skins[model->current_skin]->pixels[5] = 99;   // a stroke on the picture shown
    model->frames[2][1].x += 3 * 65536;                  // a vertex dragged in the group's second frame
    ASSERT_TRUE(resample_skins(model));
    for (int32_t p = 0; p < model->header.num_skins; ++p) EXPECT_EQ(+model->skins[p]->width, 16) << p;
    ASSERT_TRUE(reduce_skins(model));
    ASSERT_TRUE(resample_skins(model));
    add_skin(model, image_alloc(16, 8));

    uint8_t* data;
    uint32_t size;
    ASSERT_TRUE(mdl_encode(model, &data, &size));
    Model* again = load_mdl_from_memory("g.mdl", data, size, &failure);
    mem_free(data);
    ASSERT_NE(again, nullptr) << failure;
    ASSERT_EQ(+again->frame_group_count, 1);
    EXPECT_EQ(+again->frame_groups[0].first_frame, 1);
    EXPECT_EQ(+again->frame_groups[0].frame_count, 2);
    EXPECT_EQ(+again->frame_groups[0].intervals[1].bits, single_bits_of(0.2f));
    ASSERT_EQ(+again->skin_entry_count, 3);
    EXPECT_EQ(+again->skin_entries[1].is_group, 1);
    EXPECT_EQ(+again->skin_entries[1].picture_count, 3);
    EXPECT_EQ(+again->skin_entries[1].intervals[2].bits, single_bits_of(0.3f));
    EXPECT_EQ(+again->skin_entries[2].is_group, 0);
    EXPECT_EQ(+again->skin_entries[2].first_picture, 4);
    EXPECT_EQ(std::memcmp(again->skins[2]->pixels, model->skins[2]->pixels, 16 * 8), 0);
    EXPECT_NEAR(again->frames[2][1].x, model->frames[2][1].x, fixed_from_single(again->header.scale[0]));

    // The new skin taken away again leaves the entries as they were.
    mem_free(remove_last_skin(model));
    EXPECT_EQ(+model->skin_entry_count, 2);
    EXPECT_EQ(+model->current_skin, 3); // the group's last picture
    step_skin_picture(model, 1);
    EXPECT_EQ(+model->current_skin, 1); // round to its first
    destroy_model(again);
    destroy_model(model);
    EXPECT_TRUE(mem_all_released());
}

} // namespace
