// The interface benchmarks' screen: a mode of the program's, with the
// colour tables, the font, the pictures and a plasma desktop carrying a
// toolbar, the palette bar and the pointer, as the program has it after
// start-up.
#pragma once
#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/palette_bar.h"
#include "gui/pictures.h"
#include "gui/pointer_object.h"
#include "gui/toolbar.h"
#include "platform/input_backend.h"

const ToolbarEntry toolbar_table[] = {
    toolbar_icon_entry(nullptr, nullptr, "File browser"),
    toolbar_icon_entry(nullptr, nullptr, "New model"),
    toolbar_icon_entry(nullptr, nullptr, "Preferences", toolbar_disabled),
    toolbar_icon_entry(nullptr, nullptr, "Help", toolbar_disabled),
    toolbar_gap_entry(),
    toolbar_icon_entry(nullptr, nullptr, "Exit TARN"),
    toolbar_end_entry(),
};

// The screen in the mode of `mode_setting` (or of the size `screen_size`,
// "WxH", as the screen setting gives it) with what start-up makes before
// the desktop: headless input on the manual clock, the colour tables (built
// in memory, no cache files touched), the font and the back buffer.
inline void gui_screen_start(int32_t mode_setting, const char* screen_size = nullptr) {
    screen = screen_size ? mem_strdup(screen_size) : nullptr;
    input_hooks = InputHooks{nullptr, timer_advance_ticks, nullptr, nullptr, nullptr};
    input_select_headless(nullptr, true);
    timer_use_manual_clock(true);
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
    vidmode = mode_setting;
    animateplasma = 0;
    start_video();
    select_back_buffer();
    clear_target();
}

// Undoes gui_screen_start once the desktop is gone.
inline void gui_screen_stop() {
    timer_remove();
    pictures_free();
    restore_text_mode();
    mem_free(screen);
    screen = nullptr;
    fonts_free();
    colour_tables_free();
    focused_object = nullptr;
    pointer_shape_owner = nullptr;
    input_backend->stop();
    input_backend = nullptr;
}

// A screen in the mode of `mode_setting` (or of the size `screen_size`,
// "WxH", as the screen setting gives it) as the program has it after
// start-up: the colour tables (built in memory, no cache files touched),
// the font, the pictures, and a plasma desktop with a toolbar along the top,
// the palette bar along the bottom and the pointer in the middle.
struct GuiScreen {
    ToolbarEntry table[sizeof(toolbar_table) / sizeof(toolbar_table[0])];
    Toolbar* toolbar = nullptr;

    explicit GuiScreen(int32_t mode_setting, const char* screen_size = nullptr) {
        gui_screen_start(mode_setting, screen_size);
        pictures_init();
        gui_reset_frame_rate();

        desktop = object_new(0, 0, screen_width - 1, screen_height - 1);
        desktop->colour = 72;
        for (size_t i = 0; i < sizeof(table) / sizeof(table[0]); ++i) table[i] = toolbar_table[i];
        Image* const icons[] = {picture_browser, picture_new_model, picture_preferences, picture_help, nullptr,
                                picture_exit};
        for (size_t i = 0; i < sizeof(icons) / sizeof(icons[0]); ++i) table[i].icon = icons[i];
        toolbar = toolbar_new(60, 2, -1, -1, table);
        desktop_add(&toolbar->base);
        const int32_t bar_w = screen_width < 512 ? 256 : 512, bar_h = screen_width < 512 ? 16 : 8;
        const int32_t bar_x = (screen_width - bar_w) / 2;
        desktop_add(&palette_bar_new(bar_x, screen_height - bar_h, bar_x + bar_w - 1, screen_height - 1, nullptr)->base);
        desktop_add(pointer_object_new());
        draw_object(desktop);
        timer_install();
    }

    ~GuiScreen() {
        gui_shutdown();
        gui_screen_stop();
    }
    GuiScreen(const GuiScreen&) = delete;
    GuiScreen& operator=(const GuiScreen&) = delete;
};

inline void per_second(benchmark::State& state, const char* name) {
    state.counters[name] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
