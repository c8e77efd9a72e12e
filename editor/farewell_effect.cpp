/*
 * Renders a spinning model into an 80 × 50 picture and prints it on the terminal as coloured shade
 * characters until a key comes. The global palette is swapped for the cell palette and the colour
 * map rebuilt on it, so ordinary triangle drawing yields cell colours directly. Each pass ticks
 * the animation, rotates the vertices if needed, projects them, orders and draws the triangles,
 * and sends the cells as escape sequences if something changed. The palette and the draw context
 * are put back at the end; the rebuilt colour map stays.
 */
#include "editor/farewell_effect.h"

#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "platform/console.h"
#include "render/animation.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"

const uint8_t text_colours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2F}, {0x00, 0x2F, 0x00}, {0x00, 0x2F, 0x2F},
    {0x2F, 0x00, 0x00}, {0x2F, 0x00, 0x2F}, {0x2F, 0x2F, 0x00}, {0x2F, 0x2F, 0x2F},
    {0x1F, 0x1F, 0x1F}, {0x00, 0x00, 0x3F}, {0x00, 0x3F, 0x00}, {0x00, 0x3F, 0x3F},
    {0x3F, 0x00, 0x00}, {0x3F, 0x00, 0x3F}, {0x3F, 0x3F, 0x00}, {0x3F, 0x3F, 0x3F},
};

namespace {

// Between pictures the show waits for a key this long, which also keeps
// the terminal from being flooded.
constexpr int frame_wait_ms = 30;

constexpr const char* farewell_model_name = "shambler.mdl";
constexpr const char* farewell_announcement = "And now for something completely useless...\r\n";

// Sticks at the nearest 32-bit limit instead of wrapping, so a far-off coordinate keeps its sign.
int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// Text colour n as an ANSI colour number (foreground 30-37 and 90-97; 10
// more for the background): the text screen counts blue, green, red from
// the lowest bit, ANSI red, green, blue.
int ansi_colour(uint8_t n, bool background) {
    // Bits 0 and 2 change places. Colour 1 gives 4, so 34 as foreground and 44 as background;
    // colour 12 gives 1 and is bright, so 91 and 101.
    const int rgb = ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2);
    return (n & 8 ? 90 : 30) + rgb + (background ? 10 : 0);
}

// Digits are collected lowest first and copied out in reverse: 205 is held as 5, 0, 2. The do loop
// gives zero its one digit. v must not be negative, and no NUL is written.
char* put_number(char* p, int v) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Returns the new end without writing a NUL, so calls chain; farewell_screen_text ends the string
// once.
char* put_text(char* p, const char* text) {
    while (*text) *p++ = *text++;
    return p;
}

} // namespace

CellGlyph farewell_cell_glyph(uint8_t colour) {
    if (colour < 0x80) return CellGlyph{cell_dark_shade, colour};
    // The light shade shows mostly background, so the exchange keeps k's low half the dominant
    // colour, as in the dark shade. F1h becomes attribute 1Fh: three parts colour 1, one part
    // colour 15.
    return CellGlyph{cell_light_shade, uint8_t(colour << 4 | colour >> 4)};
}

void farewell_cell_palette(uint8_t* palette_out) {
    for (int k = 0; k < 256; ++k) {
        // For k = 1Fh red is (3 × 63 + 0) >> 2 = 47 and blue (3 × 63 + 47) >> 2 = 59. The 64
        // blinking colours get a value beyond the 6-bit range instead.
        const bool blinking = (k & 0x88) == 0x88;
        for (int c = 0; c < 3; ++c)
            palette_out[k * 3 + c] =
                blinking ? 0xFF : uint8_t((3 * text_colours[k & 15][c] + text_colours[k >> 4][c]) >> 2);
    }
}

void farewell_build_colormap(const uint8_t* game_palette, uint8_t* table) {
    for (uint32_t r = 0; r < colormap_levels; ++r) {
        const int32_t level = int32_t(64 - r);
        for (uint32_t q = 0; q < 256; ++q) {
            const uint8_t* g = game_palette + q * 3;
            // No level is applied here, so these entries are the same in all rows.
            if (q >= first_fullbright_colour) {
                table[r * 256 + q] = nearest_colour(g[0], g[1], g[2]);
                continue;
            }
            int32_t scaled[3];
            // The factor 2048 is 65536 / 32 and 8000h rounds to nearest. A channel of 20 becomes
            // 40 in row 0 (level 64), stays 20 in row 32 and becomes 1 in row 63 (0.625 rounded
            // up).
            for (int c = 0; c < 3; ++c) scaled[c] = (int32_t(g[c]) * level * 2048 + 0x8000) >> 16;
            table[r * 256 + q] = nearest_colour(scaled[0], scaled[1], scaled[2]);
        }
    }
    table[colormap_levels * 256] = 0x20;
}

fixed16 farewell_eye_distance(fixed16 bounding_radius) {
    // Works in 64 bits so that a large radius cannot overflow before the clamp. A radius of 1.0
    // (65536) gives 163840, which is 2.5.
    const int64_t twice = int64_t(bounding_radius) * 2;
    return saturate(twice + (twice >> 2));
}

void farewell_project(const ModelVertex* rotated, int32_t count, fixed16 eye_distance, ModelVertex* screen) {
    for (int32_t i = 0; i < count; ++i) {
        const ModelVertex& r = rotated[i];
        const int64_t h = -int64_t(r.y);
        const int64_t v = int64_t(r.x) + (eye_distance >> 4);
        const int64_t d = int64_t(r.z) + eye_distance;
        ModelVertex out = r;
        if (d > 0) {
            // With the eye at 100.0 and a vertex at y = -10.0, z = 0, the quotient is 102, shifted
            // to 25, so column 64. With y = 10.0 it is -102, which shifts down to -26, so column
            // 13.
            out.x = saturate(((h * 1024) / d >> 2) + farewell_centre_column);
            out.y = saturate(((v * 1024) / d >> 2) + farewell_centre_row);
            out.z = saturate(d);
        } else {
            out.x = 0;
            out.y = 0;
            // The depth of zero or less is what still tells this vertex from a real one at column
            // 0, row 0.
            out.z = saturate(d);
        }
        screen[i] = out;
    }
}

size_t farewell_screen_text(const Image* cells, int32_t columns, int32_t rows, char* out) {
    // A terminal larger than the picture must not make the loops read past the pixels or outgrow
    // the text buffer.
    if (columns > cells->width) columns = cells->width;
    if (rows > cells->height) rows = cells->height;
    char* p = out;
    // No attribute equals -1, so the first cell always sends its colours. The value carries over
    // from row to row, since moving the cursor leaves the colours as they are.
    int last_attribute = -1;
    for (int32_t y = 0; y < rows; ++y) {
        p = put_text(p, "\x1b[");
        p = put_number(p, y + 1);
        p = put_text(p, ";1H");
        for (int32_t x = 0; x < columns; ++x) {
            const CellGlyph g = farewell_cell_glyph(cells->pixels[y * cells->width + x]);
            // A colour change takes at most 9 bytes (ESC, [, two digits, ;, three digits, m) and
            // the character 3, so a cell stays within the 16 bytes farewell_text_capacity counts
            // for it.
            if (g.attribute != last_attribute) {
                p = put_text(p, "\x1b[");
                p = put_number(p, ansi_colour(g.attribute & 15, false));
                *p++ = ';';
                p = put_number(p, ansi_colour(g.attribute >> 4, true));
                *p++ = 'm';
                last_attribute = g.attribute;
            }
            // U+2593 and U+2591 in UTF-8.
            *p++ = char(0xE2);
            *p++ = char(0x96);
            *p++ = char(g.character == cell_dark_shade ? 0x93 : 0x91);
        }
    }
    p = put_text(p, "\x1b[0m");
    *p = 0;
    return size_t(p - out);
}

void farewell_effect() {
    // Escape sequences would only litter a file or a pipe.
    if (!console_output_is_terminal()) return;
    const char* failure = nullptr;
    Model* model = load_mdl(farewell_model_name, &failure);
    if (!model) return;
    const int32_t nv = model->header.num_verts, nt = model->header.num_tris;
    con_print(farewell_announcement);

    // The cell colours take the palette's place, and the colour map is
    // built on them; the game's palette comes back afterwards (the colour
    // tables are freed in the next steps of the shutdown anyway).
    uint8_t game_palette[768];
    // The copy must come before the cell palette overwrites the original: farewell_build_colormap
    // needs the game colours from the copy and the cell colours in the global palette.
    std::memcpy(game_palette, palette, sizeof game_palette);
    farewell_cell_palette(palette);
    mem_free(colormap);
    colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
    farewell_build_colormap(game_palette, colormap);

    if (!console_screen_begin()) {
        std::memcpy(palette, game_palette, sizeof game_palette);
        destroy_model(model);
        return;
    }
    Image* cells = image_alloc(farewell_columns, farewell_rows);
    Image* shown = image_alloc(farewell_columns, farewell_rows);
    ModelVertex* screen = mem_new_array<ModelVertex>(uint32_t(nv));
    TriangleOrderEntry* order = mem_new_array<TriangleOrderEntry>(uint32_t(nt));
    // Lists each triangle once; order_triangles gets this same list in every pass.
    for (int32_t i = 0; i < nt; ++i) order[i] = TriangleOrderEntry{i, 0};
    char* text = static_cast<char*>(mem_alloc(farewell_text_capacity));
    const fixed16 eye = farewell_eye_distance(fixed_from_single(model->header.bounding_radius));

    model->spinning = 1;
    model->last_spin_time = int32_t(clock_ms());
    select_animation(model, model->animation_count > 1 ? 1 : 0);
    if (!model->playing) play_animation(model);
    model->needs_transform = 1;
    // The model only borrows this array; the pointer is cleared again before the array is freed
    // and the model destroyed.
    model->draw_vertices = screen;

    const DrawContext saved_context = draw_context;
    select_image_target(cells);
    // A key typed before the show would otherwise end it on its first pass.
    console_discard_keys();
    // Zero sizes make the first pass count as resized, so the first picture is sent whatever
    // `shown` holds.
    int shown_columns = 0, shown_rows = 0;
    for (;;) {
        clear_target();
        animation_tick(model);
        if (model->needs_transform) {
            model->needs_transform = 0;
            build_view_matrix(model->roll, model->pitch, model->yaw);
            rotate_vertices(model->shown_vertices, model->blend_vertices, nv);
        }
        // Projection starts from blend_vertices, which keeps the last rotation when this pass
        // needed no new one.
        farewell_project(model->blend_vertices, nv, eye, screen);
        order_triangles(model, screen, order);
        draw_triangles(model, order, 1, 0, 0, 0, lighting_specular);

        // Only a changed picture, or a terminal of another size, is sent.
        int columns = farewell_columns, rows = farewell_rows;
        console_screen_size(&columns, &rows);
        const bool resized = columns != shown_columns || rows != shown_rows;
        if (resized || std::memcmp(cells->pixels, shown->pixels, size_t(farewell_columns) * farewell_rows) != 0) {
            if (resized) console_write("\x1b[0m\x1b[2J", 7);
            const size_t n = farewell_screen_text(cells, columns, rows, text);
            console_write(text, n);
            std::memcpy(shown->pixels, cells->pixels, size_t(farewell_columns) * farewell_rows);
            shown_columns = columns;
            shown_rows = rows;
        }
        if (console_wait_key(frame_wait_ms)) {
            console_read_key();
            break;
        }
    }
    // The rest of a key that sends several bytes (an arrow) goes too.
    console_discard_keys();
    console_screen_end();

    // Put back before `cells` is freed, so that the draw context does not go on pointing at that
    // picture.
    draw_context = saved_context;
    model->draw_vertices = nullptr;
    mem_free(text);
    mem_free(order);
    mem_free(screen);
    mem_free(shown);
    mem_free(cells);
    destroy_model(model);
    std::memcpy(palette, game_palette, sizeof game_palette);
}
