// Loading the largest model of the corpus, through the file layer, with
// every derived structure (triangle lists, animations, objects, edges); and
// built spheres of 8 000 and 32 000 triangles, whose times should grow about
// as their sizes do (the heap's share of the work must not grow faster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "model/mdl_loader.h"
#include "tests/support/mdl_builder.h"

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

// A sphere of `rings` bands of `segments` quads (two triangles each), with
// four frames of slightly different sizes and a 64 × 64 skin.
std::string sphere_model(int32_t rings, int32_t segments) {
    MdlBuilder b;
    b.skin_width = 64;
    b.skin_height = 64;
    b.add_skin(5);
    const int32_t columns = segments + 1;
    for (int32_t r = 0; r <= rings; ++r)
        for (int32_t s = 0; s < columns; ++s) b.skin_vertices.push_back({0, s * 63 / segments, r * 63 / rings});
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t a = r * columns + s, c = a + columns;
            b.triangles.push_back({1, a, c, a + 1});
            b.triangles.push_back({1, a + 1, c, c + 1});
        }
    const double pi = 3.14159265358979323846;
    for (int32_t f = 0; f < 4; ++f) {
        BuilderFrame frame;
        frame.name = "frame" + std::to_string(f + 1);
        const double radius = 100 + 8 * f;
        for (int32_t r = 0; r <= rings; ++r)
            for (int32_t s = 0; s < columns; ++s) {
                const double up = pi * r / rings, round = 2 * pi * s / segments;
                const auto packed = [](double v) { return uint8_t(std::lround(127.5 + v)); };
                frame.vertices.push_back({packed(radius * std::sin(up) * std::cos(round)),
                                          packed(radius * std::sin(up) * std::sin(round)),
                                          packed(radius * std::cos(up)), uint8_t((r * 7 + s) % 162)});
            }
        b.add_frame(frame);
    }
    return b.bytes();
}

// Argument: the triangle count (rings × segments × 2, segments = 1.6 × rings).
void BM_LoadSphere(benchmark::State& state) {
    const int32_t triangles = int32_t(state.range(0));
    const int32_t rings = int32_t(std::lround(std::sqrt(triangles / 3.2)));
    const int32_t segments = triangles / (2 * rings);
    const std::string path = "/tmp/tarn-bench-sphere-" + std::to_string(getpid()) + "-" + std::to_string(triangles) + ".mdl";
    const std::string bytes = sphere_model(rings, segments);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        const char* failure = nullptr;
        Model* model = load_mdl(path.c_str(), &failure);
        if (model == nullptr) {
            state.SkipWithError(failure);
            break;
        }
        benchmark::DoNotOptimize(model->edge_count);
        destroy_model(model);
    }
    std::remove(path.c_str());
    state.counters["triangles"] = double(2 * rings * segments);
}
BENCHMARK(BM_LoadSphere)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
