// The engines' limits: built models at, below and above each one, and
// which class of engine refuses what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/model_limits.h"
#include "support/mdl_builder.h"

namespace {

struct LimitCase {
    const char* what;
    MdlBuilder model;
    LimitClass expected;          // the worst class refusing it
    const char* text;             // the problem, or "" when none
};

MdlBuilder with_group(MdlBuilder b, std::vector<float> intervals) {
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = intervals;
    for (size_t k = 0; k < intervals.size(); ++k) {
        const std::string name = std::string("group") + std::to_string(k + 1);
        group.frames.push_back(builder_frame(name, 3));
    }
    b.frames.push_back(group);
    return b;
}

MdlBuilder with_skin_group(MdlBuilder b, std::vector<float> intervals) {
    b.skins.push_back(builder_skin_group(b, intervals, 40));
    return b;
}

Model* load_built(const MdlBuilder& b) {
    const std::string bytes = b.bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("limits.mdl", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    EXPECT_NE(model, nullptr) << failure;
    return model;
}

std::vector<LimitCase> limit_cases() {
    return {
        {"a plain model", sized_model(3, 1, 1, 1), limit_class_none, ""},
        {"vertices below 1024", sized_model(1023, 1, 1, 1), limit_class_none, ""},
        {"vertices at 1024", sized_model(1024, 1, 1, 1), limit_class_none, ""},
        {"vertices above 1024", sized_model(1025, 1, 1, 1), limit_class_original, "1025 vertices, more than 1024"},
        {"vertices below 2000", sized_model(1999, 1, 1, 1), limit_class_original, "1999 vertices, more than 1024"},
        {"vertices at 2000", sized_model(2000, 1, 1, 1), limit_class_original, "2000 vertices, more than 1024"},
        {"vertices above 2000", sized_model(2001, 1, 1, 1), limit_class_current, "2001 vertices, more than 2000"},
        {"triangles below 2048", sized_model(3, 2047, 1, 1), limit_class_none, ""},
        {"triangles at 2048", sized_model(3, 2048, 1, 1), limit_class_none, ""},
        {"triangles above 2048", sized_model(3, 2049, 1, 1), limit_class_original, "2049 triangles, more than 2048"},
        {"triangles at 4096", sized_model(3, 4096, 1, 1), limit_class_original, "4096 triangles, more than 2048"},
        {"triangles above 4096", sized_model(3, 4097, 1, 1), limit_class_current, "4097 triangles, more than 4096"},
        {"frames below 256", sized_model(3, 1, 255, 1), limit_class_none, ""},
        {"frames at 256", sized_model(3, 1, 256, 1), limit_class_none, ""},
        {"frames above 256", sized_model(3, 1, 257, 1), limit_class_original, "257 frames, more than 256"},
        // The frames inside a group count one by one.
        {"frames above 256 through a group", with_group(sized_model(3, 1, 250, 1), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}),
         limit_class_original, "257 frames, more than 256"},
        {"frames at 1024", sized_model(3, 1, 1024, 1), limit_class_original, "1024 frames, more than 256"},
        {"frames above 1024", sized_model(3, 1, 1025, 1), limit_class_current, "1025 frames, more than 1024"},
        {"skins below 32", sized_model(3, 1, 1, 31), limit_class_none, ""},
        {"skins at 32", sized_model(3, 1, 1, 32), limit_class_none, ""},
        {"skins above 32", sized_model(3, 1, 1, 33), limit_class_current, "33 skins, more than 32"},
        // A skin group counts once, however many pictures it holds.
        {"32 skins, one a group", with_skin_group(sized_model(3, 1, 1, 31), {0.1f, 0.2f, 0.3f}), limit_class_none, ""},
        {"skin height below 480", sized_model(3, 1, 1, 1, 8, 479), limit_class_none, ""},
        {"skin height at 480", sized_model(3, 1, 1, 1, 8, 480), limit_class_none, ""},
        {"skin height above 480", sized_model(3, 1, 1, 1, 8, 481), limit_class_original,
         "skin height 481, more than 480"},
        {"skin width a multiple of 4", sized_model(3, 1, 1, 1, 12, 4), limit_class_none, ""},
        {"skin width not a multiple of 4", sized_model(3, 1, 1, 1, 10, 4), limit_class_original,
         "skin width 10, not a multiple of 4"},
        {"rising intervals", with_group(sized_model(3, 1, 1, 1), {0.1f, 0.2f}), limit_class_none, ""},
        {"an interval of 0", with_group(sized_model(3, 1, 1, 1), {0.0f, 0.2f}), limit_class_current,
         "frame group at frame 1: interval 1 (0) is not above 0"},
        {"an interval that does not rise", with_group(sized_model(3, 1, 1, 1), {0.1f, 0.3f, 0.3f}),
         limit_class_current, "frame group at frame 1: interval 3 (0.3) is not above the one before"},
        {"a skin interval that falls", with_skin_group(sized_model(3, 1, 1, 1), {0.2f, 0.1f}), limit_class_current,
         "skin 1: interval 2 (0.1) is not above the one before"},
    };
}

TEST(ModelLimits, BuiltModelsAtBelowAndAboveEachLimit) {
    for (const LimitCase& c : limit_cases()) {
        SCOPED_TRACE(c.what);
        Model* model = load_built(c.model);
        ASSERT_NE(model, nullptr);
        ModelMeasures measures;
        model_measure(model, &measures);
        ModelProblem problems[16];
        const int32_t count = model_check_limits(&measures, problems, 16);
        EXPECT_EQ(model_worst_limit(problems, count), c.expected);
        if (c.text[0] == '\0') {
            EXPECT_EQ(count, 0);
        } else {
            ASSERT_EQ(count, 1);
            EXPECT_STREQ(problems[0].text, c.text);
        }
        destroy_model(model);
    }
    EXPECT_TRUE(mem_all_released());
}

// Counts the loader never lets through, as an edit or an operation could
// make them: measured, not loaded.
TEST(ModelLimits, EveryKindOfThingIsNeeded) {
    const struct {
        int32_t ModelMeasures::*field;
        const char* text;
    } cases[] = {{&ModelMeasures::vertices, "no vertices"},
                 {&ModelMeasures::triangles, "no triangles"},
                 {&ModelMeasures::frames, "no frames"},
                 {&ModelMeasures::skins, "no skins"}};
    for (const auto& c : cases) {
        ModelMeasures measures{3, 1, 1, 1, 8, 4, {}};
        measures.*c.field = 0;
        ModelProblem problems[16];
        const int32_t count = model_check_limits(&measures, problems, 16);
        ASSERT_EQ(count, 1) << c.text;
        EXPECT_STREQ(problems[0].text, c.text);
        EXPECT_EQ(problems[0].refused_by, limit_class_current);
    }
    // A skin doubled to 1920 × 960 breaks only the original engines' height;
    // every problem is reported, one a row.
    ModelMeasures big{2500, 5000, 1, 1, 1922, 960, {}};
    ModelProblem problems[16];
    const int32_t count = model_check_limits(&big, problems, 16);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(problems[0].text, "2500 vertices, more than 2000");
    EXPECT_STREQ(problems[1].text, "5000 triangles, more than 4096");
    EXPECT_STREQ(problems[2].text, "skin height 960, more than 480");
    EXPECT_EQ(problems[2].refused_by, limit_class_original);
    EXPECT_STREQ(problems[3].text, "skin width 1922, not a multiple of 4");
    EXPECT_STREQ(limit_class_words(limit_class_original), "limit of original engines");
    EXPECT_STREQ(limit_class_words(limit_class_current), "limit of current source ports");
}

// An operation is judged by what it newly breaks: a model beyond the
// original engines' vertices may still have its skins doubled, until the
// doubled height is beyond 480.
TEST(ModelLimits, OnlyWhatAnOperationNewlyBreaksCounts) {
    const struct {
        const char* what;
        MdlBuilder model;
        int32_t expected;
    } cases[] = {
        {"many vertices, small skin", sized_model(1500, 1, 1, 1, 8, 4), 0},
        {"many vertices, a skin doubled to 480", sized_model(1500, 1, 1, 1, 8, 240), 0},
        {"many vertices, a skin doubled to 512", sized_model(1500, 1, 1, 1, 8, 256), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model* model = load_built(c.model);
        ASSERT_NE(model, nullptr);
        ModelMeasures doubled;
        model_measure(model, &doubled);
        doubled.skin_width *= 2;
        doubled.skin_height *= 2;
        ModelProblem problems[model_problem_capacity];
        const int32_t count = model_new_limit_problems(model, &doubled, problems, model_problem_capacity);
        ASSERT_EQ(count, c.expected);
        if (count) {
            EXPECT_STREQ(problems[0].text, "skin height 512, more than 480");
        }
        destroy_model(model);
    }
}

} // namespace
