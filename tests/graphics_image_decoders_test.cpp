// Picture decoders: BMP, PCX, LMP, PNG and TGA files made here (by SDL's own
// writers and by small writers below) decode to the pictures a library
// reader sees after the same mapping to the palette; damaged files of every
// kind are refused with their reason and leave nothing allocated; Quake's
// table files show by their names; names resolve through the file layer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"
#include "graphics/picture_formats.h"
#include "support/pak_builder.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::to_string;

// The parts one after another, appended step by step (g++ 12 at -O3 takes
// chains of + on strings for overlapping copies).
template <typename... Parts>
std::string join(const Parts&... parts) {
    // The comma fold runs the appends from left to right, so the text keeps the order of the
    // arguments. Each part must be something that append takes, such as a string or a C string,
    // which is why numbers go through to_string first.
    std::string s;
    (s.append(parts), ...);
    return s;
}


// --- Source pictures ------------------------------------------------------

// A picture of 8-bit red, green, blue and alpha that looks like something:
// a sky gradient, a sun disc, hills with noise on them, and (when asked) an
// alpha that fades from clear at the left to solid at the right.
struct Rgba {
    int32_t width = 0, height = 0;
    Bytes pixels; // 4 bytes a pixel, rows from the top
    // Points at the red byte of a pixel, with green, blue and alpha in the next three bytes. In a
    // picture 5 wide, (2, 1) is pixel 7 and so byte 28. The position is not checked against the
    // size, so the caller must stay inside the picture.
    const uint8_t* at(int32_t x, int32_t y) const { return &pixels[size_t(y * width + x) * 4]; }
};

// A hash of position and seed that keeps no state: the same arguments give the same value, so a
// scene can be made again with equal pixels. The unsigned products are meant to wrap.
uint32_t noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Each pixel is tested first for the sun, then for the hill, and is sky otherwise, so the sun lies
// in front of both. Both sizes must be at least 1, because the code divides by height and reads no
// pixel of an empty picture.
Rgba scene(int32_t width, int32_t height, uint32_t seed, bool fading_alpha = false) {
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height) * 4);
    // At 64 x 48 the sun stands at (42, 12) with radius 48 / 5 + 1 = 10. The added 1 keeps a disc
    // even in the smallest pictures: a 1 x 1 scene is a single sun pixel.
    const int32_t sun_x = width * 2 / 3, sun_y = height / 4, sun_r = (width < height ? width : height) / 5 + 1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = &p.pixels[size_t(y * width + x) * 4];
            // Dividing x by 7 gives seven neighbouring columns the same hill height. At height 48
            // the hill starts at row 28 plus 0 to 6. The + 1 keeps the remainder from dividing by
            // zero in pictures less than 8 high.
            const int32_t hill = height * 3 / 5 + int32_t(noise(uint32_t(x / 7), 0, seed) % uint32_t(height / 8 + 1));
            // From 0 to 39, which bounds the sums below: the sun's green ends at 220 + 19 = 239
            // and its blue at 90 + 39 = 129.
            const uint32_t grain = noise(uint32_t(x), uint32_t(y), seed) % 40;
            const int32_t dx = x - sun_x, dy = y - sun_y;
            if (dx * dx + dy * dy <= sun_r * sun_r) {
                q[0] = 255, q[1] = uint8_t(220 + grain / 2), q[2] = uint8_t(90 + grain);
            } else if (y >= hill) {
                // The green grows with the depth under the hill line. At the top grain it is 168
                // plus that depth, so it stays inside a byte down to 87 rows below the line; a
                // deeper hill would wrap.
                q[0] = uint8_t(40 + grain), q[1] = uint8_t(90 + grain * 2 + (y - hill)), q[2] = uint8_t(30 + grain / 2);
            } else {
                q[0] = uint8_t(60 + y * 100 / height), q[1] = uint8_t(120 + y * 80 / height), q[2] = uint8_t(230 - grain);
            }
            // Five columns get alpha 0, 63, 127, 191 and 255, so the middle one falls just below
            // half and counts as transparent. A width of 1 is treated apart because width - 1
            // would be a division by zero.
            q[3] = fading_alpha ? uint8_t(width == 1 ? 255 : x * 255 / (width - 1)) : 255;
        }
    return p;
}

// What the program must make of a source picture: every pixel the palette
// index of its colour, or 255 where its alpha is below half.
Bytes expected_indices(const Rgba& p) {
    Bytes out;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* q = p.at(x, y);
            // Alpha is tested before the colour is used: a pixel with alpha 127 becomes 255
            // whatever its red, green and blue are.
            out.push_back(q[3] < 128 ? 255 : palette_index_of_rgb24(q[0], q[1], q[2]));
        }
    return out;
}

// A library reader's picture, mapped the same way.
Bytes mapped_surface(SDL_Surface* surface) {
    Bytes out;
    // A picture the library failed to load becomes an empty list, which then differs from the
    // decoded pixels, so the test fails instead of crashing on the null pointer.
    if (!surface) return out;
    // RGBA32 has the bytes in the order red, green, blue, alpha in memory on every platform, so
    // q[0] to q[3] below mean the same as in Rgba. The function takes over the surface it is given
    // and frees it once the copy is made.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    for (int32_t y = 0; y < rgba->h; ++y)
        for (int32_t x = 0; x < rgba->w; ++x) {
            // Rows are found by pitch, not by width * 4, because SDL may pad the end of a row.
            const uint8_t* q = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
            out.push_back(q[3] < 128 ? 255 : palette_index_of_rgb24(q[0], q[1], q[2]));
        }
    SDL_FreeSurface(rgba);
    return out;
}

Bytes sdl_bmp_reference(const std::string& path) { return mapped_surface(SDL_LoadBMP(path.c_str())); }

// The loader is called directly, so the format is fixed by the caller and not guessed from the
// bytes. The loaders leave the stream open, hence the close here. The stream reads from the vector
// without copying it, so the file must stay alive until the load is done.
Bytes sdl_image_reference(const Bytes& file, SDL_Surface* (*load)(SDL_RWops*)) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
    SDL_Surface* s = load(rw);
    SDL_RWclose(rw);
    return mapped_surface(s);
}

// The last 4 bytes that image_bytes counts are left out, since they are not pixels; the tests rely
// on exactly width times height bytes coming back.
Bytes pixels_of(const Image* image) { return Bytes(image->pixels, image->pixels + image_bytes(image) - 4); }

Bytes file_bytes(const std::string& path) {
    const std::string s = read_file(path);
    return Bytes(s.begin(), s.end());
}

void save_bytes(const std::string& path, const Bytes& b) { write_file(path, std::string(b.begin(), b.end())); }

// Low byte first, as the BMP, PCX, LMP and TGA fields want it: 1234h is written as 34h 12h. Bits
// above the lower 16 are dropped.
void put16(Bytes* b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
void put32(Bytes* b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Overwrites bytes that already exist and never grows the vector, so at + 1 must lie inside it.
// The header writers and the damaged-file cases patch fields with it.
void set16(Bytes* b, size_t at, uint32_t v) {
    (*b)[at] = uint8_t(v);
    (*b)[at + 1] = uint8_t(v >> 8);
}
// Low half first, in keeping with put32: 60000 is EA60h and is written as 60h EAh 00h 00h.
void set32(Bytes* b, size_t at, uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

// --- Writers of our own -----------------------------------------------------

// A palette picture: colour numbers and a table of 8-bit red, green, blue.
struct Indexed {
    int32_t width = 0, height = 0;
    Bytes pixels;      // rows from the top
    // May hold fewer than 256 entries; each number in pixels must have its entry here, because the
    // readers below index the table without a check.
    Bytes colours;     // 3 bytes an entry
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
};

// The scene reduced to `count` colours: each pixel the nearest of a fixed
// spread of colours, so the picture still looks like the scene.
Indexed indexed_scene(int32_t width, int32_t height, uint32_t seed, uint32_t count = 256) {
    // The table is made first, then every pixel searches all of it for the smallest squared
    // distance. With count at most 256 the chosen number fits the byte it is stored in.
    const Rgba source = scene(width, height, seed);
    Indexed p;
    p.width = width;
    p.height = height;
    for (uint32_t i = 0; i < count; ++i) {
        // The factors 37, 91 and 53 are odd, so each channel takes 256 different values before it
        // repeats and no two entries are alike. Entry 0 is (0, 0, 255) and entry 1 is (37, 91,
        // 202).
        p.colours.push_back(uint8_t(i * 37 % 256));
        p.colours.push_back(uint8_t(i * 91 % 256));
        p.colours.push_back(uint8_t(255 - i * 53 % 256));
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* q = source.at(x, y);
            // Starting at the largest distance lets entry 0 win the first comparison. The strict
            // comparison below then keeps the lowest number when two entries are equally near, so
            // the result does not vary.
            uint32_t best = 0, best_d = UINT32_MAX;
            for (uint32_t i = 0; i < count; ++i) {
                const int32_t dr = q[0] - p.colours[i * 3], dg = q[1] - p.colours[i * 3 + 1],
                              db = q[2] - p.colours[i * 3 + 2];
                const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
                if (d < best_d) best_d = d, best = i;
            }
            p.pixels.push_back(uint8_t(best));
        }
    return p;
}

// The palette picture as 24-bit colours (at most 256 of them).
Rgba rgba_of(const Indexed& p) {
    Rgba out;
    out.width = p.width;
    out.height = p.height;
    // A byte times 3 is computed as an int, so colour 255 reaches offset 765 without wrapping. The
    // alpha is 255 throughout, as a palette picture has no transparent pixels here.
    for (uint8_t c : p.pixels) out.pixels.insert(out.pixels.end(), {p.colours[c * 3], p.colours[c * 3 + 1], p.colours[c * 3 + 2], 255});
    return out;
}

// Goes through the table only and has no alpha case, unlike the overload for Rgba.
Bytes expected_indices(const Indexed& p) {
    Bytes out;
    for (uint8_t c : p.pixels)
        out.push_back(palette_index_of_rgb24(p.colours[c * 3], p.colours[c * 3 + 1], p.colours[c * 3 + 2]));
    return out;
}

// BMP files with the choices SDL's writer does not offer: header sizes,
// top-down rows, short colour tables.
struct BmpChoice {
    // Must be at least 40: the fields written by bmp_file already fill 14 + 40 bytes, and the
    // later resize would cut them off for a smaller value.
    uint32_t header_size = 40;
    bool top_down = false;
    uint32_t colours_used = 0; // 8-bit: 0 writes the whole table with 0 in the field
};

// Exactly one of the two pictures is given and the other is null. The one that is set decides the
// depth, whether there is a colour table, and where the pixels are read from.
Bytes bmp_file(const Indexed* indexed, const Rgba* rgb, const BmpChoice& c = {}) {
    const int32_t width = indexed ? indexed->width : rgb->width;
    const int32_t height = indexed ? indexed->height : rgb->height;
    const uint32_t bits = indexed ? 8 : 24;
    // BMP rows are rounded up to whole groups of 4 bytes. Thirteen 24-bit pixels take 39 bytes,
    // and (312 + 31) / 32 * 4 gives 40; thirteen 8-bit pixels take 16.
    const uint32_t row = (uint32_t(width) * bits + 31) / 32 * 4;
    const uint32_t entries = indexed ? (c.colours_used ? c.colours_used : 256) : 0;
    // With the 40-byte header and a whole table the pixels start at 14 + 40 + 1024 = 1078; with 16
    // colours they start at 118.
    const uint32_t offset = 14 + c.header_size + entries * 4;
    Bytes b = {'B', 'M'};
    put32(&b, offset + row * uint32_t(height));
    put32(&b, 0);
    put32(&b, offset);
    put32(&b, c.header_size);
    put32(&b, uint32_t(width));
    // A negative height is how BMP marks rows stored from the top down. The loop over the rows
    // below has to follow the same flag.
    put32(&b, uint32_t(c.top_down ? -height : height));
    put16(&b, 1);
    put16(&b, bits);
    put32(&b, 0); // no compression
    put32(&b, row * uint32_t(height));
    put32(&b, 2835);
    put32(&b, 2835);
    put32(&b, c.colours_used);
    put32(&b, 0);
    // Longer headers get zeros after the common 40 bytes. A reader must use the size field to find
    // the colour table, as it no longer starts at byte 54.
    b.resize(14 + c.header_size, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t k = i * 3;
        // Entries past the picture's own colours are written black, so a picture of few colours
        // can still have a table of 256 entries.
        const bool in = indexed && k + 2 < indexed->colours.size();
        // Table entries are stored as blue, green, red and a zero, so the red that comes first in
        // colours goes third.
        b.push_back(in ? indexed->colours[k + 2] : 0);
        b.push_back(in ? indexed->colours[k + 1] : 0);
        b.push_back(in ? indexed->colours[k] : 0);
        b.push_back(0);
    }
    for (int32_t k = 0; k < height; ++k) {
        const int32_t y = c.top_down ? k : height - 1 - k;
        // Marks where the row begins, so that filler can be added until it has its full length.
        // The filler is 5Ah and not 0, which makes a reader that takes it for pixels more likely
        // to show a difference.
        const size_t start = b.size();
        for (int32_t x = 0; x < width; ++x) {
            if (indexed) {
                b.push_back(indexed->at(x, y));
            } else {
                const uint8_t* q = rgb->at(x, y);
                b.push_back(q[2]);
                b.push_back(q[1]);
                b.push_back(q[0]);
            }
        }
        while (b.size() - start < row) b.push_back(0x5A);
    }
    return b;
}

// A version-5 PCX file, each line run-length encoded on its own and padded
// to `line_bytes` with filler pixels.
Bytes pcx_file(const Indexed& p, uint32_t line_bytes = 0) {
    if (line_bytes == 0) line_bytes = uint32_t(p.width);
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
    // The corner is put at (3, 7) instead of (0, 0), so the size has to be worked out from both
    // corners: a picture 5 wide has xmax 7, and 7 - 3 + 1 = 5.
    set16(&b, 4, 3);
    set16(&b, 6, 7);
    set16(&b, 8, uint32_t(3 + p.width - 1));
    set16(&b, 10, uint32_t(7 + p.height - 1));
    b[65] = 1;
    set16(&b, 66, line_bytes);
    for (int32_t y = 0; y < p.height; ++y) {
        Bytes line(p.pixels.begin() + y * p.width, p.pixels.begin() + (y + 1) * p.width);
        // The filler EEh belongs to the line but not to the picture. With 10 bytes a line and a
        // width of 4, a decoder must unpack and drop six bytes in every line.
        line.resize(line_bytes, 0xEE);
        for (size_t x = 0; x < line.size();) {
            // Runs are searched inside one line only and stop at 63, because a run byte is C0h
            // plus the length and 63 gives FFh.
            size_t run = 1;
            while (x + run < line.size() && line[x + run] == line[x] && run < 63) ++run;
            // A single value of C0h or more would be read as a run byte, so it is written as a run
            // of one: EEh becomes C1h EEh, while a lone 05h is written as it is.
            if (run > 1 || line[x] >= 0xC0) b.push_back(uint8_t(0xC0 + run));
            b.push_back(line[x]);
            x += run;
        }
    }
    // The marker byte and the 768 palette bytes make up the last 769 bytes of the file, a count
    // that tests below use to cut the palette off or carry it over.
    b.push_back(0x0C);
    Bytes colours = p.colours;
    colours.resize(768, 0);
    b.insert(b.end(), colours.begin(), colours.end());
    return b;
}

// The header is two 32-bit numbers, 8 bytes in all, and the pixels follow unpacked. Their count is
// not compared with the size, so an empty list gives the header alone.
Bytes lmp_file(int32_t width, int32_t height, const Bytes& pixels) {
    Bytes b;
    put32(&b, uint32_t(width));
    put32(&b, uint32_t(height));
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// TGA: true colour of 24 or 32 bits (bottom-up unless `top_down`), plain
// or run-length; or colour-mapped 8-bit.
enum class TgaKind { rgb24, rgba32, rle24, mapped8 };

// The pixels are gathered first in file order, since the length of the colour table is known only
// after all of them are seen. The header fields are filled in after that, and the file is then
// joined as header, image ID, colour table and pixels.
Bytes tga_file(const Rgba& p, TgaKind kind, bool top_down) {
    const bool alpha = kind == TgaKind::rgba32;
    const uint32_t depth = kind == TgaKind::mapped8 ? 1 : alpha ? 4 : 3;
    Bytes b(18, 0);
    b[0] = 4; // an image ID of 4 bytes follows the header
    // Type 1 is colour-mapped, type 2 plain true colour and type 10 run-length true colour.
    b[2] = kind == TgaKind::rle24 ? 10 : kind == TgaKind::mapped8 ? 1 : 2;
    Bytes table;
    std::vector<uint32_t> colours;
    // Gives each new colour the next free number and returns the old number for one seen before.
    // The number is a byte, so a mapped picture may have at most 256 different colours.
    auto colour_index = [&](const uint8_t* q) {
        const uint32_t key = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == key) return uint8_t(i);
        colours.push_back(key);
        return uint8_t(colours.size() - 1);
    };
    Bytes pixels;
    for (int32_t k = 0; k < p.height; ++k) {
        // Without the top-down flag the last row of the picture goes into the file first.
        const int32_t y = top_down ? k : p.height - 1 - k;
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* q = p.at(x, y);
            if (kind == TgaKind::mapped8) {
                pixels.push_back(colour_index(q));
                continue;
            }
            // TGA stores blue, green, red, and then alpha when there are 32 bits.
            pixels.push_back(q[2]);
            pixels.push_back(q[1]);
            pixels.push_back(q[0]);
            if (alpha) pixels.push_back(q[3]);
        }
    }
    if (kind == TgaKind::mapped8) {
        // Byte 1 says that a colour table follows, bytes 5 and 6 hold its number of entries, and
        // byte 7 the bits of each. The number of its first entry, at byte 3, stays 0.
        b[1] = 1;
        set16(&b, 5, uint32_t(colours.size()));
        b[7] = 24;
        for (uint32_t c : colours) {
            // The key has red in its highest byte, so writing it from the low end gives blue,
            // green, red.
            table.push_back(uint8_t(c));
            table.push_back(uint8_t(c >> 8));
            table.push_back(uint8_t(c >> 16));
        }
    }
    set16(&b, 12, uint32_t(p.width));
    set16(&b, 14, uint32_t(p.height));
    b[16] = uint8_t(depth * 8);
    // The low four bits give the number of alpha bits and 20h means that the first row is the top
    // one, so a 32-bit top-down file has 28h here. This has to match the row order chosen above.
    b[17] = uint8_t((alpha ? 8 : 0) | (top_down ? 0x20 : 0));
    b.insert(b.end(), {'T', 'A', 'R', 'N'});
    b.insert(b.end(), table.begin(), table.end());
    if (kind != TgaKind::rle24) {
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
    // Runs of equal pixels as run packets, the rest as raw packets.
    const size_t count = pixels.size() / 3;
    auto same = [&](size_t i, size_t j) { return std::memcmp(&pixels[i * 3], &pixels[j * 3], 3) == 0; };
    // Packets are made over the whole picture and not row by row, so one may begin in one row and
    // end in the next. A reader cannot count on a fresh packet at the start of a row.
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            // The high bit marks a run and the other seven hold its length less one: three equal
            // pixels give 82h, and the longest run of 128 gives FFh. A single pixel follows.
            b.push_back(uint8_t(0x80 | (run - 1)));
            b.insert(b.end(), &pixels[i * 3], &pixels[i * 3] + 3);
            i += run;
            continue;
        }
        // A raw packet grows until the next two pixels are equal, leaving those for a run packet.
        // For A B C C the raw length stops at 2, which gives 01h A B, and the next turn writes 81h
        // C.
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        b.push_back(uint8_t(raw - 1));
        b.insert(b.end(), &pixels[i * 3], &pixels[(i + raw) * 3]);
        i += raw;
    }
    return b;
}

// Leaves the file at the path as well as returning its bytes; tests decode the one and hand the
// other to SDL_image.
Bytes png_file(const Rgba& p, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_RGBA32);
    // Copied row by row because the surface's pitch may be longer than width * 4.
    for (int32_t y = 0; y < p.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, p.at(0, y), size_t(p.width) * 4);
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return file_bytes(path);
}

// --- Fixture ------------------------------------------------------------------

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette is a global that outlives the test, so its contents are kept here and put
        // back in TearDown. The tests themselves all run with the default palette.
        std::memcpy(saved_palette, palette, sizeof saved_palette);
        std::memcpy(palette, default_palette, sizeof palette);
    }
    void TearDown() override {
        // The file layer is shut down before the last line asks whether everything is released, so
        // that memory it still holds is not reported as a leak of the decoders.
        files_shutdown();
        std::memcpy(palette, saved_palette, sizeof palette);
        EXPECT_TRUE(mem_all_released());
    }
    // Decodes the file through its name and hands back its pixels (empty,
    // with the reason in `failure`, when it is refused).
    Bytes decoded(const std::string& name, int32_t* width = nullptr, int32_t* height = nullptr) {
        const char* reason = nullptr;
        Image* image = decode_picture_file(name.c_str(), &reason);
        // Set on every call, and empty after a success, so a reason from an earlier refusal cannot
        // be mistaken for a new one.
        failure = reason ? reason : "";
        // A decoded picture has at least one pixel, so an empty result can stand for a refusal.
        // The width and height are left untouched in that case.
        if (!image) return {};
        if (width) *width = image->width;
        if (height) *height = image->height;
        // The pixels are copied out before the image is freed. The image belongs to this caller,
        // and keeping it would fail the leak check.
        Bytes out = pixels_of(image);
        mem_free(image);
        return out;
    }
    // The tests write to dir.file("pic.png") and then open plain "pic.png", so names without a
    // folder must lead into this directory.
    ScratchDir dir;
    uint8_t saved_palette[768];
    std::string failure;
};

// --- Agreement with the library readers ---------------------------------------

TEST_F(DecoderTest, BmpFilesSdlWritesDecodeAsSdlReadsThem) {
    // The widths cover different row paddings. In 24 bits, 1 pixel is 3 bytes and 1 of filler, 3
    // pixels are 9 and 3, 97 are 291 and 1, and 64 need none. The palettes of 16 and 2 colours
    // leave the table short of 256.
    const struct {
        int32_t width, height;
        bool eight_bit;
        uint32_t colours; // in the 8-bit picture's palette
    } cases[] = {{1, 1, false, 0},  {1, 9, false, 0},  {3, 2, false, 0},   {97, 61, false, 0}, {64, 48, false, 0},
                 {1, 7, true, 256}, {5, 3, true, 256}, {97, 61, true, 256}, {30, 20, true, 16}, {7, 5, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(join(to_string(c.width), "x", to_string(c.height), c.eight_bit ? " 8-bit" : " 24-bit"));
        SDL_Surface* s;
        Bytes expected;
        if (c.eight_bit) {
            const Indexed p = indexed_scene(c.width, c.height, 7, c.colours);
            s = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 8, SDL_PIXELFORMAT_INDEX8);
            SDL_Color colours[256];
            for (uint32_t i = 0; i < c.colours; ++i)
                colours[i] = SDL_Color{p.colours[i * 3], p.colours[i * 3 + 1], p.colours[i * 3 + 2], 255};
            // The surface keeps its own reference to the palette, so the SDL_FreePalette below
            // gives up just the one held here and the colours live as long as the surface.
            SDL_Palette* pal = SDL_AllocPalette(int(c.colours));
            SDL_SetPaletteColors(pal, colours, 0, int(c.colours));
            SDL_SetSurfacePalette(s, pal);
            SDL_FreePalette(pal);
            for (int32_t y = 0; y < c.height; ++y)
                std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &p.pixels[size_t(y * c.width)],
                            size_t(c.width));
            expected = expected_indices(p);
        } else {
            const Rgba p = scene(c.width, c.height, 3);
            // Three bytes are copied for each pixel, so the scene's alpha is dropped, which is
            // harmless here as it is 255 throughout.
            s = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 24, SDL_PIXELFORMAT_RGB24);
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x)
                    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3, p.at(x, y), 3);
            expected = expected_indices(p);
        }
        ASSERT_EQ(SDL_SaveBMP(s, "sdl.bmp"), 0) << SDL_GetError();
        SDL_FreeSurface(s);
        int32_t w = 0, h = 0;
        const Bytes got = decoded("sdl.bmp", &w, &h);
        // Checked before the pixels, so a refusal is reported by its reason and not as a long list
        // that differs from an empty one.
        ASSERT_EQ(failure, "");
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Two comparisons that fail for different causes: SDL's reader shows whether the file was
        // understood as SDL does, and the source picture shows whether both readers agree on
        // something wrong.
        EXPECT_EQ(got, sdl_bmp_reference("sdl.bmp"));
        EXPECT_EQ(got, expected);
    }
}

TEST_F(DecoderTest, BmpLayoutsOfOtherWritersDecodeAsSdlReadsThem) {
    // A width of 13 needs filler in either depth: 13 + 3 bytes a row in 8 bits and 39 + 1 in 24.
    const Indexed eight = indexed_scene(13, 9, 11);
    const Indexed sixteen = indexed_scene(13, 9, 12, 16);
    const Rgba rgb = scene(13, 9, 5);
    const struct {
        const char* what;
        const Indexed* indexed;
        const Rgba* rgb;
        BmpChoice choice;
    } cases[] = {
        {"8-bit", &eight, nullptr, {}},
        {"8-bit top-down", &eight, nullptr, {40, true, 0}},
        {"8-bit, 108-byte header", &eight, nullptr, {108, false, 0}},
        {"8-bit, 124-byte header, top-down", &eight, nullptr, {124, true, 0}},
        {"8-bit, 16 colours", &sixteen, nullptr, {40, false, 16}},
        {"24-bit", nullptr, &rgb, {}},
        {"24-bit top-down", nullptr, &rgb, {40, true, 0}},
        {"24-bit, 56-byte header", nullptr, &rgb, {56, false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A header size of 108 or 124 moves the table and pixels further back, so these cases fail
        // if either is looked for at a fixed place.
        save_bytes("other.bmp", bmp_file(c.indexed, c.rgb, c.choice));
        const Bytes got = decoded("other.bmp");
        ASSERT_EQ(failure, "");
        EXPECT_EQ(got, c.indexed ? expected_indices(*c.indexed) : expected_indices(*c.rgb));
        EXPECT_EQ(got, sdl_bmp_reference("other.bmp"));
    }
}

TEST_F(DecoderTest, PcxFilesDecodeAsSdlImageReadsThem) {
    // The lines of 6, 98 and 10 bytes are longer than their pictures and end in filler; the others
    // have exactly one byte for each pixel, odd widths included.
    const struct {
        int32_t width, height;
        uint32_t line_bytes; // 0: the width
    } cases[] = {{1, 1, 0}, {3, 1, 0}, {5, 3, 6}, {64, 48, 0}, {97, 61, 98}, {200, 3, 0}, {4, 4, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(join(to_string(c.width), "x", to_string(c.height)));
        const Indexed p = indexed_scene(c.width, c.height, 21);
        const Bytes file = pcx_file(p, c.line_bytes);
        save_bytes("pic.pcx", file);
        int32_t w = 0, h = 0;
        const Bytes got = decoded("pic.pcx", &w, &h);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(got, expected_indices(p));
        EXPECT_EQ(got, sdl_image_reference(file, IMG_LoadPCX_RW));
    }
}

TEST_F(DecoderTest, PngPicturesMapLikeTwentyFourBitOnesWithHalfAlphaTransparent) {
    const struct {
        int32_t width, height;
        bool alpha;
    } cases[] = {{1, 1, false}, {5, 3, true}, {64, 48, false}, {97, 61, true}, {256, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(join(to_string(c.width), "x", to_string(c.height)));
        // With alpha set, the left part of the picture lies below half and must come out as 255.
        // Without it no pixel may.
        const Rgba p = scene(c.width, c.height, 9, c.alpha);
        const Bytes file = png_file(p, dir.file("pic.png"));
        int32_t w = 0, h = 0;
        const Bytes got = decoded("pic.png", &w, &h);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(got, expected_indices(p));
        EXPECT_EQ(got, sdl_image_reference(file, IMG_LoadPNG_RW));
    }
    // Exactly half is not below half: alpha 127 is transparent, 128 is not.
    Rgba edge = scene(2, 1, 1);
    // Bytes 3 and 7 are the alphas of the first and second pixel. The colours stay as the scene
    // made them, so the second pixel's index can be worked out from bytes 4 to 6.
    edge.pixels[3] = 127;
    edge.pixels[7] = 128;
    png_file(edge, dir.file("edge.png"));
    const Bytes got = decoded("edge.png");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], 255);
    EXPECT_EQ(got[1], palette_index_of_rgb24(edge.pixels[4], edge.pixels[5], edge.pixels[6]));
}

TEST_F(DecoderTest, TgaPicturesOfEveryKindShowTheirPixelsTheRightWayUp) {
    const Rgba solid = scene(37, 23, 4);
    const Rgba fading = scene(37, 23, 4, true);
    // Reduced to at most 200 colours because the colour-mapped writer numbers them in one byte.
    const Rgba few = rgba_of(indexed_scene(37, 23, 4, 200));
    const struct {
        const char* what;
        const Rgba* picture;
        TgaKind kind;
        bool top_down;
    } cases[] = {
        {"24-bit bottom-up", &solid, TgaKind::rgb24, false},     {"24-bit top-down", &solid, TgaKind::rgb24, true},
        {"32-bit with alpha", &fading, TgaKind::rgba32, false},  {"32-bit top-down", &fading, TgaKind::rgba32, true},
        {"run-length 24-bit", &solid, TgaKind::rle24, false},    {"colour-mapped", &few, TgaKind::mapped8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        save_bytes("pic.tga", tga_file(*c.picture, c.kind, c.top_down));
        int32_t w = 0, h = 0;
        const Bytes got = decoded("pic.tga", &w, &h);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
        // The source picture is the only measure here, with no library reader beside it. A wrong
        // row order or swapped red and blue would show as different indices.
        EXPECT_EQ(got, expected_indices(*c.picture));
    }
}

// --- The cases the decoders' rules single out ----------------------------------

TEST_F(DecoderTest, PureWhiteAndBlackAndRunsAsTheRulesSay) {
    // 24-bit white is the palette's white, 254; black is 0.
    Rgba bw = scene(2, 1, 0);
    std::memset(bw.pixels.data(), 255, 4);
    std::memset(bw.pixels.data() + 4, 0, 3);
    save_bytes("bw.bmp", bmp_file(nullptr, &bw));
    // White gives 254 and not 255 because 255 is the index that stands for transparent.
    EXPECT_EQ(decoded("bw.bmp"), (Bytes{254, 0}));

    // A 3 × 1 PCX whose row is C3h 05h is three pixels of colour 5; a run
    // byte C0h writes nothing but still takes its value byte.
    Indexed p = indexed_scene(3, 1, 0);
    // Used only for its first 128 bytes and its last 769, header and palette; the encoded line
    // between them is replaced by each run below.
    Bytes pcx = pcx_file(p);
    // In the third case C0h takes C1h as its value and writes nothing. Then 05h is one plain pixel
    // and C2h 05h two more, which makes three. A decoder that did not take the value byte would
    // read C1h as a run.
    const Bytes runs[] = {{0xC3, 0x05}, {0xC0, 0x77, 0xC3, 0x05}, {0xC0, 0xC1, 0x05, 0xC2, 0x05}};
    // Entry 5 of the table is at bytes 15 to 17.
    const uint8_t five = palette_index_of_rgb24(p.colours[15], p.colours[16], p.colours[17]);
    for (const Bytes& run : runs) {
        // Byte by byte: g++ 12 at -O3 mistakes range inserts here for overflows.
        Bytes file;
        for (size_t i = 0; i < 128; ++i) file.push_back(pcx[i]);
        for (uint8_t b : run) file.push_back(b);
        for (size_t i = pcx.size() - 769; i < pcx.size(); ++i) file.push_back(pcx[i]);
        save_bytes("run.pcx", file);
        EXPECT_EQ(decoded("run.pcx"), (Bytes{five, five, five})) << failure;
    }

    // A 1-pixel-wide 8-bit BMP: one pixel a row, 3 filler bytes skipped.
    const Indexed column = indexed_scene(1, 6, 2);
    const Bytes bmp = bmp_file(&column, nullptr);
    // 1078 bytes of headers and table, then 6 rows of one pixel and three filler bytes each.
    ASSERT_EQ(bmp.size(), 1078u + 6 * 4);
    save_bytes("column.bmp", bmp);
    EXPECT_EQ(decoded("column.bmp"), expected_indices(column));

    // LMP pixels are copied as they are, 255 included.
    const Bytes lmp_pixels = {0, 255, 254, 17, 255, 3};
    save_bytes("pic.lmp", lmp_file(3, 2, lmp_pixels));
    EXPECT_EQ(decoded("pic.lmp"), lmp_pixels);
    // No decoded BMP, PCX or PNG pixel is ever 255 without alpha.
    for (int i = 0; i < 256; ++i) EXPECT_NE(palette_index_of_rgb24(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)), 255);
}

TEST_F(DecoderTest, QuakeTablesShowByTheirNames) {
    std::filesystem::create_directories(dir.file("gfx"));
    Bytes table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(noise(uint32_t(i), 1, 2));
    const Bytes head = lmp_file(256, 256, {});
    Bytes phong = head;
    for (size_t i = 0; i < 65536; ++i) phong.push_back(uint8_t(i % 70)); // 64 to 69 lie past the colour map
    // The decoder reads this global for phong.lmp. It is made here and freed near the end of the
    // test, before TearDown looks for leaks.
    colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
    build_colormap(colormap);
    // The field start is where the pixels begin in the file: 0 for tables without a header, 8
    // after a width and height. The colormap case has 16385 bytes, one more than 256 x 64, and
    // that last byte must not be shown. Some names are asked for in other letter case or with a
    // backslash, to be matched to the file as written.
    const struct {
        const char* file;  // as written
        const char* asked; // as opened
        Bytes bytes;
        int32_t width, height;
        uint32_t start;
    } cases[] = {
        {"gfx/colormap.lmp", "GFX\\COLORMAP.LMP", Bytes(table.begin(), table.begin() + 16385), 256, 64, 0},
        {"dejagmap.lmp", "dejagmap.lmp", table, 256, 256, 0},
        {"blendmap.lmp", "BlendMap.lmp", table, 256, 256, 0},
        {"tlrncmap.lmp", "tlrncmap.lmp", table, 256, 256, 0},
        {"gfx/conchars.lmp", "gfx/conchars.lmp", Bytes(table.begin(), table.begin() + 16384), 128, 128, 0},
        {"phong.lmp", "phong.lmp", phong, 256, 256, 8},
        // Any other name is a picture of its own size.
        {"gfx/help0.lmp", "gfx/help0.lmp", lmp_file(16, 8, Bytes(table.begin(), table.begin() + 128)), 16, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        save_bytes(dir.file(c.file), c.bytes);
        int32_t w = 0, h = 0;
        const Bytes got = decoded(c.asked, &w, &h);
        ASSERT_EQ(failure, "");
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        ASSERT_EQ(got.size(), size_t(c.width * c.height));
        const bool lighting = std::string(c.file) == "phong.lmp";
        for (size_t i = 0; i < got.size(); ++i) {
            const uint8_t b = c.bytes[c.start + i];
            // Lighting values are shown as column 7 of the colour map row they select, held at the
            // last row, 63. A byte of 69 therefore reads entry 63 * 256 + 7 = 16135 and stays
            // inside the map.
            const uint8_t want = lighting ? colormap[(b < 64 ? b : 63) * 256 + 7] : b;
            if (got[i] != want) {
                ADD_FAILURE() << "pixel " << i << " is " << int(got[i]) << ", not " << int(want);
                // One message for each case is enough; a wrong table could otherwise report 65536
                // pixels.
                break;
            }
        }
    }
    // Quake's palette is no picture, nor are tables cut short.
    save_bytes(dir.file("gfx/palette.lmp"), Bytes(768, 7));
    EXPECT_TRUE(decoded("gfx/palette.lmp").empty());
    EXPECT_EQ(failure, "palette.lmp holds Quake's colours, not a picture");
    // One byte less than 256 x 256, written over the good file of the same name from the loop
    // above.
    save_bytes(dir.file("tlrncmap.lmp"), Bytes(65535, 1));
    EXPECT_TRUE(decoded("tlrncmap.lmp").empty());
    EXPECT_EQ(failure, "The table file tlrncmap.lmp is cut short");
    // Without colour tables the lighting table cannot be shown.
    mem_free(colormap);
    // Set to null so that the decoder finds no map instead of a freed one. The phong.lmp written
    // in the loop is still there, so only the missing map can cause the refusal.
    colormap = nullptr;
    EXPECT_TRUE(decoded("phong.lmp").empty());
    EXPECT_EQ(failure, "The colour tables are not made yet");
}

TEST_F(DecoderTest, NamesResolveInsideArchivesAndTheGameDirectory) {
    const Indexed p = indexed_scene(9, 4, 8);
    const Bytes pcx = pcx_file(p), bmp = bmp_file(&p, nullptr);
    const Bytes lmp = lmp_file(2, 2, {1, 2, 3, 255});
    // The archive has lower-case names with forward slashes, while the test asks with backslashes
    // and once in capitals, so both differences must be bridged when a name is looked up.
    write_file("pics.pak", pak_bytes({{"gfx/a.pcx", std::string(pcx.begin(), pcx.end())},
                                      {"gfx/b.bmp", std::string(bmp.begin(), bmp.end())}}));
    std::filesystem::create_directories(dir.file("quake/id1/gfx"));
    save_bytes(dir.file("quake/id1/gfx/c.lmp"), lmp);
    // Made with mem_strdup because it is freed with mem_free below. The path ends in a slash, and
    // c.lmp lies only under this directory, so "gfx/c.lmp" cannot be found from the scratch
    // directory itself.
    quakedir = mem_strdup((dir.path() + "/quake/id1/").c_str());
    vhandle_table_create();
    EXPECT_EQ(decoded("pics.pak\\gfx\\a.pcx"), expected_indices(p)) << failure;
    EXPECT_EQ(decoded("pics.pak\\GFX\\B.BMP"), expected_indices(p)) << failure;
    EXPECT_EQ(decoded("gfx/c.lmp"), (Bytes{1, 2, 3, 255})) << failure;
    mem_free(quakedir);
    quakedir = nullptr;
}

// --- Damaged and unsupported files ------------------------------------------

struct SmallFile {
    const char* name;
    Bytes bytes;
};

// The scratch path is needed only for the PNG, which the library writes to disk before its bytes
// can be read back. The other files are made in memory.
std::vector<SmallFile> small_files(const std::string& scratch) {
    const Indexed p = indexed_scene(5, 3, 13);
    const Rgba rgb = scene(5, 3, 13, true);
    return {
        {"a.bmp", bmp_file(&p, nullptr)},
        {"b.bmp", bmp_file(nullptr, &rgb)},
        {"c.pcx", pcx_file(p, 6)},
        {"d.lmp", lmp_file(5, 3, p.pixels)},
        {"e.png", png_file(rgb, scratch + "/e.png")},
        {"f.tga", tga_file(rgb, TgaKind::rgba32, false)},
        {"g.tga", tga_file(scene(40, 3, 2), TgaKind::rle24, false)},
        {"h.tga", tga_file(rgba_of(p), TgaKind::mapped8, true)},
    };
}

TEST_F(DecoderTest, EveryTruncationOfASmallFileIsRefused) {
    for (const SmallFile& f : small_files(dir.path())) {
        SCOPED_TRACE(f.name);
        save_bytes(f.name, f.bytes);
        // The whole file must decode first; otherwise every shortened one would be refused for
        // some other cause and the loop would prove nothing.
        ASSERT_FALSE(decoded(f.name).empty()) << failure;
        // Starts at length 0, the empty file, and ends one byte short of the whole.
        for (size_t length = 0; length < f.bytes.size(); ++length) {
            save_bytes(f.name, Bytes(f.bytes.begin(), f.bytes.begin() + long(length)));
            const Bytes got = decoded(f.name);
            // A PNG's last chunk only marks its end: the picture is whole
            // before it.
            const bool png_end = std::string(f.name) == "e.png" && length + 12 >= f.bytes.size();
            // The closing chunk is 12 bytes: 4 of length, 4 of type and 4 of checksum. For cuts
            // inside it, either outcome is accepted.
            if (png_end) continue;
            EXPECT_TRUE(got.empty()) << "decoded from " << length << " of " << f.bytes.size() << " bytes";
            EXPECT_FALSE(failure.empty()) << length;
            if (!got.empty()) break;
        }
        // Asked after each file, so a leak is reported under that file's name and not just at the
        // end of the test.
        EXPECT_TRUE(mem_all_released());
    }
}

// A file made by `make`, damaged by `damage`, and the reason it is refused with.
struct Damage {
    const char* what;
    const char* name;
    // Called afresh for each case, so the damage done in one case does not reach the next.
    std::function<Bytes()> make;
    // Changes the bytes in place and may also shorten them.
    std::function<void(Bytes*)> damage;
    const char* reason;
};

TEST_F(DecoderTest, DamagedAndUnsupportedFilesAreRefusedWithTheirReason) {
    // At 5 x 3 an 8-bit BMP row is 5 + 3 bytes, 24 in all, so a height of 4 asks for 32 and the
    // file is too short. In 24 bits a row is 16 bytes; a width of 6 makes it 20, and 60 bytes are
    // wanted where 48 exist.
    const Indexed p = indexed_scene(5, 3, 13);
    // For the case of a colour past a short table. The last row ends in 3 filler bytes, so the
    // byte at size - 4 is its last pixel; 16 is the first number that a table of 16 entries lacks.
    const Indexed sixteen = indexed_scene(5, 3, 13, 16);
    const Rgba rgb = scene(5, 3, 13);
    const std::string png_path = dir.file("source.png");
    // The most negative height, 80000000h, has no positive counterpart in 32 signed bits. The
    // reason expected for it names 2147483648, so the size must be worked out in a type that can
    // hold that.
    auto bmp8 = [&] { return bmp_file(&p, nullptr); };
    auto bmp24 = [&] { return bmp_file(nullptr, &rgb); };
    // The writer's corners are (3, 7) and (7, 9), so an xmax of 1 or a ymax of 0 lies before its
    // minimum. Byte 128 is the first encoded one, and C6h there asks for six pixels in a line of
    // five.
    auto pcx = [&] { return pcx_file(p); };
    auto lmp = [&] { return lmp_file(5, 3, p.pixels); };
    // PNG numbers have the high byte first, so a 1 in byte 16 or 20 adds 16777216 to the width of
    // 5 or the height of 3. The header's checksum is not made to fit, yet the size is the reason
    // expected, so the size has to be judged first.
    auto png = [&] { return png_file(rgb, png_path); };
    auto tga = [&] { return tga_file(rgb, TgaKind::rgb24, false); };
    // BMP fields changed below: 10 is the start of the pixels, 14 the header size, 18 the width,
    // 22 the height, 28 the bits, 30 the compression and 46 the colours used. In PCX, 4 to 10 are
    // the corners, 65 the planes and 66 the bytes a line. In TGA, 2 is the type, 12 the width and
    // 14 the height.
    const Damage cases[] = {
        {"not BM", "x.bmp", bmp8, [](Bytes* b) { (*b)[1] = 'A'; }, "Not a BMP picture"},
        {"4 bits", "x.bmp", bmp8, [](Bytes* b) { set16(b, 28, 4); },
         "The BMP picture has 4 bits per pixel; TARN reads 8 and 24"},
        {"32 bits", "x.bmp", bmp24, [](Bytes* b) { set16(b, 28, 32); },
         "The BMP picture has 32 bits per pixel; TARN reads 8 and 24"},
        {"run-length", "x.bmp", bmp8, [](Bytes* b) { set32(b, 30, 1); }, "The BMP file is compressed"},
        {"bit fields", "x.bmp", bmp24, [](Bytes* b) { set32(b, 30, 3); }, "The BMP file is compressed"},
        {"OS/2 header", "x.bmp", bmp8, [](Bytes* b) { set32(b, 14, 12); },
         "The BMP file has an OS/2 header, which TARN does not read"},
        {"64-byte header", "x.bmp", bmp8, [](Bytes* b) { set32(b, 14, 64); },
         "The BMP file has an information header of 64 bytes, which TARN does not read"},
        {"header past the end", "x.bmp", bmp8, [](Bytes* b) { b->resize(60); }, "The BMP file is cut short"},
        {"width 0", "x.bmp", bmp8, [](Bytes* b) { set32(b, 18, 0); }, "The BMP file gives no picture size"},
        {"negative width", "x.bmp", bmp24, [](Bytes* b) { set32(b, 18, uint32_t(-5)); },
         "The BMP file gives no picture size"},
        {"height 0", "x.bmp", bmp8, [](Bytes* b) { set32(b, 22, 0); }, "The BMP file gives no picture size"},
        {"most negative height", "x.bmp", bmp8, [](Bytes* b) { set32(b, 22, 0x80000000u); },
         "The picture is too large (5 x 2147483648 pixels)"},
        {"huge width", "x.bmp", bmp24, [](Bytes* b) { set32(b, 18, 0x7FFFFFFFu); },
         "The picture is too large (2147483647 x 3 pixels)"},
        {"too many pixels", "x.bmp", bmp8, [](Bytes* b) { set32(b, 18, 60000), set32(b, 22, 60000); },
         "The picture is too large (60000 x 60000 pixels)"},
        {"taller than its pixels", "x.bmp", bmp8, [](Bytes* b) { set32(b, 22, 4); }, "The BMP file is cut short"},
        {"wider than its pixels", "x.bmp", bmp24, [](Bytes* b) { set32(b, 18, 6); }, "The BMP file is cut short"},
        {"pixels past the end", "x.bmp", bmp8, [](Bytes* b) { set32(b, 10, 0xFFFFFFF0u); },
         "The BMP file is cut short"},
        {"pixels in the table", "x.bmp", bmp8, [](Bytes* b) { set32(b, 10, 54); },
         "The BMP file is damaged (its pixels overlap its header)"},
        {"300 colours", "x.bmp", bmp8, [](Bytes* b) { set32(b, 46, 300); },
         "The BMP colour table is damaged (300 colours)"},
        {"colour past a short table", "x.bmp", [&] { return bmp_file(&sixteen, nullptr, {40, false, 16}); },
         [](Bytes* b) { (*b)[b->size() - 1 - 3] = 16; },
         "The BMP picture uses colours its colour table does not have"},
        {"not a PCX", "x.pcx", pcx, [](Bytes* b) { (*b)[0] = 0x0B; }, "Not a PCX picture"},
        {"version 3", "x.pcx", pcx, [](Bytes* b) { (*b)[1] = 3; }, "The PCX picture is of version 3; TARN reads version 5"},
        {"not encoded", "x.pcx", pcx, [](Bytes* b) { (*b)[2] = 0; }, "The PCX picture is not run-length encoded"},
        {"4 bits", "x.pcx", pcx, [](Bytes* b) { (*b)[3] = 4; }, "The PCX picture has 4 bits per pixel; TARN reads 8"},
        {"three planes", "x.pcx", pcx, [](Bytes* b) { (*b)[65] = 3; },
         "The PCX picture has 3 colour planes; TARN reads one"},
        {"short lines", "x.pcx", pcx, [](Bytes* b) { set16(b, 66, 4); },
         "The PCX file is damaged (lines of 4 bytes for a picture 5 wide)"},
        {"xmax before xmin", "x.pcx", pcx, [](Bytes* b) { set16(b, 8, 1); }, "The PCX file gives no picture size"},
        {"ymax before ymin", "x.pcx", pcx, [](Bytes* b) { set16(b, 10, 0); }, "The PCX file gives no picture size"},
        {"huge", "x.pcx", pcx, [](Bytes* b) { set16(b, 4, 0), set16(b, 8, 65534), set16(b, 6, 0), set16(b, 10, 65534), set16(b, 66, 65535); },
         "The picture is too large (65535 x 65535 pixels)"},
        {"large for its data", "x.pcx", pcx, [](Bytes* b) { set16(b, 10, 7 + 999), set16(b, 66, 4000), set16(b, 8, 3 + 3999); },
         "The PCX file is cut short"},
        {"a run past its line", "x.pcx", pcx, [](Bytes* b) { (*b)[128] = 0xC6; },
         "The PCX file is damaged (a run goes past the end of its line)"},
        {"no palette", "x.pcx", pcx, [](Bytes* b) { b->resize(b->size() - 769); }, "The PCX file is cut short"},
        {"LMP cut short", "x.lmp", lmp, [](Bytes* b) { b->pop_back(); }, "The LMP file is cut short"},
        {"LMP width 0", "x.lmp", lmp, [](Bytes* b) { set32(b, 0, 0); }, "The LMP file gives no picture size"},
        {"LMP negative", "x.lmp", lmp, [](Bytes* b) { set32(b, 4, uint32_t(-3)); }, "The LMP file gives no picture size"},
        {"LMP huge", "x.lmp", lmp, [](Bytes* b) { set32(b, 0, 65535), set32(b, 4, 65535); },
         "The picture is too large (65535 x 65535 pixels)"},
        {"LMP larger than its pixels", "x.lmp", lmp, [](Bytes* b) { set32(b, 0, 4000), set32(b, 4, 4000); },
         "The LMP file is cut short"},
        {"not a PNG", "x.png", png, [](Bytes* b) { (*b)[1] = 'Q'; }, "Not a PNG picture"},
        {"PNG without its header", "x.png", png, [](Bytes* b) { (*b)[12] = 'X'; },
         "The PNG file is cut short or damaged"},
        {"PNG huge", "x.png", png, [](Bytes* b) { (*b)[16] = 1, (*b)[20] = 1; },
         "The picture is too large (16777221 x 16777219 pixels)"},
        {"PNG width 0", "x.png", png, [](Bytes* b) { std::memset(b->data() + 16, 0, 4); },
         "The PNG file gives no picture size"},
        {"not a TGA", "x.tga", tga, [](Bytes* b) { (*b)[2] = 0; }, "Not a TGA picture"},
        {"TGA of type 32", "x.tga", tga, [](Bytes* b) { (*b)[2] = 32; }, "Not a TGA picture"},
        {"TGA height 0", "x.tga", tga, [](Bytes* b) { set16(b, 14, 0); }, "The TGA file gives no picture size"},
        {"TGA huge", "x.tga", tga, [](Bytes* b) { set16(b, 12, 65535), set16(b, 14, 65535); },
         "The picture is too large (65535 x 65535 pixels)"},
        {"TGA taller than its pixels", "x.tga", tga, [](Bytes* b) { set16(b, 14, 4); }, "The TGA file is cut short"},
        {"empty file", "x.bmp", bmp8, [](Bytes* b) { b->clear(); }, "The file is empty"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(join(c.name, ": ", c.what));
        Bytes file = c.make();
        save_bytes(c.name, file);
        // Shows that the damage alone causes the refusal that follows.
        ASSERT_FALSE(decoded(c.name).empty()) << "the undamaged file fails: " << failure;
        c.damage(&file);
        save_bytes(c.name, file);
        EXPECT_TRUE(decoded(c.name).empty());
        EXPECT_EQ(failure, c.reason);
        EXPECT_TRUE(mem_all_released());
    }
    // A PNG whose picture data are damaged is the library's to refuse.
    Bytes broken = png();
    // Byte 41 lies after the 8-byte signature, the 25-byte header chunk and the length and type of
    // the next chunk. The last 12 bytes, the closing chunk, are spared too, so the damage starts
    // in that chunk's data and leaves the size readable.
    for (size_t i = 41; i < broken.size() - 12; ++i) broken[i] ^= 0x5A;
    save_bytes("broken.png", broken);
    EXPECT_TRUE(decoded("broken.png").empty());
    // A search that may match only at position 0, which makes it a test of how the text begins.
    // What follows the bracket is the library's wording and is left open.
    EXPECT_EQ(failure.rfind("The PNG file cannot be read (", 0), 0u) << failure;
}

TEST_F(DecoderTest, FilesThatCannotBeOpenedOrAreNoPicturesSayWhy) {
    EXPECT_TRUE(decoded("missing.bmp").empty());
    EXPECT_EQ(failure, "The file cannot be found or opened");
    write_file("notes.txt", "hello");
    EXPECT_TRUE(decoded("notes.txt").empty());
    EXPECT_EQ(failure, "Not a picture TARN reads");
    // This file is never made, yet the reason is not that it is missing: the name is judged by its
    // extension before anything is opened.
    EXPECT_TRUE(decoded("no_extension").empty());
    EXPECT_EQ(failure, "Not a picture TARN reads");
    std::filesystem::create_directories(dir.file("folder.pcx"));
    EXPECT_TRUE(decoded("folder.pcx").empty());
    // Opening a folder may fail in different ways, so the test asks for some reason without fixing
    // its words.
    EXPECT_FALSE(failure.empty());
    // The decoders by extension, in any letter case.
    const struct {
        // None of these files exists; the choice rests on the name alone. The bare "bmp" has no
        // dot and so no extension, and must find no decoder.
        const char* name;
        PictureDecoder decoder;
    } names[] = {{"A.BMP", decode_bmp}, {"b.Pcx", decode_pcx}, {"gfx/c.lmp", decode_lmp},
                 {"d.png", decode_png}, {"pak0.pak\\skins\\e.TGA", decode_tga}, {"f.gif", nullptr},
                 {"g.mdl", nullptr}, {"bmp", nullptr}};
    for (const auto& n : names) EXPECT_EQ(picture_decoder_for(n.name), n.decoder) << n.name;
}

TEST_F(DecoderTest, RemapTablesReadAllTheirEntries) {
    // The same 256 colours in two layouts: three bytes in the order red, green, blue, and four
    // bytes in the order blue, green, red and one unused.
    Bytes rgb(768), quads(1024);
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = quads[i * 4 + 2] = uint8_t(i);
        rgb[i * 3 + 1] = quads[i * 4 + 1] = uint8_t(255 - i);
        // Wraps within a byte: entry 100 gets 300 - 256 = 44. The expected value below wraps in
        // the same way.
        rgb[i * 3 + 2] = quads[i * 4] = uint8_t(i * 3);
        // A value other than 0 in the unused byte, so that a reader taking it for a colour gives
        // itself away.
        quads[i * 4 + 3] = 0xEE;
    }
    uint8_t* a = remap_from_rgb(rgb.data());
    uint8_t* b = remap_from_quads(quads.data());
    uint8_t* c = remap_from_short_quads(quads.data(), 10);
    for (int i = 0; i < 256; ++i) {
        // The shift by 2 brings 8-bit values down to the range 0 to 63 before the search.
        const uint8_t want = nearest_colour(i >> 2, (255 - i) >> 2, uint8_t(i * 3) >> 2);
        EXPECT_EQ(a[i], want) << i;
        EXPECT_EQ(b[i], want) << i;
        // The short table has 10 entries; the numbers from 10 on must map as black, although the
        // data behind them hold other colours.
        EXPECT_EQ(c[i], i < 10 ? want : nearest_colour(0, 0, 0)) << i;
    }
    mem_free(a);
    mem_free(b);
    mem_free(c);
    // The mapper remembers what the search gives, for every colour.
    PaletteMapper mapper;
    palette_mapper_begin(&mapper);
    for (uint32_t i = 0; i < 4096; ++i) {
        const uint8_t r = uint8_t(noise(i, 0, 1)), g = uint8_t(noise(i, 1, 1)), bl = uint8_t(noise(i, 2, 1));
        // Asked twice on purpose: the second call has the same colour just after the first, so it
        // checks the remembered answer as well as the searched one.
        ASSERT_EQ(palette_mapper_index(&mapper, r, g, bl), palette_index_of_rgb24(r, g, bl));
        ASSERT_EQ(palette_mapper_index(&mapper, r, g, bl), palette_index_of_rgb24(r, g, bl));
    }
    // Has to come before TearDown, whose leak check would count anything the mapper still held.
    palette_mapper_end(&mapper);
}

} // namespace
