// Dragging a window across a 1024 × 768 screen over four other windows:
// the cost of one pass of the drag (the update walk with the pointer
// following, dispatch moving the window by its title bar, present), and of
// the move alone (the window's save-under put back, the window drawn at its
// new place under the pointer).
#include "bench/gui_screen.h"
#include "gui/dispatch.h"
#include "gui/window.h"

namespace {

constexpr int32_t drag_step = 4;
constexpr int32_t window_width = 400, window_height = 300;

void no_layout(Window*) {}

// The dragged window, last made and so the active one, above four others
// that lie across its path.
struct WindowScreen {
    GuiScreen screen{3};
    Window* dragged = nullptr;

    explicit WindowScreen(bool with_on_resized) {
        const Rect others[] = {{60, 80, 459, 379}, {330, 300, 729, 599}, {560, 60, 959, 359}, {700, 380, 1019, 739}};
        for (const Rect& r : others) {
            Window* w = window_new(r.x1, r.y1, r.x2, r.y2, "Another window", picture_model_window);
            desktop_add(&w->base);
            refresh_object(&w->base);
        }
        dragged = window_new(0, 200, window_width - 1, 200 + window_height - 1, "Dragged", picture_browser);
        // A window with content lays it out (and is drawn again) after every move.
        if (with_on_resized) dragged->on_resized = no_layout;
        desktop_add(&dragged->base);
        refresh_object(&dragged->base);
    }
};

// Steps of drag_step pixels from the left edge to the right and back.
struct Sweep {
    int32_t x = 0, dx = drag_step;
    int32_t next() {
        if (x + dx < 0 || x + dx > screen_width - window_width) dx = -dx;
        x += dx;
        return dx;
    }
};

// Argument: 1 when the window has an on_resized routine.
void BM_WindowDragPass(benchmark::State& state) {
    WindowScreen s(state.range(0) != 0);
    const int32_t grip_x = 100, y = s.dragged->title_bar->outer.y1 + 7;
    input_backend->mouse_set_position(grip_x, y);
    gui_step();
    dispatch_clip = draw_context.clip;
    // The press on the title bar, then one move per pass with the button held.
    update_walk(desktop);
    dispatch_pointer(desktop, grip_x, y, button_left);
    Sweep sweep;
    for (auto _ : state) {
        sweep.next();
        const int32_t x = grip_x + sweep.x;
        input_backend->mouse_set_position(x, y);
        update_walk(desktop);
        dispatch_pointer(desktop, x, y, button_left);
        present();
        benchmark::ClobberMemory();
    }
    if (s.dragged->base.outer.x1 != sweep.x) state.SkipWithError("the window did not follow the pointer");
    per_second(state, "passes/s");
}
BENCHMARK(BM_WindowDragPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument: 1 when the window has an on_resized routine.
void BM_WindowMove(benchmark::State& state) {
    WindowScreen s(state.range(0) != 0);
    Sweep sweep;
    for (auto _ : state) {
        move_by(&s.dragged->base, sweep.next(), 0);
        benchmark::ClobberMemory();
    }
    per_second(state, "moves/s");
}
BENCHMARK(BM_WindowMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
