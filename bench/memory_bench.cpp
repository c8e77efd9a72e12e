// The heap under the patterns the program produces: short-lived work blocks,
// and many small records alive at once (a model's lists and names).
#include <benchmark/benchmark.h>

#include "core/memory.h"

static void BM_AllocFreePair(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    void* keep = mem_alloc(16); // keeps the arena alive between iterations
    for (auto _ : state) {
        void* p = mem_alloc(size);
        benchmark::DoNotOptimize(p);
        mem_free(p);
    }
    mem_free(keep);
}
BENCHMARK(BM_AllocFreePair)->Arg(16)->Arg(4096)->Arg(1 << 20);

static void BM_ManyLiveBlocks(benchmark::State& state) {
    const int count = int(state.range(0));
    void** blocks = static_cast<void**>(mem_alloc(uint32_t(sizeof(void*)) * uint32_t(count)));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) blocks[i] = mem_alloc(uint32_t(8 + (i * 37) % 200));
        for (int i = count - 1; i >= 0; i -= 2) mem_free(blocks[i]);
        for (int i = count - 2; i >= 0; i -= 2) mem_free(blocks[i]);
    }
    mem_free(blocks);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManyLiveBlocks)->Arg(1000)->Arg(10000);
