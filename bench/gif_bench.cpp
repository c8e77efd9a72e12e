// Encoding a 1024 × 768 screenshot: TARN's gif_frame beside giflib's
// EGifPutLine on the same frame. The screen is the desktop as the program
// draws it (plasma, toolbar, palette bar, pointer) with lines of text over
// it. Both write to /dev/null, frame after frame into one open file, so the
// time is the encoder's.
#include <gif_lib.h>

#include <cstdio>

#include "bench/gui_screen.h"
#include "graphics/gif_writer.h"

namespace {

void add_text() {
    set_text_colour(15);
    char line[96];
    for (int32_t y = 60, n = 0; y < screen_height - 40; y += font_height + 4, ++n) {
        std::snprintf(line, sizeof line, "progs/player.mdl  frame %d  %d vertices  axe%d  pain%d  deatha%d", n,
                      n * 37 % 300, n % 7, n % 6, n % 11);
        draw_text(line, 40 + (n * 13) % 200, y);
    }
}

int output_nothing(GifFileType*, const GifByteType*, int length) { return length; }

void BM_TarnGifFrame(benchmark::State& state) {
    GuiScreen screen(3);
    add_text();
    const Image* shot = draw_context.back_buffer;
    GifWriter gif;
    if (!gif_begin(&gif, "/dev/null", shot->width, shot->height)) {
        state.SkipWithError(gif_failure(&gif));
        return;
    }
    for (auto _ : state) {
        if (!gif_frame(&gif, shot, 0, 0, 0)) state.SkipWithError(gif_failure(&gif));
    }
    gif_end(&gif);
    state.SetBytesProcessed(state.iterations() * int64_t(shot->width) * shot->height);
}
BENCHMARK(BM_TarnGifFrame)->Unit(benchmark::kMillisecond);

void BM_GiflibPutLine(benchmark::State& state) {
    GuiScreen screen(3);
    add_text();
    Image* shot = draw_context.back_buffer;
    int error = 0;
    GifFileType* gif = EGifOpen(nullptr, output_nothing, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {GifByteType(palette[i * 3] << 2), GifByteType(palette[i * 3 + 1] << 2),
                      GifByteType(palette[i * 3 + 2] << 2)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, shot->width, shot->height, 8, 0, map);
    for (auto _ : state) {
        EGifPutImageDesc(gif, 0, 0, shot->width, shot->height, false, nullptr);
        for (int y = 0; y < shot->height; ++y) EGifPutLine(gif, shot->pixels + size_t(y) * shot->width, shot->width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    state.SetBytesProcessed(state.iterations() * int64_t(shot->width) * shot->height);
}
BENCHMARK(BM_GiflibPutLine)->Unit(benchmark::kMillisecond);

} // namespace
