// tarn-tool pictures: a sheet of every built-in picture, to look at them
// all at once (docs/pictures.png is made with it).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/pictures.h"
#include "gui/pictures_data.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"

namespace {

constexpr const char* pictures_usage = "OUT.(bmp|png|gif|pcx)";

constexpr int32_t sheet_width = 1024;
constexpr int32_t margin = 8;
constexpr int32_t zoom = 4;
constexpr int32_t cell_gap = 12;  // between two cells of a row
constexpr int32_t row_gap = 10;   // between two rows of cells
constexpr int32_t strip_gap = 3;  // between two pictures of a 1× strip
// Fullbright red: the frame round a pointer's hot spot stands out on every picture.
constexpr uint8_t hot_spot_colour = 251;

struct SheetColours {
    uint8_t face;   // a window's face
    uint8_t dark;   // frames round the enlarged pictures
    uint8_t title;  // an active title bar
    uint8_t list;   // a list or tree's background
};

// The hot spot of a picture that is a pointer shape's; false for the others.
bool hot_spot_of(const Image* image, int32_t* x, int32_t* y) {
    for (int i = 0; i < pointer_shape_count; ++i) {
        if (*pointer_shape_sources[i].picture != image) continue;
        *x = pointer_shape_sources[i].hot_x;
        *y = pointer_shape_sources[i].hot_y;
        return true;
    }
    return false;
}

void draw_enlarged(const Image* image, int32_t x, int32_t y, const SheetColours& c) {
    const int32_t w = image->width, h = image->height;
    draw_frame(x - 1, y - 1, x + w * zoom, y + h * zoom, c.dark);
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            const uint8_t p = image->pixels[py * w + px];
            if (p != transparent_index)
                fill_rect(x + px * zoom, y + py * zoom, x + px * zoom + zoom - 1, y + py * zoom + zoom - 1, p);
        }
    int32_t hx = 0, hy = 0;
    if (hot_spot_of(image, &hx, &hy))
        draw_frame(x + hx * zoom - 1, y + hy * zoom - 1, x + hx * zoom + zoom, y + hy * zoom + zoom, hot_spot_colour);
}

struct Cell {
    const PictureEntry* entry;
    char size_text[16];
    int32_t x, y, width;
};

// Lays the cells out in rows across the sheet; returns the y below the last row.
int32_t lay_out_cells(std::vector<Cell>& cells, int32_t top) {
    int32_t x = margin, y = top, row_height = 0;
    for (Cell& cell : cells) {
        const Image* image = *cell.entry->picture;
        cell.width = std::max({image->width * zoom + 2, text_width(cell.entry->name), text_width(cell.size_text)});
        const int32_t height = image->height * zoom + 2 + 2 * font_height;
        if (x > margin && x + cell.width > sheet_width - margin) {
            x = margin;
            y += row_height + row_gap;
            row_height = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + cell_gap;
        row_height = std::max(row_height, height);
    }
    return y + row_height;
}

// One 1× strip: every picture side by side on a band of one background
// colour, wrapping as the cells do; returns the y below it.
int32_t draw_strip(const char* label, uint8_t background, int32_t top, bool draw) {
    int32_t y = top + font_height;
    int32_t tallest = 0;
    for (int i = 0; i < picture_count; ++i) tallest = std::max<int32_t>(tallest, (*picture_table[i].picture)->height);
    const int32_t band = tallest + 4;
    if (draw) draw_text(label, margin, top);
    int32_t x = margin + 2;
    if (draw) fill_rect(margin, y, sheet_width - margin - 1, y + band - 1, background);
    for (int i = 0; i < picture_count; ++i) {
        const Image* image = *picture_table[i].picture;
        if (x + image->width > sheet_width - margin - 2) {
            x = margin + 2;
            y += band;
            if (draw) fill_rect(margin, y, sheet_width - margin - 1, y + band - 1, background);
        }
        if (draw) blit_image(image, x, y + 2 + (tallest - image->height) / 2);
        x += image->width + strip_gap;
    }
    return y + band;
}

struct Strip {
    const char* label;
    uint8_t background;
};

/*
================
draw_sheet

Two passes over one layout: the first only measures, so that the sheet
is made exactly as tall as it needs to be, the second draws.
================
*/
Image* draw_sheet(const SheetColours& colours) {
    char title[96];
    std::snprintf(title, sizeof title, "%d built-in pictures, %d times their size; pointer hot spots framed in red",
                  picture_count, int(zoom));
    std::vector<Cell> cells(static_cast<size_t>(picture_count));
    for (int i = 0; i < picture_count; ++i) {
        cells[size_t(i)].entry = &picture_table[i];
        const Image* image = *picture_table[i].picture;
        std::snprintf(cells[size_t(i)].size_text, sizeof cells[size_t(i)].size_text, "%d x %d", int(image->width),
                      int(image->height));
    }
    const Strip strips[] = {
        {"The same at their own size on a window's face", colours.face},
        {"... on a list or tree", colours.list},
        {"... on an active title bar", colours.title},
    };

    const int32_t cells_top = margin + font_height + 6;
    int32_t bottom = lay_out_cells(cells, cells_top) + row_gap;
    for (const Strip& strip : strips) bottom = draw_strip(strip.label, strip.background, bottom, false) + 6;
    const int32_t height = bottom + margin;

    Image* sheet = image_alloc(sheet_width, height);
    std::memset(sheet->pixels, colours.face, size_t(sheet_width) * size_t(height));
    select_image_target(sheet);
    set_text_colour(text_colour_black);
    draw_text(title, margin, margin);
    for (const Cell& cell : cells) {
        const Image* image = *cell.entry->picture;
        draw_enlarged(image, cell.x + 1, cell.y + 1, colours);
        const int32_t text_y = cell.y + image->height * zoom + 2;
        draw_text(cell.entry->name, cell.x, text_y);
        draw_text(cell.size_text, cell.x, text_y + font_height);
    }
    int32_t y = lay_out_cells(cells, cells_top) + row_gap;
    for (const Strip& strip : strips) y = draw_strip(strip.label, strip.background, y, true) + 6;
    draw_context.target_pixels = nullptr;
    return sheet;
}

/*
================
run_pictures

Sets up the palette, the colour tables and the font as the program does,
makes the pictures and draws the sheet into a picture of its own, written
in the format the output's extension names.
================
*/
int run_pictures(int argc, char** argv) {
    if (argc != 2) return tool_usage("pictures", pictures_usage);
    if (!tool_check_picture_name("pictures", argv[1])) return 1;
    tool_open_environment();
    load_palette();
    colour_tables_make();
    fonts_init();
    pictures_init();

    const SheetColours colours{nearest_colour(11, 11, 1), nearest_colour(6, 6, 0), nearest_colour(8, 12, 9), 0};
    Image* sheet = draw_sheet(colours);
    const int status = tool_write_picture("pictures", argv[1], sheet) ? 0 : 1;

    mem_free(sheet);
    pictures_free();
    fonts_free();
    colour_tables_free();
    tool_close_environment();
    return status;
}

const ToolCommand pictures_command{"pictures", pictures_usage, run_pictures};
ToolCommandRegistration pictures_registration{pictures_command};

} // namespace
