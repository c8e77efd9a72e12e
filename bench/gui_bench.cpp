// The interface's cost per pass: one gui_step on an idle screen (the update
// walk, the pointer redrawn in place, dispatch and present), one button
// repainted under a floating window, and the whole desktop drawn afresh;
// and what a pass sends to the window: nothing when nothing changed, only
// the hovered button's rectangle while its plasma moves.
#include "bench/gui_screen.h"
#include "platform/screen.h"

namespace {

// Argument: the vidmode setting (0: 640 × 480, 3: 1024 × 768).
void BM_GuiStepIdle(benchmark::State& state) {
    GuiScreen screen(int32_t(state.range(0)));
    gui_step(); // the first pass shows the whole new screen
    int64_t sent = 0;
    for (auto _ : state) {
        gui_step();
        sent += screen_pixels_sent();
        benchmark::ClobberMemory();
    }
    per_second(state, "passes/s");
    // Must stay 0: an idle pass writes nothing to the window.
    state.counters["pixels_sent"] = double(sent);
    if (sent != 0) state.SkipWithError("an idle pass sent pixels to the window");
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

// The pointer rests on a toolbar button at 1024 x 768 with animateplasma on:
// the button's plasma moves every pass (the clock steps a tick), and what
// is sent is that button's rectangle alone (pointer and all, since the
// pointer is drawn over it in the same place).
void BM_HoveredButtonUnderPlasma(benchmark::State& state) {
    GuiScreen screen(3);
    animateplasma = 1;
    GuiObject* button = &screen.toolbar->buttons[0]->label.base;
    // No tooltip comes up over it while the clock runs on.
    button->tooltip_text = nullptr;
    const Rect r = button->outer;
    input_backend->mouse_set_position((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    gui_step();
    timer_advance_ticks(1);
    gui_step();
    int64_t sent = 0, outside = 0;
    for (auto _ : state) {
        timer_advance_ticks(1);
        gui_step();
        sent += screen_pixels_sent();
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < screen_rects_sent(); ++i) {
            const ScreenRect& s = screen_last_sent()[i];
            if (s.x1 < r.x1 || s.y1 < r.y1 || s.x2 > r.x2 || s.y2 > r.y2) ++outside;
        }
    }
    animateplasma = 0;
    state.counters["pixels_sent/pass"] = benchmark::Counter(double(sent), benchmark::Counter::kAvgIterations);
    state.counters["button_pixels"] = double(int64_t(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1));
    per_second(state, "passes/s");
    if (outside) state.SkipWithError("a pass sent more than the hovered button");
    if (sent == 0) state.SkipWithError("the plasma did not move");
}
BENCHMARK(BM_HoveredButtonUnderPlasma)->Unit(benchmark::kMicrosecond);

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
