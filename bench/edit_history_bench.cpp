// An arrangement edit of a large model through the edit history: renaming a
// frame of a model of 1024 frames of 2000 vertices, then undoing and redoing
// it. The step should cost the frame table, not a copy of every vertex.
#include <benchmark/benchmark.h>

#include <string>

#include "core/memory.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/mdl_loader.h"
#include "tests/support/mdl_builder.h"

namespace {

void rename_undo_redo_in_a_large_model(benchmark::State& state) {
    const std::string bytes = sized_model(2000, 1, 1024, 1).bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("large.mdl", reinterpret_cast<const uint8_t*>(bytes.data()),
                                        uint32_t(bytes.size()), &failure);
    if (!model) {
        state.SkipWithError(failure ? failure : "the model does not load");
        return;
    }
    EditHistory* history = history_new();
    int32_t n = 0;
    uint64_t held = 0;
    for (auto _ : state) {
        history_begin(history, model, edit_kind_frames);
        frame_rename(model, 512, (n++ & 1) ? "stand" : "walk");
        history_end(history, model);
        history_undo(history, model);
        history_redo(history, model);
        held = history->bytes;
        benchmark::DoNotOptimize(model->frame_infos[512].name[0]);
    }
    state.counters["history_bytes"] = double(held) / double(history->step_count ? history->step_count : 1);
    history_free(history);
    destroy_model(model);
}
BENCHMARK(rename_undo_redo_in_a_large_model)->Unit(benchmark::kMicrosecond);

} // namespace
