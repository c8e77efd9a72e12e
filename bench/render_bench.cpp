// The renderer's throughput: a whole 1024 × 768 pane of the largest corpus
// model in each lighting mode, solid and translucent, against filling the
// same pane with fill_rect (the memory-bandwidth reference); triangles per
// second for a mesh of many small triangles; and the projection.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"
#include "tests/support/render_model.h"

namespace {

constexpr int32_t pane_width = 1024, pane_height = 768;
// The corpus model with the most triangles (1944).
constexpr const char* largest_model = TARN_SHARED_DIR "/corpus/blockquake/boss.mdl";

// The colour tables and the lighting map, built once in memory (no cache
// files are touched), and a back buffer of the pane's size as target.
struct RenderSetup {
    Image* buffer = nullptr;
    std::vector<uint8_t> light = std::vector<uint8_t>(lighting_map_entries);

    RenderSetup() {
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        blendmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        build_colormap(colormap);
        build_blendmap(blendmap);
        build_lighting_map(light.data());
        lighting_map = light.data();
        buffer = image_alloc(pane_width, pane_height);
        std::memset(buffer->pixels, 0, size_t(pane_width) * pane_height);
        select_image_target(buffer);
    }
};

RenderSetup& setup() {
    static RenderSetup s;
    select_image_target(s.buffer);
    return s;
}

void rate_counters(benchmark::State& state, int64_t pixels_per_frame) {
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * double(pixels_per_frame), benchmark::Counter::kIsRate);
}

// draw_pane of the largest model as a new pane shows it (near 0), or with
// the eye at a third of that distance so that the model fills much of the
// pane (near 1); arguments: lighting mode, translucent, near.
void BM_DrawPane(benchmark::State& state) {
    RenderSetup& s = setup();
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError(failure);
        return;
    }
    Pane pane;
    pane_init(&pane, 0, 0, pane_width - 1, pane_height - 1, view_kind_main, model);
    pane.lighting_mode = uint8_t(state.range(0));
    pane.translucent = uint8_t(state.range(1));
    if (state.range(2)) {
        pane.view_distance /= 3;
        pane.pan_y = 0;
    }
    project_pane(&pane);
    for (auto _ : state) {
        pane.redraw_state = pane_draw;
        draw_pane(&pane);
        benchmark::ClobberMemory();
    }
    int64_t covered = 0;
    for (int32_t i = 0; i < pane_width * pane_height; ++i) covered += s.buffer->pixels[i] != 0;
    state.counters["model_pixels"] = double(covered);
    rate_counters(state, int64_t(pane_width) * pane_height);
    pane_release(&pane);
    destroy_model(model);
}
BENCHMARK(BM_DrawPane)
    ->ArgNames({"lighting", "translucent", "near"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

// The same pane cleared with fill_rect: what one pass over its memory costs.
void BM_FillRectPane(benchmark::State& state) {
    setup();
    uint8_t colour = 0;
    for (auto _ : state) {
        fill_rect(0, 0, pane_width - 1, pane_height - 1, colour++);
        benchmark::ClobberMemory();
    }
    rate_counters(state, int64_t(pane_width) * pane_height);
}
BENCHMARK(BM_FillRectPane);

// A grid of 4-pixel cells over the whole pane, two triangles per cell
// (98304 triangles), drawn back to front as draw_pane would.
void BM_SmallTriangles(benchmark::State& state) {
    setup();
    constexpr int32_t cell = 4, columns = pane_width / cell, rows = pane_height / cell;
    RenderModelShape shape;
    shape.vertex_count = (columns + 1) * (rows + 1);
    shape.triangles.clear();
    auto index = [](int32_t x, int32_t y) { return y * (columns + 1) + x; };
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            shape.triangles.push_back({1, index(x, y), index(x + 1, y), index(x, y + 1)});
            shape.triangles.push_back({1, index(x + 1, y), index(x + 1, y + 1), index(x, y + 1)});
        }
    Model* model = make_render_model(shape);
    std::vector<ModelVertex> screen(size_t(shape.vertex_count));
    for (int32_t y = 0; y <= rows; ++y)
        for (int32_t x = 0; x <= columns; ++x)
            screen[size_t(index(x, y))] = screen_vertex(x * cell, y * cell, x % 16, y % 16, 65536 * (100 + x + y),
                                                        (x * 3) & 255, (y * 5) & 255);
    model->draw_vertices = screen.data();
    std::vector<TriangleOrderEntry> order(shape.triangles.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = {int32_t(i), 0};
    order_triangles(model, screen.data(), order.data());
    for (auto _ : state) {
        draw_triangles(model, order.data(), 1, 0, 0, 0, uint8_t(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * double(order.size()), benchmark::Counter::kIsRate);
    destroy_model(model);
}
BENCHMARK(BM_SmallTriangles)->ArgName("lighting")->Arg(0)->Arg(1)->Arg(2);

// Rotation, projection and ordering of the largest model for one pane.
void BM_ProjectPane(benchmark::State& state) {
    setup();
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError(failure);
        return;
    }
    Pane pane;
    pane_init(&pane, 0, 0, pane_width - 1, pane_height - 1, view_kind_main, model);
    for (auto _ : state) {
        model->needs_transform = 1;
        model->yaw += 4;
        project_pane(&pane);
        benchmark::ClobberMemory();
    }
    state.counters["projections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    pane_release(&pane);
    destroy_model(model);
}
BENCHMARK(BM_ProjectPane);

} // namespace
