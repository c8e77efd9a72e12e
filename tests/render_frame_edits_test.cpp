// The arrangement edits (frames, groups, skins, header fields) on a model
// with single frames, a frame group, single skins and a skin group: each
// edit against the model it must give, then undone (the model as loaded),
// redone (the edited model again), and saved and read back value for value.
// Edits the game's limits forbid change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/numeric.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model.h"
#include "model/model_limits.h"
#include "support/mdl_builder.h"

namespace {

// Frames stand1 stand2, a group g1 g2 g3 lasting 0.1, 0.2, 0.3 s (ends 0.1,
// 0.3, 0.6), then run1 run2; skins filled 1, 2, 3 and a group of 4 and 5.
std::string fixture() {
    MdlBuilder b = small_model({});
    b.skins.clear();
    for (uint8_t fill : {1, 2, 3}) b.add_skin(fill);
    BuilderSkinEntry group;
    group.type = 1;
    group.intervals = {0.25f, 0.5f};
    for (uint8_t fill : {4, 5}) group.pictures.push_back(std::vector<uint8_t>(size_t(b.skin_width * b.skin_height), fill));
    b.skins.push_back(group);
    uint8_t offset = 0;
    b.add_frame(builder_frame("stand1", 5, offset++));
    b.add_frame(builder_frame("stand2", 5, offset++));
    BuilderFrameEntry frames;
    frames.group = true;
    frames.intervals = {0.125f, 0.375f, 0.75f};
    for (const char* name : {"g1", "g2", "g3"}) frames.frames.push_back(builder_frame(name, 5, offset++));
    b.frames.push_back(frames);
    b.add_frame(builder_frame("run1", 5, offset++));
    b.add_frame(builder_frame("run2", 5, offset++));
    return b.bytes();
}

// Milliseconds of a 16.16 time, rounded.
int32_t ms(fixed16 seconds) { return int32_t((int64_t(seconds) * 1000 + 32768) >> 16); }

// Appends the words, one after another (appending keeps g++ 12's -O3
// warnings about string joins away).
void put(std::string* out, std::initializer_list<std::string> words) {
    for (const std::string& w : words) out->append(w);
}

std::string name_of(const char* name) { return std::string(name, strnlen(name, 16)); }

// The model in words: frames (name and which built frame it is, groups in
// brackets with each frame's duration in ms), the skins (fill, groups in
// brackets with durations), the animations, the header fields.
std::string described(const Model* m) {
    std::string out;
    for (int32_t f = 0; f < m->header.num_frames; ++f) {
        const int32_t g = model_frame_group(m, f);
        if (g >= 0 && m->frame_groups[g].first_frame == f) out.append("[");
        put(&out, {name_of(m->frame_infos[f].name), "#", std::to_string(m->frames[f][0].x >> 16)});
        if (g >= 0)
            put(&out, {":", std::to_string(ms(frame_group_duration(m, g, f - m->frame_groups[g].first_frame)))});
        if (g >= 0 && m->frame_groups[g].first_frame + m->frame_groups[g].frame_count - 1 == f) out.append("]");
        out.append(" ");
    }
    out.append("| ");
    for (int32_t e = 0; e < m->skin_entry_count; ++e) {
        const SkinEntry& entry = m->skin_entries[e];
        if (entry.is_group) out.append("[");
        for (int32_t k = 0; k < entry.picture_count; ++k) {
            if (k) out.append(" ");
            out.append(std::to_string(m->skins[entry.first_picture + k]->pixels[0]));
            if (entry.is_group) {
                const fixed16 before = k ? entry.intervals[k - 1].seconds : 0;
                put(&out, {":", std::to_string(ms(entry.intervals[k].seconds - before))});
            }
        }
        if (entry.is_group) out.append("]");
        out.append(" ");
    }
    out.append("| anims");
    for (int32_t a = 0; a < m->animation_count; ++a)
        put(&out, {" ", name_of(m->animations[a].name), "/", std::to_string(m->animations[a].frame_count)});
    put(&out, {" | flags ", std::to_string(m->header.flags), " sync ", std::to_string(m->header.sync_type), " eye ",
               std::to_string(m->header.eye_position[0]), ",", std::to_string(m->header.eye_position[1]), ",",
               std::to_string(m->header.eye_position[2])});
    return out;
}

Model* load(const std::string& bytes) {
    const char* failure = nullptr;
    Model* m = load_mdl_from_memory("fixture.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    EXPECT_NE(m, nullptr) << (failure ? failure : "");
    return m;
}

const std::string loaded =
    "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 g/3 "
    "run/2 | flags 0 sync 0 eye 0,0,1103101952";

struct EditCase {
    const char* what;
    EditKind kind;
    std::function<bool(Model*)> edit;
    std::string expected; // the model after the edit; empty: refused, nothing changes
};

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class FrameEditsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

TEST_F(FrameEditsTest, EachEditUndoneRedoneSavedAndReadBack) {
    const std::string bytes = fixture();
    {
        Model* m = load(bytes);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(described(m), loaded);
        destroy_model(m);
    }
    const EditCase cases[] = {
        {"rename a frame", edit_kind_frames, [](Model* m) { return frame_rename(m, 6, "walk1"); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 walk1#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/1 walk/1 | flags 0 sync 0 eye 0,0,1103101952"},
        {"a name cut to 16 bytes", edit_kind_frames,
         [](Model* m) { return frame_rename(m, 0, "abcdefghijklmnopqrst"); },
         "abcdefghijklmnop#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims "
         "/3 abcdefghijklmnop/1 stand/1 g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"delete a single frame", edit_kind_frames, [](Model* m) { return frame_delete(m, 1); },
         "stand1#0 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/1 g/3 run/2 "
         "| flags 0 sync 0 eye 0,0,1103101952"},
        {"delete a frame of the group", edit_kind_frames, [](Model* m) { return frame_delete(m, 3); },
         "stand1#0 stand2#1 [g1#2:125 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /2 stand/2 g/2 run/2 "
         "| flags 0 sync 0 eye 0,0,1103101952"},
        {"duplicate a frame of the group", edit_kind_frames, [](Model* m) { return frame_duplicate(m, 2); },
         "stand1#0 stand2#1 [g1#2:125 g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /4 "
         "stand/2 g/4 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"duplicate a single frame", edit_kind_frames, [](Model* m) { return frame_duplicate(m, 6); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 run2#6 | 1 2 3 [4:250 5:250] | anims /3 "
         "stand/2 g/3 run/3 | flags 0 sync 0 eye 0,0,1103101952"},
        {"move a single frame forward", edit_kind_frames, [](Model* m) { return frame_move(m, 0, 6); },
         "stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 stand1#0 | 1 2 3 [4:250 5:250] | anims /3 stand/1 "
         "g/3 run/2 stand/1 | flags 0 sync 0 eye 0,0,1103101952"},
        {"move within the group stays in it", edit_kind_frames, [](Model* m) { return frame_move(m, 2, 4); },
         "stand1#0 stand2#1 [g2#3:250 g3#4:375 g1#2:125] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"move out of the group leaves it", edit_kind_frames, [](Model* m) { return frame_move(m, 3, 6); },
         "stand1#0 stand2#1 [g1#2:125 g3#4:375] run1#5 run2#6 g2#3 | 1 2 3 [4:250 5:250] | anims /2 stand/2 g/2 "
         "run/2 g/1 | flags 0 sync 0 eye 0,0,1103101952"},
        {"move into the group joins it", edit_kind_frames, [](Model* m) { return frame_move(m, 6, 3); },
         "stand1#0 stand2#1 [g1#2:125 run2#6:100 g2#3:250 g3#4:375] run1#5 | 1 2 3 [4:250 5:250] | anims /4 "
         "stand/2 g/1 run/1 g/2 run/1 | flags 0 sync 0 eye 0,0,1103101952"},
        {"group single frames", edit_kind_frames, [](Model* m) { return frame_group_make(m, 5, 6, group_default_seconds); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] [run1#5:100 run2#6:100] | 1 2 3 [4:250 5:250] | anims /3 "
         "/2 stand/2 g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"ungroup the group", edit_kind_frames, [](Model* m) { return frame_group_split(m, 0); },
         "stand1#0 stand2#1 g1#2 g2#3 g3#4 run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims stand/2 g/3 run/2 | flags 0 "
         "sync 0 eye 0,0,1103101952"},
        {"a duration", edit_kind_properties, [](Model* m) { return frame_group_set_duration(m, 0, 1, 65536); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:1000 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"delete a skin", edit_kind_skins, [](Model* m) { return skin_delete(m, 1); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 3 [4:250 5:250] | anims /3 stand/2 g/3 "
         "run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"delete the skin group", edit_kind_skins, [](Model* m) { return skin_delete(m, 3); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 | anims /3 stand/2 g/3 run/2 | "
         "flags 0 sync 0 eye 0,0,1103101952"},
        {"duplicate the skin group", edit_kind_skins, [](Model* m) { return skin_duplicate(m, 3); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] [4:250 5:250] | anims "
         "/3 stand/2 g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"duplicate a skin", edit_kind_skins, [](Model* m) { return skin_duplicate(m, 0); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"group skins", edit_kind_skins, [](Model* m) { return skin_group_make(m, 0, 1, group_default_seconds); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | [1:100 2:100] 3 [4:250 5:250] | anims /3 "
         "stand/2 g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"ungroup skins", edit_kind_skins, [](Model* m) { return skin_group_split(m, 3); },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 4 5 | anims /3 stand/2 g/3 run/2 | "
         "flags 0 sync 0 eye 0,0,1103101952"},
        {"replace a picture of the group, scaled", edit_kind_skins,
         [](Model* m) {
             Image* picture = image_alloc(2, 2);
             std::memset(picture->pixels, 9, 4);
             bool scaled = false;
             const bool done = skin_replace_picture(m, 4, picture, &scaled);
             mem_free(picture);
             return done && scaled;
         },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 9:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 0 sync 0 eye 0,0,1103101952"},
        {"flags", edit_kind_properties, [](Model* m) { model_set_flags(m, 8 | 1); return true; },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 9 sync 1 eye 0,0,1103101952"},
        {"eye", edit_kind_properties,
         [](Model* m) {
             const uint32_t eye[3] = {bits_of(1), bits_of(-2), bits_of(30)};
             model_set_eye(m, eye);
             return true;
         },
         "stand1#0 stand2#1 [g1#2:125 g2#3:250 g3#4:375] run1#5 run2#6 | 1 2 3 [4:250 5:250] | anims /3 stand/2 "
         "g/3 run/2 | flags 0 sync 0 eye 1065353216,3221225472,1106247680"},
        // What the game's limits and the model's own shape forbid.
        {"the group's frames cannot be grouped again", edit_kind_frames,
         [](Model* m) { return frame_group_make(m, 1, 3, group_default_seconds); }, ""},
        {"a duration of 0", edit_kind_properties, [](Model* m) { return frame_group_set_duration(m, 0, 0, 0); }, ""},
        {"a skin group cannot join a group", edit_kind_skins,
         [](Model* m) { return skin_group_make(m, 2, 3, group_default_seconds); }, ""},
        {"a frame past the end", edit_kind_frames, [](Model* m) { return frame_delete(m, 7); }, ""},
        // End times past 32767 s do not fit 16.16: such a group is refused.
        {"a frame group lasting 32768 s", edit_kind_frames,
         [](Model* m) { return frame_group_make(m, 5, 6, 16384 * fixed_one); }, ""},
        {"a skin group lasting 32768 s", edit_kind_skins,
         [](Model* m) { return skin_group_make(m, 0, 1, 16384 * fixed_one); }, ""},
        {"a duration taking the group past 32767 s", edit_kind_properties,
         [](Model* m) { return frame_group_set_duration(m, 0, 1, 32767 * fixed_one + fixed_one / 2); }, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        Model* m = load(bytes);
        ASSERT_NE(m, nullptr);
        EditHistory* history = history_new();
        history_begin(history, m, c.kind);
        // "flags" also sets the sync type, as a properties change may.
        const bool done = c.edit(m);
        if (std::string(c.what) == "flags") model_set_sync_type(m, 1);
        history_end(history, m);
        const std::string expected = c.expected.empty() ? loaded : c.expected;
        EXPECT_EQ(done, !c.expected.empty());
        EXPECT_EQ(described(m), expected);
        EXPECT_EQ(history_can_undo(history), !c.expected.empty()) << "an edit that changed nothing is no step";
        EXPECT_LT(m->current_frame, m->header.num_frames);
        EXPECT_LT(m->current_skin, m->header.num_skins);
        if (!c.expected.empty()) {
            EXPECT_EQ(m->changed, 1);
            ASSERT_TRUE(history_undo(history, m));
            EXPECT_EQ(described(m), loaded);
            EXPECT_EQ(m->changed, 0);
            ASSERT_TRUE(history_redo(history, m));
            EXPECT_EQ(described(m), expected);
        }
        uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(mdl_encode(m, &data, &size));
        Model* back = load(std::string(reinterpret_cast<char*>(data), size));
        mem_free(data);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(described(back), expected);
        destroy_model(back);
        history_free(history);
        destroy_model(m);
    }
}

// A group whose times are near the top of 16.16 takes no more frames: a
// duplicate inside it or a frame moved into it is refused and changes
// nothing, while a move inside it is made.
TEST_F(FrameEditsTest, AGroupNearTheLongestTakesNoMoreFrames) {
    const struct {
        const char* what;
        bool (*edit)(Model*);
        bool done;
    } cases[] = {
        {"duplicate inside", [](Model* m) { return frame_duplicate(m, 3); }, false},
        {"move a single frame in", [](Model* m) { return frame_move(m, 0, 3); }, false},
        {"move inside", [](Model* m) { return frame_move(m, 2, 4); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model* m = load(fixture());
        ASSERT_NE(m, nullptr);
        // The group ends at 32767.9 s: 0.1 s more is past the top.
        ASSERT_TRUE(frame_group_set_duration(m, 0, 1, 32767 * fixed_one + 26214));
        const std::string before = described(m);
        EXPECT_EQ(c.edit(m), c.done);
        if (!c.done) {
            EXPECT_EQ(described(m), before);
        }
        const FrameGroup& group = m->frame_groups[0];
        for (int32_t k = 0; k < group.frame_count; ++k) EXPECT_GT(group.intervals[k].seconds, 0) << k;
        destroy_model(m);
    }
}

// A move inside a group keeps each end time that stays as its float was
// read, and only the times it changes get new floats: moved there and back
// where the changed times are exact, the model saves as it was read.
TEST_F(FrameEditsTest, AMoveInsideAGroupKeepsTheFloatsOfTimesThatStay) {
    MdlBuilder b = small_model({"a"});
    BuilderFrameEntry frames;
    frames.group = true;
    // The first two end times are exact in 16.16; the last two are not.
    frames.intervals = {0.125f, 0.375f, 0.7777777f, 1.0987654f};
    uint8_t offset = 1;
    for (const char* name : {"g1", "g2", "g3", "g4"}) frames.frames.push_back(builder_frame(name, 5, offset++));
    b.frames.push_back(frames);
    const std::string bytes = b.bytes();
    auto encoded = [](Model* m) {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(mdl_encode(m, &data, &size));
        std::string text(reinterpret_cast<char*>(data), size);
        mem_free(data);
        return text;
    };
    const struct {
        int32_t from, to;
        bool back_exact; // the times changed on the way are exact, so the way back gives the file again
    } moves[] = {{1, 2, true}, {2, 1, true}, {1, 3, false}, {4, 2, false}, {2, 4, false}};
    for (const auto& move : moves) {
        SCOPED_TRACE(std::to_string(move.from) + " to " + std::to_string(move.to));
        Model* m = load(bytes);
        ASSERT_NE(m, nullptr);
        const std::string saved = encoded(m);
        ASSERT_TRUE(frame_move(m, move.from, move.to));
        // Times before the frames the move passes over and the last stay, float for float.
        const int32_t low = std::min(move.from, move.to) - 1;
        for (int32_t k = 0; k < low; ++k) {
            EXPECT_EQ(m->frame_groups[0].intervals[k].bits, bits_of(frames.intervals[k])) << k;
        }
        for (int32_t k = std::max(move.from, move.to) - 1; k < 4; ++k) {
            EXPECT_EQ(m->frame_groups[0].intervals[k].bits, bits_of(frames.intervals[k])) << k;
        }
        ASSERT_TRUE(frame_move(m, move.to, move.from));
        if (move.back_exact) {
            EXPECT_EQ(encoded(m), saved);
        }
        destroy_model(m);
    }
}

// The model's last frame and last skin stay, and a duplicate takes a model
// up to the frames and skins current source ports load (past the original
// engines' 256 frames) and never past them.
TEST_F(FrameEditsTest, TheLastFrameAndSkinStayAndTheFrameLimitHolds) {
    MdlBuilder b = small_model({"only"});
    const std::string one = b.bytes();
    Model* m = load(one);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(frame_delete(m, 0));
    EXPECT_FALSE(skin_delete(m, 0));
    EXPECT_EQ(m->header.num_frames, 1);
    EXPECT_EQ(m->header.num_skins, 1);
    const struct {
        const char* row; // of the limits table
        bool (*duplicate)(Model*);
        int32_t (*count)(const Model*);
    } cases[] = {
        {"frames", [](Model* model) { return frame_duplicate(model, 0); },
         [](const Model* model) { return model->header.num_frames; }},
        {"skins", [](Model* model) { return skin_duplicate(model, 0); },
         [](const Model* model) { return model->skin_entry_count; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        int32_t limit = 0;
        for (int32_t i = 0; i < model_limit_count; ++i)
            if (std::string(model_limits[i].name) == c.row) limit = model_limits[i].current;
        ASSERT_GT(limit, 0);
        for (int32_t i = c.count(m); i < limit; ++i) ASSERT_TRUE(c.duplicate(m)) << i;
        EXPECT_EQ(c.count(m), limit);
        EXPECT_FALSE(c.duplicate(m));
        EXPECT_EQ(c.count(m), limit);
    }
    EXPECT_EQ(m->header.num_frames, 1024);
    destroy_model(m);
}

// A new group's end times are whole ten-thousandths of a second however long
// the group is: twenty frames of 0.1 s end at 0.1, 0.2, ... 2.0 as singles,
// not at the 16.16 step's rounding multiplied up (1.00006 by the tenth).
TEST_F(FrameEditsTest, ANewGroupsEndTimesDoNotDrift) {
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) names.push_back("f" + std::to_string(i));
    const struct {
        fixed16 duration;
        int64_t ten_thousandths;
    } cases[] = {{6553, 1000}, {6554, 1000}, {9830, 1500}, {65536 / 4, 2500}, {65536 * 3, 30000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        MdlBuilder b = small_model({});
        for (size_t k = 0; k < names.size(); ++k) b.add_frame(builder_frame(names[k].c_str(), 5, uint8_t(k)));
        Model* m = load(b.bytes());
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(frame_group_make(m, 0, 19, c.duration));
        ASSERT_EQ(m->frame_group_count, 1);
        for (int32_t k = 0; k < 20; ++k) {
            const float expected = float(c.ten_thousandths * (k + 1)) / 10000.0f;
            uint32_t bits;
            std::memcpy(&bits, &expected, sizeof bits);
            EXPECT_EQ(m->frame_groups[0].intervals[k].bits, bits) << "frame " << k;
            EXPECT_EQ(m->frame_groups[0].intervals[k].seconds, fixed_from_single(bits)) << "frame " << k;
        }
        destroy_model(m);
    }
}

} // namespace
