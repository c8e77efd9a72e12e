// Making the colour tables from the palette with no cache to read: what the
// first start (or one in a read-only directory) pays before the screen opens.
#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"

// The three 64 KB tables, cold: 196,608 nearest-colour searches plus the
// distance table.
static void BM_BuildPairTablesCold(benchmark::State& state) {
    uint8_t* table = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
    for (auto _ : state) {
        build_dejagmap(table);
        benchmark::ClobberMemory();
        build_blendmap(table);
        benchmark::ClobberMemory();
        build_tlrncmap(table);
        benchmark::ClobberMemory();
    }
    mem_free(table);
}
BENCHMARK(BM_BuildPairTablesCold)->Unit(benchmark::kMillisecond);

static void BM_BuildColormap(benchmark::State& state) {
    uint8_t* table = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
    for (auto _ : state) {
        build_colormap(table);
        benchmark::ClobberMemory();
    }
    mem_free(table);
}
BENCHMARK(BM_BuildColormap)->Unit(benchmark::kMillisecond);

// One interface colour turned into a palette index, as every paint does.
static void BM_NearestColourRgb(benchmark::State& state) {
    uint32_t packed = pack_rgb(11, 11, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nearest_colour_rgb(packed));
        packed = (packed + 0x010307) & 0x3F3F3F;
    }
}
BENCHMARK(BM_NearestColourRgb);
