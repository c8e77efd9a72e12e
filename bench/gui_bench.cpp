// The interface's cost per pass: one gui_step on an idle screen (the update
// walk, the pointer redrawn in place, dispatch and present), one button
// repainted under a floating window, and the whole desktop drawn afresh.
#include "bench/gui_screen.h"

namespace {

// Argument: the vidmode setting (0: 640 × 480, 3: 1024 × 768).
void BM_GuiStepIdle(benchmark::State& state) {
    GuiScreen screen(int32_t(state.range(0)));
    for (auto _ : state) {
        gui_step();
        benchmark::ClobberMemory();
    }
    per_second(state, "passes/s");
}
BENCHMARK(BM_GuiStepIdle)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// A window (an opaque panel with a save-under, as windows float) lies over
// the toolbar's first button, which is repainted in place.
void BM_RefreshButtonUnderWindow(benchmark::State& state) {
    GuiScreen screen(0);
    GuiObject* window = object_new(66, 8, 365, 207);
    window->colour = 72;
    window->border = 2;
    window->save_under = 1;
    desktop_add(window);
    refresh_object(window);
    GuiObject* button = &screen.toolbar->buttons[0]->label.base;
    for (auto _ : state) {
        refresh_object(button);
        benchmark::ClobberMemory();
    }
    per_second(state, "refreshes/s");
}
BENCHMARK(BM_RefreshButtonUnderWindow)->Unit(benchmark::kMicrosecond);

// Argument: the vidmode setting.
void BM_DrawWholeDesktop(benchmark::State& state) {
    GuiScreen screen(int32_t(state.range(0)));
    for (auto _ : state) {
        draw_object(desktop);
        benchmark::ClobberMemory();
    }
    per_second(state, "frames/s");
    state.SetBytesProcessed(state.iterations() * int64_t(screen_width) * screen_height);
}
BENCHMARK(BM_DrawWholeDesktop)->Arg(3)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
