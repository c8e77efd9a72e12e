// The renderer's throughput, on the largest corpus model (boss.mdl, 1944
// triangles):
//
// - BM_DrawPane: one 1024 × 768 pane in each lighting mode, solid and
//   translucent, as a new pane shows the model (near 0) and with the eye at
//   a third of that distance (near 1), on one thread (bands 0) and shared
//   out in bands of rows among the worker threads as draw_pane does (bands
//   1). Its counters give the stretches and pixels the fillers wrote, and
//   the time of the reference loop below over the same stretches with the
//   pane's time divided by it (x_reference): how far the whole drawing is
//   from the per-pixel work alone on one core.
// - BM_ReferenceLoop: the per-pixel work alone, exactly as the fillers do
//   it, over the stretches the pane's drawing writes, recorded beforehand:
//   what this machine needs for those pixels at the least.
// - BM_FourPanePass: one pass of a model window with four panes filling a
//   1024 × 768 screen during smoothed playback: the animation step, the
//   projection of the four panes and their drawing, as the interface does
//   it each pass (measured here at the renderer's level).
// - BM_FillRectPane: the pane cleared with fill_rect, one pass over its
//   memory; BM_SmallTriangles: triangles per second for a mesh of many small
//   triangles; BM_ProjectPane: the rotation, projection and ordering alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "devices/timer.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "render/animation.h"
#include "render/lighting.h"
#include "render/lighting_modes.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"
#include "render/worker_pool.h"
#include "tests/support/render_model.h"

namespace {

constexpr int32_t pane_width = 1024, pane_height = 768;

// Every lighting mode, from the table the panes read.
std::vector<int64_t> lighting_ids() {
    std::vector<int64_t> ids;
    for (const LightingMode& mode : lighting_modes) ids.push_back(mode.id);
    return ids;
}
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

// A pane of the largest model as a new pane shows it, or nearer.
struct PaneOfBoss {
    Model* model = nullptr;
    PaneView pane{};
    const char* failure = nullptr;

    PaneOfBoss(int64_t lighting, int64_t translucent, int64_t near) {
        model = load_mdl(largest_model, &failure);
        if (!model) return;
        pane_init(&pane, 0, 0, pane_width - 1, pane_height - 1, view_kind_main, model);
        pane.lighting_mode = uint8_t(lighting);
        pane.translucent = uint8_t(translucent);
        if (near) {
            pane.view_distance /= 3;
            pane.pan_y = 0;
        }
        project_pane(&pane);
        model->draw_vertices = pane.screen_vertices;
    }
    ~PaneOfBoss() {
        if (!model) return;
        pane_release(&pane);
        destroy_model(model);
    }
};

// ---------------------------------------------------------------------------
// The reference loop: the fillers' per-pixel work, the same operations on
// the same values, over recorded stretches, with nothing else around it.
struct Recorded {
    std::vector<SpanRun> runs;
    int64_t pixels = 0;
};

void record_run(void* context, const SpanRun& run) {
    Recorded* r = static_cast<Recorded*>(context);
    r->runs.push_back(run);
    r->pixels += run.count;
}

Recorded record_stretches(const PaneOfBoss& p) {
    Recorded r;
    observe_spans(p.model, p.pane.triangle_order, p.pane.translucent, p.pane.lighting_mode, record_run, &r);
    return r;
}

template <uint8_t lighting, bool translucent>
void replay(const Recorded& recorded, const Image* skin, uint8_t* target, int64_t stride) {
    const uint8_t* const texels = skin->pixels;
    const uint32_t skin_width = uint32_t(skin->width);
    const uint8_t* const colours = colormap;
    const uint8_t* const blend = blendmap;
    const uint8_t* const levels = lighting_map;
    const int64_t s_limit = int64_t(skin->width) << 16, t_limit = int64_t(skin->height) << 16;
    for (const SpanRun& r : recorded.runs) {
        uint8_t* p = target + r.y * stride + r.x;
        uint8_t* const end = p + r.count;
        // The corpus model's skin coordinates all lie inside its skin; a
        // stretch that leaves it is not timed.
        const int64_t s_last = r.s + r.ds * (r.count - 1), t_last = r.t + r.dt * (r.count - 1);
        if (r.s < 0 || s_last < 0 || r.s >= s_limit || s_last >= s_limit || r.t < 0 || t_last < 0 || r.t >= t_limit ||
            t_last >= t_limit)
            continue;
        uint64_t st = (uint64_t(r.t) << 32) + uint64_t(r.s);
        const uint64_t dst = (uint64_t(r.dt) << 32) + uint64_t(r.ds);
        uint64_t uv = (uint64_t(r.v & 0xFFFF) << 32) | (r.u & 0xFFFF);
        const uint64_t duv = (uint64_t(r.dv & 0xFFFF) << 32) | (r.du & 0xFFFF);
        for (; p != end; ++p) {
            const uint8_t texel = texels[uint32_t(st >> 48) * skin_width + (uint32_t(st) >> 16)];
            if constexpr (lighting == lighting_specular) {
                const uint8_t level = levels[(uint32_t(uv >> 32) & 0xFF00) | (uint32_t(uv >> 8) & 0xFF)];
                const uint8_t colour = colours[uint32_t(level) * 256 + texel];
                *p = translucent ? blend[uint32_t(colour) * 256 + *p] : colour;
            } else if constexpr (lighting == lighting_disco) {
                *p = colours[((uint32_t(uv) >> 10) & 63) * 256 + texel];
            } else {
                *p = translucent ? blend[uint32_t(*p) * 256 + texel] : texel;
            }
            st += dst;
            uv += duv;
        }
    }
}

using Replay = void (*)(const Recorded&, const Image*, uint8_t*, int64_t);

Replay replay_for(int64_t lighting, int64_t translucent) {
    if (lighting == lighting_specular) return translucent ? replay<lighting_specular, true> : replay<lighting_specular, false>;
    if (lighting == lighting_disco) return replay<lighting_disco, false>;
    return translucent ? replay<lighting_none, true> : replay<lighting_none, false>;
}

// The reference loop's time per frame in nanoseconds, the best of several
// runs of a few dozen frames.
double reference_ns(const PaneOfBoss& p, const Recorded& recorded, Image* target) {
    const Replay run = replay_for(p.pane.lighting_mode, p.pane.translucent);
    double best = 1e30;
    for (int round = 0; round < 9; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 30; ++i) {
            run(recorded, p.model->shown_skin, target->pixels, target->width);
            benchmark::ClobberMemory();
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 30;
        if (ns < best) best = ns;
    }
    return best;
}

// draw_pane of the largest model; arguments: lighting mode, translucent,
// near.
void BM_DrawPane(benchmark::State& state) {
    RenderSetup& s = setup();
    PaneOfBoss p(state.range(0), state.range(1), state.range(2));
    if (!p.model) {
        state.SkipWithError(p.failure);
        return;
    }
    draw_pane_bands = state.range(3) ? -1 : 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        p.pane.redraw_state = pane_draw;
        draw_pane(&p.pane);
        benchmark::ClobberMemory();
    }
    draw_pane_bands = -1;
    const double pane_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    int64_t covered = 0;
    for (int32_t i = 0; i < pane_width * pane_height; ++i) covered += s.buffer->pixels[i] != 0;
    const Recorded recorded = record_stretches(p);
    const double reference = reference_ns(p, recorded, s.buffer);
    state.counters["model_pixels"] = double(covered);
    state.counters["stretches"] = double(recorded.runs.size());
    state.counters["written"] = double(recorded.pixels);
    state.counters["reference_us"] = reference / 1000;
    state.counters["x_reference"] = pane_ns / reference;
    rate_counters(state, int64_t(pane_width) * pane_height);
}
BENCHMARK(BM_DrawPane)
    ->ArgNames({"lighting", "translucent", "near", "bands"})
    ->ArgsProduct({lighting_ids(), {0, 1}, {0, 1}, {0, 1}})
    ->UseRealTime();

// The reference loop alone, over the stretches of the same panes.
void BM_ReferenceLoop(benchmark::State& state) {
    RenderSetup& s = setup();
    PaneOfBoss p(state.range(0), state.range(1), state.range(2));
    if (!p.model) {
        state.SkipWithError(p.failure);
        return;
    }
    const Recorded recorded = record_stretches(p);
    const Replay run = replay_for(p.pane.lighting_mode, p.pane.translucent);
    for (auto _ : state) {
        run(recorded, p.model->shown_skin, s.buffer->pixels, s.buffer->width);
        benchmark::ClobberMemory();
    }
    state.counters["stretches"] = double(recorded.runs.size());
    state.counters["written"] = double(recorded.pixels);
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * double(recorded.pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceLoop)
    ->ArgNames({"lighting", "translucent", "near"})
    ->ArgsProduct({lighting_ids(), {0, 1}, {0, 1}});

// ---------------------------------------------------------------------------
// One pass with four panes of boss.mdl on a 1024 × 768 screen, laid out as a
// model window's four panes are split over its client area (here the whole
// screen, 4-pixel dividers): the main view top left, the side top right,
// the top view bottom left, the back bottom right. The model plays with
// frame smoothing on, and the program clock moves 17 ms a pass (60 passes a
// second), so every pass blends new vertices, projects all four panes and
// draws them. Arguments: near (the eye at a third of the new pane's
// distance in every pane), threads (0: draw_pane for each in turn on one
// thread; 1: draw_panes, the panes' triangles drawn on worker threads at
// the same time; 2: draw_pane for each in turn, each shared out in bands).
void BM_FourPanePass(benchmark::State& state) {
    RenderSetup& s = setup();
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError(failure);
        return;
    }
    Image* screen = image_alloc(1024, 768);
    select_image_target(screen);
    constexpr int32_t sx = (0 + 1023 - 4) / 2, sy = (0 + 767 - 4) / 2;
    const Rect rects[4] = {{0, 0, sx, sy}, {sx + 5, 0, 1023, sy}, {0, sy + 5, sx, 767}, {sx + 5, sy + 5, 1023, 767}};
    const uint8_t kinds[4] = {view_kind_main, view_kind_side, view_kind_top, view_kind_back};
    PaneView panes[4];
    PaneView* order[4];
    for (int i = 0; i < 4; ++i) {
        pane_init(&panes[i], rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, kinds[i], model);
        panes[i].lighting_mode = lighting_specular;
        if (state.range(0)) {
            panes[i].view_distance /= 3;
            panes[i].pan_y = 0;
        }
        order[i] = &panes[i];
    }
    draw_pane_bands = state.range(1) == 2 ? -1 : 1;
    frame_smoothing = 1;
    int32_t now = 100000;
    clock_set_ms(now);
    play_animation(model);
    for (auto _ : state) {
        now += 17;
        clock_set_ms(now);
        animation_tick(model);
        project_model_panes(model, order, 4);
        if (state.range(1) == 1) draw_panes(order, 4);
        else
            for (PaneView& pane : panes) draw_pane(&pane);
        benchmark::ClobberMemory();
    }
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["workers"] = double(state.range(1) ? worker_count() : 0);
    draw_pane_bands = -1;
    for (PaneView& pane : panes) pane_release(&pane);
    destroy_model(model);
    select_image_target(s.buffer);
    mem_free(screen);
}
BENCHMARK(BM_FourPanePass)->ArgNames({"near", "threads"})->ArgsProduct({{0, 1}, {0, 1, 2}})->UseRealTime();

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
BENCHMARK(BM_SmallTriangles)->ArgName("lighting")->ArgsProduct({lighting_ids()});

// Rotation, projection and ordering of the largest model for one pane.
void BM_ProjectPane(benchmark::State& state) {
    setup();
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError(failure);
        return;
    }
    PaneView pane;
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
