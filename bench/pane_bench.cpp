// The 3D editor's cost per pass: one whole gui_step (the animation step,
// all four panes projected and drawn, dispatch, present) of a 1024 × 768
// screen whose maximised model window shows the largest corpus model in
// four panes while it plays with frame smoothing on, so that every pass
// draws every pane afresh. A 60 Hz frame lasts 16.7 ms. The panes are drawn
// together, as the program draws them, and one by one for comparison.
#include <cstring>
#include <vector>

#include "bench/gui_screen.h"
#include "editor/quad_view.h"
#include "gui/window.h"
#include "model/mdl_loader.h"
#include "render/animation.h"
#include "render/lighting.h"

namespace {

// The corpus model with the most triangles (1944).
constexpr const char* largest_model = TARN_SHARED_DIR "/corpus/blockquake/boss.mdl";
// Where a model window puts its 3D editor: below the title bar and the
// toolbar row, across the whole client area.
constexpr int32_t editor_top = 34;

void play_four_panes(benchmark::State& state, uint8_t together) {
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError("the model corpus is missing");
        return;
    }
    const int32_t saved_one_pane = startinonepane;
    startinonepane = 0;
    GuiScreen screen(3);
    std::vector<uint8_t> light(lighting_map_entries);
    build_lighting_map(light.data());
    lighting_map = light.data();

    Window* window = window_new(-1, -1, 599, 399, "boss", picture_model_window);
    desktop_add(&window->base);
    window_maximise(window);
    const Rect& c = window->base.client;
    QuadView* view = quad_view_new(0, editor_top, c.x2 - c.x1, c.y2 - c.y1, model);
    add_child_bottom(&view->base, &window->base);
    refresh_object(&window->base);
    frame_smoothing = 1;
    quad_view_draw_together = together;
    play_animation(model);
    gui_step();

    for (auto _ : state) {
        timer_advance_ticks(1);
        gui_step();
        benchmark::ClobberMemory();
    }
    per_second(state, "passes/s");
    state.SetLabel("a 60 Hz frame: 16.7 ms");

    object_destroy(&window->base);
    destroy_model(model);
    lighting_map = nullptr;
    startinonepane = saved_one_pane;
    quad_view_draw_together = 1;
}

void BM_FourPanesPlayingSmoothed(benchmark::State& state) { play_four_panes(state, 1); }
BENCHMARK(BM_FourPanesPlayingSmoothed)->Unit(benchmark::kMillisecond);

void BM_FourPanesPlayingSmoothedInTurn(benchmark::State& state) { play_four_panes(state, 0); }
BENCHMARK(BM_FourPanesPlayingSmoothedInTurn)->Unit(benchmark::kMillisecond);

} // namespace
