// The limits Quake engines hold a model to: a model that breaks one is
// refused outright (a fatal error when a map that uses it loads). One table
// holds them; tarn-tool mdl-check and the model window's Resample, Reduce
// and Save read it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/model.h"

// Who refuses a model that breaks a limit.
enum LimitClass : uint8_t {
    limit_class_none = 0,
    limit_class_original = 1, // the original engines (and so nothing but the current source ports take it)
    limit_class_current = 2,  // the current source ports too
};

// What the limits are measured on: the model's counts and sizes, which an
// operation can change before it is run (Resample doubles the skin sides).
struct ModelMeasures {
    int32_t vertices;
    int32_t triangles;
    int32_t frames;       // single frames, those inside frame groups included
    int32_t skins;        // skin entries, a skin group counted once
    int32_t skin_width;
    int32_t skin_height;
    char interval_fault[112]; // the first interval that is not above the one before (or 0), or empty
};

// A row of the table. `original` and `current` are the values the two
// classes of engine hold the model to; model_limit_none where one has none.
// For a yes-or-no rule the value is 1 where it holds.
constexpr int32_t model_limit_none = 0;
struct ModelLimit {
    const char* name;
    int32_t original;
    int32_t current;
    // Writes the problem into text (for example "2500 vertices, more than
    // 2000") when the measures break `value`; false when they keep it.
    bool (*broken)(const ModelMeasures* measures, int32_t value, char* text, size_t size);
};

extern const ModelLimit model_limits[];
extern const int32_t model_limit_count;
// Room for a problem a row of the table.
constexpr int32_t model_problem_capacity = 16;

// One broken limit: the row, who refuses it, and what is wrong.
struct ModelProblem {
    int32_t limit;        // index into model_limits
    LimitClass refused_by;
    char text[128];
};

void model_measure(const Model* model, ModelMeasures* measures);
// Every row the measures break, one problem a row, up to `capacity` of them
// (model_problem_capacity always suffices): the current source ports' class when
// they refuse it too, else the original engines'. Returns the number found.
int32_t model_check_limits(const ModelMeasures* measures, ModelProblem* problems, int32_t capacity);
// The problems `after` has that the model as it is does not: a row it
// breaks now only counts when `after` breaks it for a worse class. So an
// operation is judged by what it does, not by what the model already was.
int32_t model_new_limit_problems(const Model* model, const ModelMeasures* after, ModelProblem* problems,
                                 int32_t capacity);
// The worst class among the problems (limit_class_none when there is none).
LimitClass model_worst_limit(const ModelProblem* problems, int32_t count);
// "limit of original engines" or "limit of current source ports".
const char* limit_class_words(LimitClass refused_by);
