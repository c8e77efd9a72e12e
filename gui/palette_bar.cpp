#include "gui/palette_bar.h"

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "gui/pictures.h"

namespace {

constexpr int32_t palette_colours = 256;

int32_t client_width(const GuiObject* obj) { return obj->client.x2 - obj->client.x1 + 1; }
int32_t client_height(const GuiObject* obj) { return obj->client.y2 - obj->client.y1 + 1; }

// The palette colour farthest in each component from the current one.
uint8_t outline_colour(int32_t index) {
    const uint8_t* rgb = palette + index * 3;
    // Flipping bit 5 moves each component by 32, up or down: 10 becomes 42 and 50 becomes 18.
    return nearest_colour(rgb[0] ^ 32, rgb[1] ^ 32, rgb[2] ^ 32);
}

void palette_bar_paint(GuiObject* obj) {
    const PaletteBar* bar = gui_cast<PaletteBar>(obj);
    const int32_t cell = bar->cell;
    const int32_t per_row = palette_bar_per_row(bar);
    if (per_row <= 0) return;
    const int32_t x0 = obj->client.x1, y0 = obj->client.y1;
    for (int32_t i = 0; i < palette_colours; ++i) {
        const int32_t x = x0 + (i % per_row) * cell, y = y0 + (i / per_row) * cell;
        fill_rect(x, y, x + cell - 1, y + cell - 1, uint8_t(i));
    }
    if (bar->current < 0 || bar->current >= palette_colours) return;
    const int32_t x = x0 + (bar->current % per_row) * cell, y = y0 + (bar->current / per_row) * cell;
    draw_frame(x, y, x + cell - 1, y + cell - 1, outline_colour(bar->current));
}

void palette_bar_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t) {
    PaletteBar* bar = gui_cast<PaletteBar>(obj);
    if (message == msg_pointer_enter) {
        set_pointer_shape(&pointer_shape_dropper);
        pointer_shape_owner = obj;
    } else if (message == msg_pointer_leave) {
        if (pointer_shape_owner == obj) set_pointer_shape(&pointer_shape_arrow);
    }
    if (!(obj->pressed_inside & int32_t(button_left)) || !obj->hovered) return;
    const int32_t per_row = palette_bar_per_row(bar);
    if (per_row <= 0 || x < obj->client.x1 || y < obj->client.y1) return;
    const int32_t column = (x - obj->client.x1) / bar->cell;
    const int32_t row = (y - obj->client.y1) / bar->cell;
    const int32_t index = row * per_row + column;
    if (row * per_row >= palette_colours || column >= per_row || index >= palette_colours) return;
    bar->current = index;
    if (bar->on_pick) bar->on_pick(index);
    refresh_object(obj);
}

} // namespace

int32_t palette_bar_per_row(const PaletteBar* bar) { return client_width(&bar->base) / bar->cell; }

const GuiKind PaletteBar::gui_kind = {"palette bar", &GuiObject::gui_kind};

PaletteBar* palette_bar_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, PaletteBarPick on_pick) {
    PaletteBar* bar = static_cast<PaletteBar*>(mem_alloc(sizeof(PaletteBar)));
    GuiObject* obj = &bar->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &PaletteBar::gui_kind;
    const int32_t w = client_width(obj), h = client_height(obj);
    const uint32_t area = (w > 0 && h > 0) ? uint32_t(w) * uint32_t(h) : 0;
    // A bar too small for 256 one-pixel cells still gets cells of one pixel.
    const uint32_t side = isqrt(area / palette_colours);
    bar->cell = side > 0 ? int32_t(side) : 1;
    bar->current = 15;
    bar->on_pick = on_pick;
    obj->colour = gui_colour(gui_colour_window);
    obj->paint = palette_bar_paint;
    obj->on_event = palette_bar_event;
    return bar;
}

// Does not call on_pick; an index outside 0 to 255 leaves the grid without an outline.
void palette_bar_set(PaletteBar* bar, int32_t index) {
    bar->current = index;
    refresh_object(&bar->base);
}
