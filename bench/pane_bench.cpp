// The 3D editor's cost per pass: one whole gui_step (the animation step,
// all four panes projected and drawn, dispatch, present) of a screen whose
// maximised model window shows the largest corpus model in four panes while
// it plays with frame smoothing on, so that every pass draws every pane
// afresh; at 1024 × 768 and at the desktop sizes 1920 × 1080, 2560 × 1440
// and 3840 × 2160 (the benchmark's name holds the size). A 60 Hz frame
// lasts 16.7 ms. The panes are drawn together, as the program draws them,
// and one by one for comparison. Beside it, the conversion of a whole
// screen into the window's pixel format (one 32-bit word a pixel through
// the palette), which a window gets for every pass that changes all of it.
#include <cstring>
#include <vector>

#include "bench/gui_screen.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "gui/window.h"
#include "model/mdl_loader.h"
#include "platform/sdl_screen.h"
#include "render/animation.h"
#include "render/lighting.h"

namespace {

// The corpus model with the most triangles (1944).
constexpr const char* largest_model = TARN_SHARED_DIR "/corpus/blockquake/boss.mdl";
// Where a model window puts its 3D editor: below the title bar and the
// toolbar row, across the whole client area.
constexpr int32_t editor_top = 34;

// `size`: "WxH" for the screen setting, or null for vidmode 3 (1024 × 768).
void play_four_panes(benchmark::State& state, const char* size, uint8_t together) {
    const char* failure = nullptr;
    Model* model = load_mdl(largest_model, &failure);
    if (!model) {
        state.SkipWithError("the model corpus is missing");
        return;
    }
    const int32_t saved_one_pane = startinonepane;
    startinonepane = 0;
    GuiScreen screen_of_size(3, size);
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
    const Rect& first = view->panes[0]->base.outer;
    state.counters["pane_width"] = double(first.x2 - first.x1 + 1);
    state.counters["pane_height"] = double(first.y2 - first.y1 + 1);
    state.SetLabel("a 60 Hz frame: 16.7 ms");

    object_destroy(&window->base);
    destroy_model(model);
    lighting_map = nullptr;
    startinonepane = saved_one_pane;
    quad_view_draw_together = 1;
}

void BM_FourPanesPlayingSmoothed(benchmark::State& state, const char* size) { play_four_panes(state, size, 1); }
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothed, 1024x768, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothed, 1920x1080, "1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothed, 2560x1440, "2560x1440")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothed, 3840x2160, "3840x2160")->Unit(benchmark::kMillisecond);

void BM_FourPanesPlayingSmoothedInTurn(benchmark::State& state, const char* size) { play_four_panes(state, size, 0); }
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothedInTurn, 1024x768, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourPanesPlayingSmoothedInTurn, 3840x2160, "3840x2160")->Unit(benchmark::kMillisecond);

// A whole screen of varied pixels through the palette's words into rows
// of the texture's pitch, as a window's show converts what it sends.
void BM_ScreenConversion(benchmark::State& state, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 977);
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (i * 0x010305u);
    std::vector<uint32_t> texture(size_t(width) * size_t(height));
    for (auto _ : state) {
        sdl_screen_convert(pixels.data(), width, 0, 0, width - 1, height - 1, colours,
                           reinterpret_cast<uint8_t*>(texture.data()), width * int32_t(sizeof(uint32_t)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    state.SetLabel("a 60 Hz frame: 16.7 ms");
}
BENCHMARK_CAPTURE(BM_ScreenConversion, 1024x768, 1024, 768)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenConversion, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenConversion, 2560x1440, 2560, 1440)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenConversion, 3840x2160, 3840, 2160)->Unit(benchmark::kMillisecond);

} // namespace
