// Opening many model windows on the program's desktop (the top bar with its
// taskbar, the status panel, the palette bar) and closing them as the
// program's end does, with the desktop: the time for the whole batch, which
// grows in proportion to the count of windows when every step of opening
// and closing is linear.
#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "editor/desktop.h"
#include "editor/model_window.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/pictures.h"
#include "gui/pointer_object.h"
#include "model/mdl_loader.h"
#include "platform/input_backend.h"
#include "tests/support/mdl_builder.h"

namespace {

// The program's screen at 640 × 480 with its own desktop.
struct DesktopScreen {
    DesktopScreen() {
        vidmode = 0;
        animateplasma = 0;
        startinonepane = 1;
        input_hooks = InputHooks{nullptr, timer_advance_ticks, nullptr, nullptr, nullptr};
        input_select_headless(nullptr, true);
        timer_use_manual_clock(true);
        // The colour tables made in memory: no cache file is read or written.
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        dejagmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        blendmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        tlrncmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        build_colormap(colormap);
        build_dejagmap(dejagmap);
        build_blendmap(blendmap);
        build_tlrncmap(tlrncmap);
        fonts_init();
        select_font(0);
        start_video();
        select_back_buffer();
        clear_target();
        gui_reset_frame_rate();
        timer_install();
    }
    ~DesktopScreen() {
        timer_remove();
        restore_text_mode();
        fonts_free();
        colour_tables_free();
        focused_object = nullptr;
        pointer_shape_owner = nullptr;
        input_backend->stop();
        input_backend = nullptr;
    }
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
