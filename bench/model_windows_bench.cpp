// Opening many model windows on the program's desktop (the top bar with its
// taskbar, the status panel, the palette bar) and closing them as the
// program's end does, with the desktop: the time for the whole batch, which
// grows in proportion to the count of windows when every step of opening
// and closing is linear.
#include "bench/gui_screen.h"
#include "editor/desktop.h"
#include "editor/model_window.h"
#include "model/mdl_loader.h"
#include "tests/support/mdl_builder.h"

namespace {

// The program's screen at 640 × 480, its desktop made and ended by each run.
struct DesktopScreen {
    DesktopScreen() {
        gui_screen_start(0);
        startinonepane = 1;
        gui_reset_frame_rate();
        timer_install();
    }
    ~DesktopScreen() { gui_screen_stop(); }
};

// Argument: the number of windows opened, then closed with the desktop.
void BM_OpenAndCloseModelWindows(benchmark::State& state) {
    DesktopScreen screen;
    const std::string bytes = small_model().bytes();
    const int count = int(state.range(0));
    for (auto _ : state) {
        gui_init();
        for (int i = 0; i < count; ++i) {
            const char* failure = nullptr;
            Model* model = load_mdl_from_memory("progs/bench.mdl", reinterpret_cast<const uint8_t*>(bytes.data()),
                                                uint32_t(bytes.size()), &failure);
            model_window_open(model, "progs/bench.mdl");
        }
        gui_shutdown();
        benchmark::ClobberMemory();
    }
    state.counters["windows/s"] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenAndCloseModelWindows)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
