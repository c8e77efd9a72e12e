// Undo and redo of every kind of edit (a vertex drag through a pane is
// render_drag_history_test.cpp's).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model_operations.h"
#include "model/object_groups.h"
#include "support/edit_history_fixture.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {


struct EditCase {
    const char* name;
    std::function<void(EditHistory*, Model*)> prepare; // unrecorded set-up
    std::function<void(EditHistory*, Model*)> edit;    // begins the step; the test ends it
};

const std::vector<EditCase>& edit_cases() {
    static const std::vector<EditCase> cases = {
        {"vertex drag", nullptr, [](EditHistory* h, Model* m) { drag(h, m, 1, {1, 3, 6}, 3, -2, 1); }},
        {"stroke on the current skin across tiles", nullptr,
         [](EditHistory* h, Model* m) { stroke(h, m, 0, 25, 2, 6, 200); }},
        {"stroke on another skin", nullptr, [](EditHistory* h, Model* m) { stroke(h, m, 1, -1, 20, 4, 3); }},
        {"flood fill", nullptr, [](EditHistory* h, Model* m) { fill(h, m, 0, 12, 9, 250); }},
        {"group", nullptr, [](EditHistory* h, Model* m) { group(h, m, 1, {0, 2}); }},
        {"group of a sub-object", [](EditHistory* h, Model* m) { group(h, m, 1, {0, 2}); history_end(h, m); },
         [](EditHistory* h, Model* m) { group(h, m, 1, {0, 3}); }},
        {"ungroup", [](EditHistory* h, Model* m) { group(h, m, 2, {4, 5}); history_end(h, m); },
         [](EditHistory* h, Model* m) { ungroup(h, m, 3); }},
        {"ungroup of an object with objects after it and inside it",
         [](EditHistory* h, Model* m) {
             group(h, m, 1, {0, 1, 2});
             history_end(h, m);
             group(h, m, 3, {0});
             history_end(h, m);
             group(h, m, 2, {6});
             history_end(h, m);
         },
         [](EditHistory* h, Model* m) { ungroup(h, m, 3); }},
        {"ungroup of the only object left",
         [](EditHistory* h, Model* m) {
             ungroup(h, m, 2);
             history_end(h, m);
         },
         [](EditHistory* h, Model* m) { ungroup(h, m, 1); }},
        {"new skin", nullptr, [](EditHistory* h, Model* m) { new_skin(h, m, skin_w, skin_h, 5); }},
        {"new skin scaled to the skin size", nullptr, [](EditHistory* h, Model* m) { new_skin(h, m, 13, 50, 9); }},
        {"resample", nullptr, [](EditHistory* h, Model* m) { resample(h, m); }},
        {"reduce", nullptr, [](EditHistory* h, Model* m) { reduce(h, m); }},
        {"reduce with frames whose skin coordinates differ",
         [](EditHistory*, Model* m) {
             m->frames[2][5].s = 33;
             m->frames[1][0].t = 7;
         },
         [](EditHistory* h, Model* m) { reduce(h, m); }},
        {"reduce after a new skin",
         [](EditHistory* h, Model* m) {
             new_skin(h, m, skin_w, skin_h, 1);
             history_end(h, m);
         },
         [](EditHistory* h, Model* m) { reduce(h, m); }},
    };
    return cases;
}

TEST_F(EditHistoryTest, UndoGivesBackTheModelBeforeAndRedoTheEditedOne) {
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        history_clear(history);
        destroy_model(model);
        model = load_test_model();
        if (c.prepare) c.prepare(history, model);
        const ModelState before = state_of(model);
        const int32_t skin_before = model->current_skin;
        const int32_t steps_before = history->step_count;

        c.edit(history, model);
        ASSERT_TRUE(history_end(history, model));
        const ModelState after = state_of(model);
        const int32_t skin_after = model->current_skin, object_after = model->current_object;
        ASSERT_FALSE(before == after);
        EXPECT_EQ(history->step_count, steps_before + 1);

        for (int round = 0; round < 2; ++round) {
            model->needs_transform = model->skin_changed = 0;
            ASSERT_TRUE(history_undo(history, model));
            expect_same(state_of(model), before);
            EXPECT_EQ(model->current_skin, skin_before);
            EXPECT_EQ(+model->needs_transform, 1);
            expect_shown_skin_follows(model);
            EXPECT_TRUE(history_can_redo(history));

            model->needs_transform = 0;
            ASSERT_TRUE(history_redo(history, model));
            expect_same(state_of(model), after);
            EXPECT_EQ(model->current_skin, skin_after);
            EXPECT_EQ(model->current_object, object_after);
            EXPECT_EQ(+model->needs_transform, 1);
            expect_shown_skin_follows(model);
            EXPECT_FALSE(history_can_redo(history));
        }
    }
}

TEST_F(EditHistoryTest, UndoingObjectEditsPutsTheVerticesOfTheRestoredObjectInScope) {
    group(history, model, 1, {0, 1});
    history_end(history, model);
    select_object(model, 3);
    ASSERT_TRUE(history_undo(history, model));
    EXPECT_EQ(model->current_object, 1);
    const std::vector<uint8_t> scope(model->vertex_in_scope, model->vertex_in_scope + 8);
    EXPECT_EQ(scope, (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    for (int32_t v = 0; v < 8; ++v) EXPECT_EQ(+model->vertex_flags[v], 0);
}

// Each noted tile keeps only the rectangle around its changed texels.
TEST_F(EditHistoryTest, AStrokeKeepsOnlyTheChangedTexels) {
    history_begin(history, model, edit_kind_paint_stroke);
    history_note_skin(history, model, 0);
    Image* skin = model->skins[0];
    for (int32_t y = 10; y <= 12; ++y)
        for (int32_t x = 31; x <= 33; ++x) skin->pixels[y * skin_w + x] = 254;
    ASSERT_TRUE(history_end(history, model));
    const HistoryStep* step = history->steps[0];
    ASSERT_EQ(step->patch_count, 2);
    EXPECT_EQ((std::array<int32_t, 4>{step->patches[0]->x, step->patches[0]->y, step->patches[0]->width,
                                      step->patches[0]->height}),
              (std::array<int32_t, 4>{31, 10, 1, 3}));
    EXPECT_EQ((std::array<int32_t, 4>{step->patches[1]->x, step->patches[1]->y, step->patches[1]->width,
                                      step->patches[1]->height}),
              (std::array<int32_t, 4>{32, 10, 2, 3}));
    EXPECT_LT(step->bytes, 200u);
}

TEST_F(EditHistoryTest, AnEditThatChangesNothingRecordsNoStep) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a drag that does not move", [&] { drag(history, model, 0, {1}, 0, 0, 0); }},
        {"a stroke in the colour already there", [&] { stroke(history, model, 0, 0, 0, 1, block_texel(0, 0, 0)); }},
        {"a stroke beside the skin", [&] { stroke(history, model, 0, -20, -20, 2, 9); }},
        {"a group of nothing", [&] { group(history, model, 0, {}); }},
        {"a resample beyond the largest skin",
         [&] {
             model->header.skin_width = largest_skin_side;
             resample(history, model);
         }},
        {"a new skin that is not added", [&] { history_begin(history, model, edit_kind_new_skin); }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        edit();
        EXPECT_FALSE(history_end(history, model));
        EXPECT_FALSE(history_can_undo(history));
        EXPECT_EQ(history->bytes, 0u);
    }
    model->header.skin_width = skin_w;
}

TEST_F(EditHistoryTest, UndoInTheMiddleOfAStrokeEndsItAndTakesItBack) {
    const ModelState before = state_of(model);
    stroke(history, model, 0, 4, 4, 3, 77);
    ASSERT_TRUE(history_undo(history, model));
    expect_same(state_of(model), before);
    EXPECT_EQ(history->open, nullptr);
    EXPECT_TRUE(history_can_redo(history));
}

TEST_F(EditHistoryTest, ANewEditDropsTheRedoSteps) {
    stroke(history, model, 0, 0, 0, 2, 1);
    history_end(history, model);
    stroke(history, model, 0, 10, 10, 2, 2);
    history_end(history, model);
    ASSERT_TRUE(history_undo(history, model));
    ASSERT_TRUE(history_can_redo(history));
    const ModelState middle = state_of(model);
    drag(history, model, 0, {0}, 1, 1, 1);
    history_end(history, model);
    EXPECT_FALSE(history_can_redo(history));
    EXPECT_FALSE(history_redo(history, model));
    EXPECT_EQ(history->step_count, 2);
    ASSERT_TRUE(history_undo(history, model));
    expect_same(state_of(model), middle);
}

TEST_F(EditHistoryTest, TheStepLimitDropsTheOldestSteps) {
    history_free(history);
    history = history_new(5);
    std::vector<ModelState> states{state_of(model)};
    for (int i = 0; i < 8; ++i) {
        stroke(history, model, 0, 4 * i, 1, 1, uint8_t(100 + i));
        ASSERT_TRUE(history_end(history, model));
        states.push_back(state_of(model));
    }
    EXPECT_EQ(history->step_count, 5);
    int undone = 0;
    while (history_undo(history, model)) ++undone;
    EXPECT_EQ(undone, 5);
    expect_same(state_of(model), states[3]);
    while (history_redo(history, model)) {
    }
    expect_same(state_of(model), states[8]);
}

TEST_F(EditHistoryTest, TheByteBudgetDropsTheOldestSteps) {
    // Every fill changes the same whole block, so every step costs the same.
    fill(history, model, 0, 0, 0, 199);
    history_end(history, model);
    const uint64_t one = history->bytes;
    history_free(history);
    history = history_new(history_default_step_limit, one * 3 + one / 2);

    std::vector<ModelState> states{state_of(model)};
    for (int i = 0; i < 6; ++i) {
        fill(history, model, 0, 0, 0, uint8_t(200 + i));
        ASSERT_TRUE(history_end(history, model));
        states.push_back(state_of(model));
    }
    EXPECT_EQ(history->step_count, 3);
    EXPECT_EQ(history->bytes, 3 * one);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(history_undo(history, model));
    EXPECT_FALSE(history_undo(history, model));
    expect_same(state_of(model), states[3]);

    // A step larger than the whole budget is still kept, alone.
    history_free(history);
    history = history_new(history_default_step_limit, 10);
    fill(history, model, 0, 0, 0, 240);
    history_end(history, model);
    const ModelState first = state_of(model);
    fill(history, model, 0, 0, 0, 241);
    history_end(history, model);
    EXPECT_EQ(history->step_count, 1);
    ASSERT_TRUE(history_undo(history, model));
    expect_same(state_of(model), first);
    EXPECT_FALSE(history_can_undo(history));
}

TEST_F(EditHistoryTest, SavingLeavesTheHistoryAloneAndTheSavedPointIsFound) {
    EXPECT_TRUE(history_at_saved(history));
    const ModelState loaded = state_of(model);
    stroke(history, model, 0, 2, 2, 2, 9);
    history_end(history, model);
    EXPECT_FALSE(history_at_saved(history));
    const ModelState saved = state_of(model);

    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(mdl_encode(model, &data, &size));
    mem_free(data);
    history_mark_saved(history);
    EXPECT_TRUE(history_at_saved(history));
    EXPECT_EQ(history->step_count, 1);

    model->changed = 0; // as the window's Save leaves it

    drag(history, model, 0, {2}, 0, 0, 4);
    history_end(history, model);
    EXPECT_FALSE(history_at_saved(history));
    EXPECT_EQ(+model->changed, 1);
    ASSERT_TRUE(history_undo(history, model));
    EXPECT_TRUE(history_at_saved(history));
    EXPECT_EQ(+model->changed, 0);
    expect_same(state_of(model), saved);
    ASSERT_TRUE(history_undo(history, model));
    EXPECT_FALSE(history_at_saved(history));
    EXPECT_EQ(+model->changed, 1);
    expect_same(state_of(model), loaded);
    ASSERT_TRUE(history_redo(history, model));
    EXPECT_TRUE(history_at_saved(history));
    EXPECT_EQ(+model->changed, 0);

    // Undone past the saved state and edited anew: the saved state is gone
    // for good.
    ASSERT_TRUE(history_undo(history, model));
    stroke(history, model, 1, 0, 0, 1, 3);
    history_end(history, model);
    while (history_undo(history, model)) {
        EXPECT_FALSE(history_at_saved(history));
        EXPECT_EQ(+model->changed, 1);
    }
}

TEST_F(EditHistoryTest, AModelChangedBehindTheHistoryIsLeftAsItIs) {
    new_skin(history, model, skin_w, skin_h, 2);
    history_end(history, model);
    stroke(history, model, 2, 0, 0, 3, 1);
    history_end(history, model);
    // Something removes the new skin without the history.
    mem_free(remove_last_skin(model));
    const ModelState now = state_of(model);
    EXPECT_FALSE(history_undo(history, model));
    expect_same(state_of(model), now);
    EXPECT_FALSE(history_can_undo(history));
    EXPECT_FALSE(history_can_redo(history));
    EXPECT_FALSE(history_at_saved(history));
    EXPECT_EQ(+model->changed, 1);
}

TEST_F(EditHistoryTest, RecordingCallsWithoutAHistoryOrAStepDoNothing) {
    history_begin(nullptr, model, edit_kind_paint_stroke);
    history_note_skin(nullptr, model, 0);
    EXPECT_FALSE(history_end(nullptr, model));
    EXPECT_FALSE(history_undo(nullptr, model));
    EXPECT_FALSE(history_redo(nullptr, model));
    history_note_skin_rect(history, model, 0, Rect{0, 0, 3, 3});
    history_note_frame(history, model, 0);
    EXPECT_FALSE(history_end(history, model));
    history_begin(history, model, edit_kind_paint_stroke);
    history_note_skin(history, model, 7);   // no such skin
    history_note_frame(history, model, -1); // no such frame
    EXPECT_FALSE(history_end(history, model));
    EXPECT_FALSE(history_undo(history, model));
}

// ---------------------------------------------------------------------------
// A long seeded run of edits, undos and redos ends where the edits still in
// force, replayed on a fresh model, end.
struct RandomEdit {
    int kind;
    int32_t a, b, c;
    uint8_t colour;
};

void apply_random_edit(EditHistory* h, Model* m, const RandomEdit& e) {
    const int32_t skins = m->header.num_skins;
    switch (e.kind) {
    case 0: drag(h, m, e.a % 3, {e.b % 8, (e.b + 3) % 8}, e.c % 5 - 2, e.c % 3 - 1, 1); break;
    case 1: stroke(h, m, e.a % skins, e.b % (m->header.skin_width + 4) - 2, e.c % (m->header.skin_height + 2) - 1,
                   1 + e.c % 5, e.colour);
        break;
    case 2: fill(h, m, e.a % skins, e.b % m->header.skin_width, e.c % m->header.skin_height, e.colour); break;
    case 3: {
        const int32_t object = e.a % (m->object_count + 1);
        group(h, m, object, {e.b % 8, e.c % 8});
        break;
    }
    case 4: ungroup(h, m, m->object_count > 0 ? 1 + e.a % m->object_count : 1); break;
    case 5: new_skin(h, m, 8 + e.b % 50, 8 + e.c % 30, e.colour); break;
    case 6: resample(h, m); break;
    default: reduce(h, m); break;
    }
}

TEST_F(EditHistoryTest, ARandomRunEndsLikeAReplayOfTheEditsInForce) {
    std::mt19937 random(20241223);
    std::vector<RandomEdit> in_force, undone;
    auto check = [&](int at) {
        std::string where = "after operation ";
        where += std::to_string(at);
        SCOPED_TRACE(where);
        Model* replay = load_test_model();
        EditHistory* scratch = history_new();
        for (const RandomEdit& e : in_force) {
            apply_random_edit(scratch, replay, e);
            history_end(scratch, replay);
        }
        expect_same(state_of(model), state_of(replay));
        expect_shown_skin_follows(model);
        history_free(scratch);
        destroy_model(replay);
    };
    int undos = 0, redos = 0;
    for (int i = 0; i < 600; ++i) {
        const uint32_t pick = random() % 100;
        if (pick < 55) {
            // Drags, strokes, fills, Group, Ungroup, new skins, resample, reduce.
            static const int kinds[16] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7};
            RandomEdit e{kinds[random() % 16], int32_t(random() % 1000), int32_t(random() % 1000),
                         int32_t(random() % 1000), uint8_t(random() % 256)};
            // Skins stay small.
            if (e.kind == 6 && model->header.skin_width > 160) e.kind = 7;
            apply_random_edit(history, model, e);
            if (history_end(history, model)) {
                in_force.push_back(e);
                undone.clear();
            }
        } else if (pick < 82) {
            if (history_undo(history, model)) {
                undone.push_back(in_force.back());
                in_force.pop_back();
                ++undos;
            } else {
                EXPECT_TRUE(in_force.empty());
            }
        } else {
            if (history_redo(history, model)) {
                in_force.push_back(undone.back());
                undone.pop_back();
                ++redos;
            } else {
                EXPECT_TRUE(undone.empty());
            }
        }
        if (i % 100 == 99) check(i);
    }
    EXPECT_GT(undos, 50);
    EXPECT_GT(redos, 20);
    while (history_undo(history, model)) in_force.pop_back();
    EXPECT_TRUE(in_force.empty());
    check(600);
}

// ---------------------------------------------------------------------------
// Every kind of edit on real models, undone and redone exactly: several
// skins (armor, fish), frame groups (flame2), the most frames (zombie), the
// largest skin (boss), one too wide to resample (oldone), a small one.
TEST_F(EditHistoryTest, EveryKindOfEditOnRealModelsIsUndoneAndRedone) {
    TARN_NEEDS_CORPUS();
    const std::vector<std::string> names = {"armor.mdl", "fish.mdl",   "flame2.mdl", "zombie.mdl",
                                            "boss.mdl",  "oldone.mdl", "b_g_key.mdl"};

    using Edit = std::function<void(EditHistory*, Model*)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"drag on the last frame",
         [](EditHistory* h, Model* m) {
             const int32_t n = m->header.num_verts;
             drag(h, m, m->header.num_frames - 1, {0, n / 3, n - 1}, 2, 1, -3);
         }},
        {"stroke", [](EditHistory* h, Model* m) { stroke(h, m, 0, m->header.skin_width / 3, 2, 12, 254); }},
        {"fill",
         [](EditHistory* h, Model* m) {
             const Image* skin = m->skins[m->header.num_skins - 1];
             fill(h, m, m->header.num_skins - 1, skin->width / 2, skin->height / 2,
                  uint8_t(skin->pixels[(skin->height / 2) * skin->width + skin->width / 2] ^ 0x55));
         }},
        {"group", [](EditHistory* h, Model* m) { group(h, m, 1, {0, 1, 2}); }},
        {"ungroup", [](EditHistory* h, Model* m) { ungroup(h, m, 1); }},
        {"new skin", [](EditHistory* h, Model* m) { new_skin(h, m, 64, 64, 17); }},
        {"resample", [](EditHistory* h, Model* m) { resample(h, m); }},
        {"reduce", [](EditHistory* h, Model* m) { reduce(h, m); }},
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = corpus_path(name);
        const char* failure = nullptr;
        Model* m = load_mdl(path.c_str(), &failure);
        ASSERT_NE(m, nullptr) << failure;
        EditHistory* h = history_new();
        for (const auto& [kind, edit] : edits) {
            SCOPED_TRACE(kind);
            const uint64_t before = digest_of(m);
            edit(h, m);
            if (!history_end(h, m)) {
                // Only a skin side beyond the largest is refused.
                std::string what = name;
                what += ' ';
                what += kind;
                EXPECT_EQ(what, "oldone.mdl resample");
                EXPECT_EQ(digest_of(m), before);
                continue;
            }
            const uint64_t after = digest_of(m);
            ASSERT_NE(after, before);
            ASSERT_TRUE(history_undo(h, m));
            ASSERT_EQ(digest_of(m), before);
            ASSERT_TRUE(history_redo(h, m));
            ASSERT_EQ(digest_of(m), after);
        }
        // And all the way back.
        while (history_undo(h, m)) {
        }
        Model* fresh = load_mdl(path.c_str(), &failure);
        ASSERT_NE(fresh, nullptr);
        expect_same(state_of(m), state_of(fresh));
        destroy_model(fresh);
        history_free(h);
        destroy_model(m);
    }
}

// ---------------------------------------------------------------------------
// remove_last_skin, add_skin's inverse.
TEST_F(EditHistoryTest, RemovingTheLastSkinGivesItBackAndTheShownSkinFollows) {
    Image* second = model->skins[1];
    select_skin(model, 1);
    Image* removed = remove_last_skin(model);
    EXPECT_EQ(removed, second);
    EXPECT_EQ(model->header.num_skins, 1);
    EXPECT_EQ(model->current_skin, 0);
    EXPECT_EQ(+model->skin_changed, 1);
    expect_shown_skin_follows(model);
    EXPECT_EQ(model->shown_skin, model->translated_skin);
    mem_free(removed);

    // An untranslated shown skin stays untranslated.
    add_skin(model, picture(skin_w, skin_h, 3));
    EXPECT_EQ(model->shown_skin, model->skins[1]);
    mem_free(remove_last_skin(model));
    EXPECT_EQ(model->shown_skin, model->skins[0]);

    mem_free(remove_last_skin(model));
    EXPECT_EQ(model->header.num_skins, 0);
    EXPECT_EQ(model->shown_skin, nullptr);
    EXPECT_EQ(remove_last_skin(model), nullptr);
}

} // namespace

namespace {

// A frame arrangement step keeps the frame table, not the frames: it holds
// the vertex blocks only of frames it takes out or puts in, and undo and
// redo give back the very blocks, so a vertex drag made after the edit is
// undone on the frame it moved.
TEST(FrameArrangementSteps, HoldOnlyTheFramesTheyTakeOutOrPutIn) {
    const std::string bytes = sized_model(500, 1, 6, 1).bytes();
    const uint64_t block = 500 * sizeof(ModelVertex);
    const struct {
        const char* what;
        bool (*edit)(Model*);
        int32_t blocks; // held by the step
    } cases[] = {
        {"rename", [](Model* m) { return frame_rename(m, 2, "walk"); }, 0},
        {"move", [](Model* m) { return frame_move(m, 0, 4); }, 0},
        {"group", [](Model* m) { return frame_group_make(m, 1, 3, group_default_seconds); }, 0},
        {"delete", [](Model* m) { return frame_delete(m, 1); }, 1},
        {"duplicate", [](Model* m) { return frame_duplicate(m, 1); }, 1},
        // The copy takes the original's place: the step holds the one now and the other once undone.
        {"duplicate, then delete the original", [](Model* m) { return frame_duplicate(m, 1) && frame_delete(m, 1); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* failure = nullptr;
        Model* m = load_mdl_from_memory("m.mdl", reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                        &failure);
        ASSERT_NE(m, nullptr);
        for (int32_t f = 0; f < 6; ++f) m->frames[f][7].x = f * unit; // tell the frames apart
        std::vector<ModelVertex*> blocks(m->frames, m->frames + 6);
        std::vector<std::vector<ModelVertex>> contents;
        for (ModelVertex* frame : blocks) contents.emplace_back(frame, frame + 500);
        EditHistory* h = history_new();
        history_begin(h, m, edit_kind_frames);
        ASSERT_TRUE(c.edit(m));
        history_end(h, m);
        ASSERT_EQ(h->step_count, 1);
        // The tables of both sides and the blocks held, not six frames' vertices.
        EXPECT_LT(h->bytes, uint64_t(c.blocks) * block + block / 2);
        EXPECT_GE(h->bytes, uint64_t(c.blocks) * block);
        // A drag on frame 1 after the edit, undone and redone with it.
        m->current_frame = 1;
        ModelVertex* dragged = m->frames[1];
        const int32_t dragged_x = dragged[3].x;
        history_begin(h, m, edit_kind_vertex_drag);
        dragged[3].x += 5 * unit;
        history_end(h, m);
        ASSERT_TRUE(history_undo(h, m));
        EXPECT_EQ(dragged[3].x, dragged_x);
        ASSERT_TRUE(history_undo(h, m));
        ASSERT_EQ(m->header.num_frames, 6);
        for (int32_t f = 0; f < 6; ++f) {
            EXPECT_EQ(m->frames[f], blocks[f]) << f;
            EXPECT_EQ(std::memcmp(m->frames[f], contents[size_t(f)].data(), block), 0) << f;
        }
        ASSERT_TRUE(history_redo(h, m));
        ASSERT_TRUE(history_redo(h, m));
        EXPECT_EQ(m->frames[1], dragged);
        EXPECT_EQ(dragged[3].x, dragged_x + 5 * unit);
        ASSERT_TRUE(history_undo(h, m));
        ASSERT_TRUE(history_undo(h, m));
        history_free(h); // with the step undone: the blocks it put in go with it
        destroy_model(m);
    }
    // A copy deleted within the edit that made it is no step, and its block goes.
    const char* failure = nullptr;
    Model* m = load_mdl_from_memory("m.mdl", reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                    &failure);
    ASSERT_NE(m, nullptr);
    EditHistory* h = history_new();
    history_begin(h, m, edit_kind_frames);
    ASSERT_TRUE(frame_duplicate(m, 1) && frame_delete(m, 2));
    EXPECT_FALSE(history_end(h, m));
    EXPECT_EQ(m->released_frame_count, 0);
    history_free(h);
    destroy_model(m);
    EXPECT_TRUE(mem_all_released());
}

} // namespace
