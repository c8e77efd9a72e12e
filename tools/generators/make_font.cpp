// Writes graphics/font_glyphs.cpp, the built-in interface font, by
// rasterising a TrueType font with FreeType at 16 coverage levels.
//
// Not part of the build (the program itself needs no FreeType). Build and
// run it by hand from the repository root:
//
//   g++ -std=c++20 -O2 tools/generators/make_font.cpp -o /tmp/make_font
//       $(pkg-config --cflags --libs freetype2)
//   /tmp/make_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
//       graphics/font_glyphs.cpp [preview.pgm]
// (each command on one line)
//
// The checked-in table was made from DejaVu Sans 2.37 (Debian's
// fonts-dejavu-core) with FreeType 2.12.1; see graphics/FONT-LICENSE.txt.
//
// Every glyph keeps its fixed cell width from the table below: the
// interface sizes its windows, menus and buttons by these widths. The ink
// keeps the cell's last column blank so that neighbours never touch; a
// glyph whose ink would not fit is narrowed, one that fits is centred by
// its own advance. The optional preview shows every glyph enlarged.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int cell_height = 14;
constexpr int first_code = 0x20;
constexpr int glyph_count = 224;

// Pixel rows above the baseline; descenders get the rest of the cell.
constexpr int rows_above_baseline = 11;
// The nominal size, in 26.6 pixels. 12 px gives a 9-row capital body and
// 7-row lower case with DejaVu Sans once hinted.
constexpr long pixel_size_26_6 = 12 * 64;
// Coverage is lifted slightly before it is cut to 16 levels: the table
// mixes in palette space, where a linear ramp makes light text on the dark
// plasma look thin.
constexpr double coverage_gamma = 0.85;

// Cell widths, code 20h first.
constexpr uint8_t cell_widths[glyph_count] = {
    4,  4,  4,  9,  9,  11, 10, 2,  4,  4,  6,  10, 2,  4,  2,  5,  // 20h
    9,  3,  8,  8,  9,  8,  8,  8,  9,  8,  2,  2,  10, 10, 10, 8,  // 30h
    12, 8,  9,  8,  9,  8,  8,  9,  8,  4,  6,  8,  6,  11, 9,  9,  // 40h
    9,  9,  9,  9,  7,  9,  8,  13, 8,  7,  8,  4,  5,  4,  12, 6,  // 50h
    6,  8,  7,  6,  7,  6,  4,  7,  7,  3,  3,  7,  3,  10, 7,  7,  // 60h
    7,  7,  6,  7,  5,  7,  7,  10, 6,  7,  7,  6,  6,  6,  10, 7,  // 70h
    7,  7,  2,  9,  4,  12, 6,  6,  6,  16, 9,  5,  14, 7,  7,  7,  // 80h
    7,  2,  2,  4,  4,  7,  6,  12, 6,  10, 7,  5,  11, 7,  7,  7,  // 90h
    9,  4,  5,  8,  7,  7,  6,  6,  6,  10, 6,  8,  10, 4,  10, 6,  // A0h
    4,  10, 5,  5,  6,  7,  6,  2,  6,  2,  5,  8,  10, 9,  12, 8,  // B0h
    8,  8,  8,  8,  8,  8,  13, 8,  8,  8,  8,  8,  4,  4,  4,  4,  // C0h
    9,  9,  9,  9,  9,  9,  9,  10, 9,  9,  9,  9,  9,  7,  9,  8,  // D0h
    8,  8,  8,  8,  8,  8,  11, 6,  6,  6,  6,  6,  3,  3,  3,  3,  // E0h
    7,  7,  7,  7,  7,  7,  7,  10, 7,  7,  7,  7,  7,  7,  7,  7,  // F0h
};

// Code page 1252 as it stood when the widths were laid out: 80h, 8Eh and
// 9Eh were not yet assigned, so like 7Fh, 81h, 8Dh, 8Fh, 90h and 9Dh they
// show the box (0 here). A0h to FFh are Latin-1, equal to Unicode.
constexpr uint32_t upper_control_block[32] = {
    0,      0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178,
};

uint32_t unicode_of(int code) {
    if (code == 0x7F) return 0;
    if (code >= 0x80 && code < 0xA0) return upper_control_block[code - 0x80];
    return uint32_t(code);
}

bool blank_code(int code) { return code == 0x20 || code == 0xA0; }

struct Glyph {
    int width;
    std::vector<uint8_t> coverage; // width × cell_height, 0..15
};

uint8_t quantise(int grey) {
    const double linear = grey / 255.0;
    const double lifted = std::pow(linear, coverage_gamma);
    return uint8_t(std::lround(lifted * 15.0));
}

// An empty box over the capital body, for codes without a character.
Glyph box_glyph(int width) {
    Glyph glyph{width, std::vector<uint8_t>(size_t(width * cell_height), 0)};
    const int x1 = 1, x2 = width - 2, y1 = 2, y2 = rows_above_baseline - 1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (y == y1 || y == y2 || x == x1 || x == x2) glyph.coverage[size_t(y * width + x)] = 15;
    return glyph;
}

// Two ways of fitting an outline to the pixel grid. The font's own
// instructions put stems on whole pixels in both directions, which keeps 1×
// text sharp, but they misplace diagonals once a glyph is much narrower than
// designed (V and Y come out bold); such glyphs are fitted vertically only
// and then placed at the sharpest fraction of a pixel.
enum class Fitting { grid, vertical };
constexpr double grid_narrowing_limit = 0.9;

// Loads the glyph's fitted outline at `scale` times the nominal size and
// `squeeze` times that width.
bool load_outline(FT_Face face, FT_UInt index, double squeeze, double scale, Fitting fitting) {
    const double height = double(pixel_size_26_6) * scale;
    if (FT_Set_Char_Size(face, FT_F26Dot6(height * squeeze), FT_F26Dot6(height), 72, 72)) return false;
    const FT_Int32 target = fitting == Fitting::grid ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_LIGHT;
    return !FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | target);
}

FT_BBox outline_box(FT_Outline* outline) {
    FT_BBox box;
    FT_Outline_Get_BBox(outline, &box);
    return box;
}

// Glyphs drawn by hand where the cell is too narrow for the font's own
// shape: rows top to bottom, one hex coverage digit per pixel, '.' for 0.
struct HandGlyph {
    int code;
    const char* rows[cell_height];
};
const HandGlyph hand_glyphs[] = {
    // The digit one in a 3-pixel cell: DejaVu's foot and flag would fill
    // it and read as a bracket.
    {0x31, {"...", "...", ".F.", "FF.", "5F.", ".F.", ".F.", ".F.", ".F.", ".F.", ".F.", "...", "...", "..."}},
};

bool hand_glyph(int code, Glyph* glyph) {
    for (const HandGlyph& hand : hand_glyphs) {
        if (hand.code != code) continue;
        for (int y = 0; y < cell_height; ++y)
            for (int x = 0; x < glyph->width && hand.rows[y][x]; ++x) {
                const char c = hand.rows[y][x];
                glyph->coverage[size_t(y * glyph->width + x)] =
                    uint8_t(c == '.' ? 0 : c <= '9' ? c - '0' : c - 'A' + 10);
            }
        return true;
    }
    return false;
}

struct Picture {
    Glyph glyph;
    long lost;   // coverage that fell outside the room (or outside the cell)
    double crisp; // mean coverage of the inked pixels, weighted by coverage
};

// Renders the loaded outline moved `shift` (26.6) to the right into a cell
// of `width` whose last column must stay blank.
bool rasterise(FT_Face face, int width, FT_Pos shift, Picture* picture) {
    picture->glyph = Glyph{width, std::vector<uint8_t>(size_t(width * cell_height), 0)};
    picture->lost = 0;
    FT_Outline_Translate(&face->glyph->outline, shift, 0);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int origin_x = face->glyph->bitmap_left;
    const int origin_y = rows_above_baseline - face->glyph->bitmap_top;
    const int room = std::max(1, width - 1);
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = origin_x + int(column), y = origin_y + int(row);
            const uint8_t v = quantise(bitmap.buffer[row * unsigned(bitmap.pitch) + column]);
            if (x < 0 || x >= room || y < 0 || y >= cell_height) {
                picture->lost += v;
                continue;
            }
            uint8_t& cell = picture->glyph.coverage[size_t(y * width + x)];
            cell = std::max(cell, v);
        }
    long sum = 0, squares = 0;
    for (uint8_t v : picture->glyph.coverage) {
        sum += v;
        squares += long(v) * v;
    }
    picture->crisp = sum > 0 ? double(squares) / double(sum) : 0.0;
    return true;
}

// The best placement of the glyph at one size: every shift that keeps all
// its ink in the room (whole pixels for a grid-fitted outline, eighths of a
// pixel otherwise). Grid-fitted glyphs go nearest to their centred place;
// the others where they come out crispest. False when no shift fits.
bool place(FT_Face face, FT_UInt index, int width, double squeeze, double scale, Fitting fitting, Picture* best) {
    if (!load_outline(face, index, squeeze, scale, fitting)) return false;
    const FT_BBox box = outline_box(&face->glyph->outline);
    const FT_Pos advance = face->glyph->metrics.horiAdvance;
    const FT_Pos room = std::max(1, width - 1) * 64;
    // Where the origin would go with the advance box centred in the room.
    const double centred = (double(room) - double(advance)) / 2.0;
    const FT_Pos step = fitting == Fitting::grid ? 64 : 8;
    bool found = false;
    double best_rank = 0;
    for (FT_Pos shift = (-box.xMin - 64) / step * step; shift + box.xMin <= room; shift += step) {
        if (!load_outline(face, index, squeeze, scale, fitting)) return false;
        Picture trial;
        if (!rasterise(face, width, shift, &trial)) return false;
        if (trial.lost) continue;
        const double off_centre = std::fabs(double(shift) - centred) / 64.0;
        const double rank = fitting == Fitting::grid ? -off_centre : trial.crisp - 0.05 * off_centre;
        if (!found || rank > best_rank) {
            found = true;
            best_rank = rank;
            *best = trial;
        }
    }
    return found;
}

bool render_glyph(FT_Face face, int code, Glyph* glyph) {
    const int width = cell_widths[code - first_code];
    glyph->width = width;
    glyph->coverage.assign(size_t(width * cell_height), 0);
    if (blank_code(code) || hand_glyph(code, glyph)) return true;
    const uint32_t unicode = unicode_of(code);
    const FT_UInt index = unicode ? FT_Get_Char_Index(face, unicode) : 0;
    if (!index) {
        *glyph = box_glyph(width);
        return true;
    }

    // Accents over capitals reach above the cell: such glyphs are made
    // smaller as a whole, keeping the gap between accent and letter.
    const FT_Pos top_limit = rows_above_baseline * 64;
    double scale = 1.0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (!load_outline(face, index, 1.0, scale, Fitting::grid)) return false;
        const FT_BBox box = outline_box(&face->glyph->outline);
        if (box.yMax <= top_limit) break;
        scale *= std::min(double(top_limit) / double(box.yMax), 0.97);
    }
    if (!load_outline(face, index, 1.0, scale, Fitting::grid)) return false;
    const FT_BBox box = outline_box(&face->glyph->outline);
    if (box.xMax <= box.xMin) return true; // nothing to draw
    if (box.yMin < -(cell_height - rows_above_baseline) * 64)
        std::fprintf(stderr, "make_font: %02Xh reaches below the cell\n", code);

    // The ink must keep the cell's last column blank so that neighbours
    // never touch. Too wide a glyph is narrowed, and fitted again at every
    // width, grid-fitted while it keeps most of its width.
    const double room = double(std::max(1, width - 1) * 64);
    const double first_squeeze = std::min(1.0, room / double(box.xMax - box.xMin));
    Picture picture;
    for (double squeeze = first_squeeze; squeeze >= grid_narrowing_limit; squeeze *= 0.97)
        if (place(face, index, width, squeeze, scale, Fitting::grid, &picture)) {
            *glyph = picture.glyph;
            return true;
        }
    // Fitted vertically only: the first width that fits, and a few narrower
    // ones, which may put the stems on whole pixels.
    for (double squeeze = first_squeeze; squeeze > 0.3; squeeze *= 0.97) {
        if (!place(face, index, width, squeeze, scale, Fitting::vertical, &picture)) continue;
        for (int narrower = 1; narrower <= 4; ++narrower) {
            Picture trial;
            if (place(face, index, width, squeeze * (1.0 - 0.04 * narrower), scale, Fitting::vertical, &trial) &&
                trial.crisp > picture.crisp + 1e-9)
                picture = trial;
        }
        *glyph = picture.glyph;
        return true;
    }
    std::fprintf(stderr, "make_font: %02Xh does not fit its cell\n", code);
    return false;
}

std::string glyph_comment(int code) {
    char text[64];
    const uint32_t unicode = unicode_of(code);
    if (blank_code(code)) std::snprintf(text, sizeof text, "%02Xh blank", code);
    else if (!unicode) std::snprintf(text, sizeof text, "%02Xh box", code);
    else std::snprintf(text, sizeof text, "%02Xh U+%04X", code, unicode);
    return text;
}

bool write_source(const char* path, const std::vector<Glyph>& glyphs) {
    FILE* out = std::fopen(path, "w");
    if (!out) return false;
    std::fputs("// Generated by tools/generators/make_font.cpp from DejaVu Sans; do not edit.\n"
               "// The font's licence is in graphics/FONT-LICENSE.txt.\n"
               "//\n"
               "// Stored font: height (16 bits), then for each code 20h to FFh its width\n"
               "// (16 bits) and width x height coverage levels 0 to 15, row by row.\n"
               "#include \"graphics/font.h\"\n\n"
               "const uint8_t builtin_font_data[] = {\n",
               out);
    std::fprintf(out, "    %d, 0,\n", cell_height);
    size_t total = 2;
    for (int i = 0; i < glyph_count; ++i) {
        const Glyph& glyph = glyphs[size_t(i)];
        std::fprintf(out, "    // %s\n    %d, 0,\n", glyph_comment(first_code + i).c_str(), glyph.width);
        for (int y = 0; y < cell_height; ++y) {
            std::fputs("   ", out);
            for (int x = 0; x < glyph.width; ++x) std::fprintf(out, " %2d,", glyph.coverage[size_t(y * glyph.width + x)]);
            std::fputs("\n", out);
        }
        total += 2 + size_t(glyph.width * cell_height);
    }
    std::fprintf(out, "};\n\nconst uint32_t builtin_font_bytes = %zu;\n", total);
    return std::fclose(out) == 0;
}

// Every glyph side by side in rows of 16, white on black, 4 pixels per
// pixel, as a PGM picture to look at.
bool write_preview(const char* path, const std::vector<Glyph>& glyphs) {
    constexpr int zoom = 4, per_row = 16, cell_w = 18;
    const int width = per_row * cell_w * zoom, height = (glyph_count / per_row) * (cell_height + 2) * zoom;
    std::vector<uint8_t> grey(size_t(width * height), 40);
    for (int i = 0; i < glyph_count; ++i) {
        const Glyph& glyph = glyphs[size_t(i)];
        const int ox = (i % per_row) * cell_w, oy = (i / per_row) * (cell_height + 2);
        for (int y = 0; y < cell_height; ++y)
            for (int x = 0; x < cell_w; ++x) {
                const int v = x < glyph.width ? glyph.coverage[size_t(y * glyph.width + x)] * 17 : 0;
                for (int dy = 0; dy < zoom; ++dy)
                    for (int dx = 0; dx < zoom; ++dx)
                        grey[size_t(((oy + y) * zoom + dy) * width + (ox + x) * zoom + dx)] = uint8_t(v);
            }
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fprintf(out, "P5\n%d %d\n255\n", width, height);
    std::fwrite(grey.data(), 1, grey.size(), out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_font FONT.TTF OUTPUT.CPP [PREVIEW.PGM]\n");
        return 1;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "make_font: cannot open %s\n", argv[1]);
        return 1;
    }
    // The classic TrueType interpreter fits stems horizontally too; the
    // newer one hints only vertically, which blurs stems at this size.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
    std::vector<Glyph> glyphs(glyph_count);
    for (int i = 0; i < glyph_count; ++i)
        if (!render_glyph(face, first_code + i, &glyphs[size_t(i)])) {
            std::fprintf(stderr, "make_font: cannot render code %02Xh\n", first_code + i);
            return 1;
        }
    if (!write_source(argv[2], glyphs)) {
        std::fprintf(stderr, "make_font: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc > 3 && !write_preview(argv[3], glyphs)) {
        std::fprintf(stderr, "make_font: cannot write %s\n", argv[3]);
        return 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
