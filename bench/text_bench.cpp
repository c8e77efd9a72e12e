// Text drawn through the anti-aliasing table: a 640 × 480 screen filled
// with lines of text, the worst a list or a file browser asks for.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/image.h"

// Times only the drawing: the table, fonts and screen are built before the loop and released after
// it. Items are glyphs, so the reported rate is characters drawn per second.
static void BM_ScreenOfText(benchmark::State& state) {
    dejagmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
    build_dejagmap(dejagmap);
    fonts_init();
    Image* screen = image_alloc(640, 480);
    std::memset(screen->pixels, 8, 640 * 480);
    select_image_target(screen);
    const char* line = "Change armour colour - Open model... pak0.pak/progs/player.mdl 1234 KB 12.05.97 ";
    const int32_t lines = 480 / font_height;
    // Rounds up to match the drawing loop, which starts a copy at each x below 640: a text 300
    // pixels wide gives (640 + 299) / 300 = 3 copies, at 0, 300 and 600. Characters of the last
    // copy beyond the right edge are counted too.
    const int32_t copies_per_line = (640 + text_width(line) - 1) / text_width(line);
    const int64_t glyphs_per_screen = int64_t(lines) * copies_per_line * int64_t(std::strlen(line));
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < lines; ++i) {
            // Cycles through colours 0 to 15, one per line.
            set_text_colour(uint32_t(i & 15));
            for (int32_t x = 0; x < 640; x += text_width(line)) draw_text(line, x, i * font_height);
        }
        glyphs += glyphs_per_screen;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(glyphs);
    mem_free(screen);
    fonts_free();
    mem_free(dejagmap);
    dejagmap = nullptr;
}
BENCHMARK(BM_ScreenOfText)->Unit(benchmark::kMicrosecond);
