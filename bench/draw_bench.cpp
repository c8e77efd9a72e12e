// The frame buffer's row work: filling rectangles and presenting the back
// buffer to the (memory) screen, at the size of each video mode.
#include <benchmark/benchmark.h>

#include "devices/video.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "graphics/frame_buffer.h"
#include "platform/input_backend.h"

namespace {

// Opens the memory screen in the mode of `mode_setting` with the back buffer
// as target, the way the program runs after start-up.
void open_screen(int32_t mode_setting) {
    input_select_headless(nullptr, true);
    vidmode = mode_setting;
    start_video();
    select_back_buffer();
    clear_target();
}

void BM_FillRectWholeScreen(benchmark::State& state) {
    open_screen(int32_t(state.range(0)));
    uint8_t colour = 0;
    for (auto _ : state) {
        fill_rect(0, 0, screen_width - 1, screen_height - 1, colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(screen_width) * screen_height);
    restore_text_mode();
}
BENCHMARK(BM_FillRectWholeScreen)->Arg(1)->Arg(0)->Arg(3);

// Many small, odd-sized and odd-placed rectangles, as the interface paints.
void BM_FillRectSmall(benchmark::State& state) {
    open_screen(0);
    int32_t i = 0;
    for (auto _ : state) {
        const int32_t x = (i * 37) % 600, y = (i * 23) % 440;
        fill_rect(x, y, x + 1 + i % 37, y + 1 + i % 29, uint8_t(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    restore_text_mode();
}
BENCHMARK(BM_FillRectSmall);

void BM_Present(benchmark::State& state) {
    open_screen(int32_t(state.range(0)));
    for (auto _ : state) {
        present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(screen_width) * screen_height);
    restore_text_mode();
}
BENCHMARK(BM_Present)->Arg(1)->Arg(0)->Arg(3);

} // namespace
