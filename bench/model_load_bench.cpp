// Loading the largest model of the corpus, through the file layer, with
// every derived structure (triangle lists, animations, objects, edges).
#include <benchmark/benchmark.h>

#include <string>

#include "model/mdl_loader.h"

namespace {

const std::string largest_model = std::string(TARN_SHARED_DIR) + "/corpus/blockquake/fish.mdl";

void load_largest_model(benchmark::State& state) {
    for (auto _ : state) {
        const char* failure = nullptr;
        Model* model = load_mdl(largest_model.c_str(), &failure);
        if (model == nullptr) {
            state.SkipWithError(failure);
            break;
        }
        benchmark::DoNotOptimize(model->edge_count);
        destroy_model(model);
    }
}
BENCHMARK(load_largest_model)->Unit(benchmark::kMillisecond);

} // namespace
