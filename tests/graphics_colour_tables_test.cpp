/*
 * Checks the nearest-colour search, the four colour tables made from the palette, and how those
 * tables are loaded, cached and freed. Slow reference functions recompute each table from its
 * formula, built() runs the real builder into a vector, and the two are compared whole; further
 * tests pin single entries by hand. Palette and table pointers are program globals, so the fixture
 * loads a fixed palette, nulls the pointers before a test and restores both afterwards. The last
 * tests run colour_tables_make() against cache files planted in different states and read back
 * which source each table came from.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "graphics/colour_tables.h"
#include "support/test_support.h"

namespace {

// The plain search, candidate by candidate (in 64 bits, so that far-off
// components compare by their true distance).
uint8_t reference_nearest(int64_t r, int64_t g, int64_t b) {
    // Starts at the largest value so that the first candidate is accepted. The sum must be
    // unsigned: with components at the ends of the 32-bit range each square is about 2^62, and
    // three of them pass the signed 64-bit maximum.
    uint64_t best = ~uint64_t(0);
    uint8_t result = 0;
    // Stops at 254, so index 255 is never an answer, even for a colour that only entry 255 holds.
    for (uint32_t i = 0; i < 255; ++i) {
        const int64_t dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
        const uint64_t d = uint64_t(dr * dr) + uint64_t(dg * dg) + uint64_t(db * db);
        // Less-or-equal lets a later index win a tie, while the break on zero keeps the first
        // exact match. With black at 0 and 48, (0,0,1) is at distance 1 from both and gives 48,
        // but (0,0,0) stops at 0. The fast search has to reproduce both halves of this rule.
        if (d <= best) {
            best = d;
            result = uint8_t(i);
            if (best == 0) break;
        }
    }
    return result;
}

// The four tables made the plain way, straight from their formulas.
std::vector<uint8_t> reference_colormap() {
    std::vector<uint8_t> t(colormap_bytes);
    for (uint32_t k = 0; k < 64; ++k)
        for (uint32_t q = 0; q < 256; ++q) {
            // Row k scales a component by (64 - k) / 32, rounded to nearest. Row 32 leaves colours
            // as they are, row 0 doubles them, and a component 5 in row 48 becomes 5 * 16 * 2048 +
            // 32768 = 196608, which shifts down to 3.
            const uint32_t e = 64 - k;
            auto s = [&](uint32_t v) { return int64_t((v * e * 2048 + 32768) >> 16); };
            // Colours from 224 up are fullbright: they keep their own index in every row instead
            // of being shaded and searched.
            t[k * 256 + q] = q < 224 ? reference_nearest(s(palette[q * 3]), s(palette[q * 3 + 1]), s(palette[q * 3 + 2]))
                                     : uint8_t(q);
        }
    // One more byte follows the 64 rows of 256 and holds the number of the unshaded row.
    t[16384] = 32;
    return t;
}

// The row number carries a base colour group in its high four bits and a coverage level in its low
// four; the column is the colour underneath. Each entry is the mix of the two, weighted by
// coverage and matched to the palette.
std::vector<uint8_t> reference_dejagmap() {
    std::vector<uint8_t> t(65536);
    for (uint32_t r = 0; r < 256; ++r) {
        // Groups 8 to 15 count coverage backwards. Row 0x0F is full coverage of group 0, while row
        // 0x8F has a = 15 - 15 = 0 and leaves the underlying colour alone.
        const uint32_t a = r < 128 ? (r & 15) : 15 - (r & 15);
        // Both weights are cut to whole 1/65536 parts, so they can add up to 65535: a = 1 gives
        // 61166 and 4369. The 32768 added in mix rounds to nearest and absorbs the missing part.
        const uint32_t wb = (15 - a) * 65536 / 15, wg = a * 65536 / 15;
        const uint8_t* g = &palette[dejag_base_colours[r >> 4] * 3];
        for (uint32_t b = 0; b < 256; ++b) {
            const uint8_t* c = &palette[b * 3];
            auto mix = [&](int ch) { return int64_t((c[ch] * wb + g[ch] * wg + 32768) >> 16); };
            t[r * 256 + b] = reference_nearest(mix(0), mix(1), mix(2));
        }
    }
    return t;
}

// Averages the two colours component by component, with halves rounded down (5 and 8 give 6), and
// searches for the result. The sum is the same in either order, so the table is symmetric.
std::vector<uint8_t> reference_blendmap() {
    std::vector<uint8_t> t(65536);
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j)
            t[i * 256 + j] = reference_nearest((palette[i * 3] + palette[j * 3]) / 2,
                                               (palette[i * 3 + 1] + palette[j * 3 + 1]) / 2,
                                               (palette[i * 3 + 2] + palette[j * 3 + 2]) / 2);
    return t;
}

// Holds the palette distance of two colours times the square root of 2, computed as isqrt(2 * d).
// Black against white gives d = 3 * 63 * 63 = 11907 and isqrt(23814) = 154, which is the most a
// palette of 6-bit components can reach and fits a byte.
std::vector<uint8_t> reference_tlrncmap() {
    std::vector<uint8_t> t(65536);
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) {
            int32_t d = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t v = palette[i * 3 + ch] - palette[j * 3 + ch];
                d += v * v;
            }
            // The program's own isqrt is used here, so its rounding is part of the formula: equal
            // colours have d = 0 and still come out as 1, as the facts test below expects.
            t[i * 256 + j] = uint8_t(isqrt(uint32_t(2 * d)));
        }
    return t;
}

// The lowest index holding the same colour as q.
uint32_t first_holder(uint32_t q) {
    // Entries are compared as whole three-byte colours. For 48, which is black like entry 0, the
    // answer is 0; a colour with no earlier twin gives q itself.
    for (uint32_t i = 0; i < q; ++i)
        if (!std::memcmp(&palette[i * 3], &palette[q * 3], 3)) return i;
    return q;
}

// The vector has exactly the stated size and the builder only gets its address, so `bytes` must be
// the full size of the table that `build` writes.
std::vector<uint8_t> built(void (*build)(uint8_t*), uint32_t bytes) {
    std::vector<uint8_t> t(bytes);
    build(t.data());
    return t;
}

uint32_t count_of(const uint8_t* table, uint32_t bytes, uint8_t value) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < bytes; ++i) n += table[i] == value;
    return n;
}

// Quake's palette in place of whatever the program holds, and the table
// pointers kept aside, for the length of one test.
class ColourTablesTest : public ::testing::Test {
protected:
    // The pointers are saved and then set to null so that the tests start with no tables, and so
    // that the free in TearDown meets only tables made during the test.
    void SetUp() override {
        std::memcpy(saved_palette, palette, sizeof palette);
        const std::string lmp = read_file(test_data_path("quake-palette.lmp"));
        ASSERT_EQ(lmp.size(), 768u);
        // The file holds 8-bit components and the palette 6-bit ones, so 255 becomes 63. The inner
        // cast comes first because char may be signed, and a negative value would shift wrongly.
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(uint8_t(lmp[size_t(i)]) >> 2);
        saved_tables[0] = colormap;
        saved_tables[1] = dejagmap;
        saved_tables[2] = blendmap;
        saved_tables[3] = tlrncmap;
        colormap = dejagmap = blendmap = tlrncmap = nullptr;
    }
    void TearDown() override {
        // Must run before the saved pointers go back, or it would release the program's own tables
        // instead of the ones made here.
        colour_tables_free();
        colormap = saved_tables[0];
        dejagmap = saved_tables[1];
        blendmap = saved_tables[2];
        tlrncmap = saved_tables[3];
        std::memcpy(palette, saved_palette, sizeof palette);
    }

    uint8_t saved_palette[768];
    uint8_t* saved_tables[4];
};

// ---------------------------------------------------------------------
// nearest_colour
// ---------------------------------------------------------------------

TEST_F(ColourTablesTest, NearestColourFacts) {
    struct Case {
        int32_t r, g, b;
        uint8_t expected;
        const char* why;
    };
    const Case cases[] = {
        {palette[255 * 3], palette[255 * 3 + 1], palette[255 * 3 + 2], 122, "255's own colour is never 255"},
        {0, 0, 0, 0, "black is at 0 and 48: the lowest exact index"},
        {0, 0, 1, 48, "equally near to 0 and 48: the highest inexact index"},
        {30, 30, 30, 8, "mid grey"},
        {63, 63, 63, 254, "white"},
        {126, 126, 126, 254, "light levels go above 63"},
        {-5, -5, -5, 48, "negative components: nearest to black, tie to the highest"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_colour(c.r, c.g, c.b), c.expected) << c.why;
    }
    // The packed form must agree with the three-argument form, including the tie that goes to 48;
    // the last check sets the top byte to show that it is masked off.
    EXPECT_EQ(nearest_colour_rgb(pack_rgb(0, 0, 1)), 48);
    EXPECT_EQ(nearest_colour_rgb(pack_rgb(30, 30, 30)), 8);
    EXPECT_EQ(nearest_colour_rgb(0xFF000000u | pack_rgb(30, 30, 30)), 8) << "bits 24-31 are not a component";
}

TEST_F(ColourTablesTest, NearestColourNeverGives255AndPrefersTheFirstExactHolder) {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t n = nearest_colour(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        EXPECT_NE(n, 255);
        // Entry 255 gets only the check above: the search cannot return it, so its colour need not
        // have an exact holder among the others.
        if (i < 255) {
            EXPECT_EQ(n, first_holder(i)) << "entry " << i;
        }
    }
}

// The fast search must give the plain search's answer everywhere, ties
// included: over the whole cube the tables use, beyond it, and on a palette
// full of duplicates and equal distances.
TEST_F(ColourTablesTest, NearestColourMatchesThePlainSearch) {
    // The range runs a little past 0..126 on both sides, 126 being the brightest component a table
    // asks for (63 doubled in row 0). ASSERT ends the test at the first mismatch, which keeps a
    // broken search from printing thousands of lines.
    for (int32_t r = -2; r <= 130; r += 3)
        for (int32_t g = -2; g <= 130; g += 2)
            for (int32_t b = -2; b <= 130; b += 5) {
                ASSERT_EQ(nearest_colour(r, g, b), reference_nearest(r, g, b)) << r << "," << g << "," << b;
            }
    // The squares of these distances do not fit 32 bits. The last component is the smallest 32-bit
    // integer, written as a difference because 2147483648 is not an int literal.
    const int32_t far[][3] = {{100000, 0, 0}, {-2000000000, 5, 5}, {2147483647, 2147483647, -2147483647 - 1}};
    for (const auto& c : far) {
        EXPECT_EQ(nearest_colour(c[0], c[1], c[2]), reference_nearest(c[0], c[1], c[2]));
    }

    // Components can only be 0, 16, 32 or 48, so 256 entries share at most 64 colours. Duplicates
    // are certain, and a component such as 8 lies exactly between two levels, which brings out the
    // tie rule.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 7 / 3) % 4 * 16);
    for (int32_t r = 0; r < 64; ++r)
        for (int32_t g = 0; g < 64; g += 3)
            for (int32_t b = 0; b < 64; b += 7) {
                ASSERT_EQ(nearest_colour(r, g, b), reference_nearest(r, g, b)) << r << "," << g << "," << b;
            }
}

// ---------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------

TEST_F(ColourTablesTest, BuiltTablesEqualTheirFormulasExactly) {
    EXPECT_EQ(built(build_colormap, colormap_bytes), reference_colormap());
    EXPECT_EQ(built(build_dejagmap, colour_pair_table_bytes), reference_dejagmap());
    EXPECT_EQ(built(build_blendmap, colour_pair_table_bytes), reference_blendmap());
    EXPECT_EQ(built(build_tlrncmap, colour_pair_table_bytes), reference_tlrncmap());
}

// The formulas once more on a palette unlike Quake's, where the memo of the
// search sees other colours.
TEST_F(ColourTablesTest, BuiltTablesEqualTheirFormulasOnAnotherPalette) {
    // The remainder keeps every component in the 6-bit range 0..63, as in a real palette.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 37 + i / 3 * 11) % 64);
    EXPECT_EQ(built(build_colormap, colormap_bytes), reference_colormap());
    EXPECT_EQ(built(build_dejagmap, colour_pair_table_bytes), reference_dejagmap());
    EXPECT_EQ(built(build_blendmap, colour_pair_table_bytes), reference_blendmap());
}

TEST_F(ColourTablesTest, ColormapFacts) {
    const std::vector<uint8_t> t = built(build_colormap, colormap_bytes);
    for (uint32_t q = 0; q < 224; ++q) {
        // Row 32 has factor 1, so each colour finds itself exactly, or the lowest entry with the
        // same colour.
        EXPECT_EQ(t[32 * 256 + q], first_holder(q)) << "row 32, colour " << q;
    }
    EXPECT_EQ(t[0 * 256 + 5], 10) << "row 0 doubles colour 5";
    for (uint32_t k = 0; k < 64; ++k)
        for (uint32_t q = 224; q < 256; ++q) {
            ASSERT_EQ(t[k * 256 + q], q) << "fullbright " << q << " in row " << k;
        }
    EXPECT_EQ(t[16384], 32);
    // Near-black shades are equally near to 0 and 48 and take 48.
    EXPECT_EQ(count_of(t.data(), colormap_bytes, 48), 22u);
}

TEST_F(ColourTablesTest, DejagmapFacts) {
    const std::vector<uint8_t> t = built(build_dejagmap, colour_pair_table_bytes);
    for (uint32_t b = 0; b < 256; ++b) {
        EXPECT_EQ(t[0x0F * 256 + b], 15) << "group 0 at full coverage";
        EXPECT_EQ(t[0xF0 * 256 + b], 0) << "group 15 at full coverage (inverted level)";
        EXPECT_EQ(t[0x8F * 256 + b], t[0x00 * 256 + b]) << "upper group at level 15 is no coverage";
        // With no coverage the mix is the underlying colour itself, so the entry is whatever a
        // direct search for it returns. For b = 255 that cannot be 255, hence the narrower check
        // below.
        const uint8_t self = nearest_colour(palette[b * 3], palette[b * 3 + 1], palette[b * 3 + 2]);
        EXPECT_EQ(t[0x00 * 256 + b], self);
        EXPECT_EQ(t[0xFF * 256 + b], self);
        if (b < 255) {
            EXPECT_EQ(self, first_holder(b));
        }
    }
    for (uint32_t g = 0; g < 16; ++g) {
        // Picks the row of full coverage for the group: 63 for group 3, but 192 for group 12,
        // whose level is inverted. The underlying colour then has weight 0, so column 100 stands
        // for any other.
        const uint32_t full = g < 8 ? g * 16 + 15 : g * 16;
        EXPECT_EQ(t[full * 256 + 100], first_holder(dejag_base_colours[g])) << "group " << g;
    }
    EXPECT_EQ(count_of(t.data(), colour_pair_table_bytes, 48), 4u);
}

TEST_F(ColourTablesTest, BlendmapAndTlrncmapFacts) {
    const std::vector<uint8_t> blend = built(build_blendmap, colour_pair_table_bytes);
    const std::vector<uint8_t> distance = built(build_tlrncmap, colour_pair_table_bytes);
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < 255) {
            // i * 257 is i * 256 + i, the diagonal. A colour averaged with itself is unchanged and
            // finds its lowest holder.
            EXPECT_EQ(blend[i * 257], first_holder(i)) << i;
        }
        EXPECT_EQ(distance[i * 257], 1) << i;
        for (uint32_t j = 0; j < 256; ++j) {
            ASSERT_EQ(blend[i * 256 + j], blend[j * 256 + i]);
            ASSERT_EQ(distance[i * 256 + j], distance[j * 256 + i]);
            ASSERT_GE(distance[i * 256 + j], 1);
            ASSERT_LE(distance[i * 256 + j], 154);
            ASSERT_NE(blend[i * 256 + j], 255);
        }
    }
    // Black and white average to (31, 31, 31), since 63 / 2 is cut down, and the nearest grey is
    // entry 8.
    EXPECT_EQ(blend[0 * 256 + 254], 8);
    EXPECT_EQ(count_of(blend.data(), colour_pair_table_bytes, 48), 0u);
    EXPECT_EQ(distance[0 * 256 + 1], 7);
    EXPECT_EQ(distance[0 * 256 + 254], 154);
}

// ---------------------------------------------------------------------
// Making the tables: Quake's colormap, cache files and their dates
// ---------------------------------------------------------------------

const char* const cache_names[colour_table_count] = {colormap_cache_name, dejagmap_cache_name, blendmap_cache_name,
                                                     tlrncmap_cache_name};
// Names, sizes and the pointers below are all indexed by table id, so the three lists must keep
// the same order.
const uint32_t table_sizes[colour_table_count] = {colormap_bytes, colour_pair_table_bytes, colour_pair_table_bytes,
                                                  colour_pair_table_bytes};

// Returns the address of the global pointer, not its value, so that a caller sees the table that
// the latest colour_tables_make() left there.
uint8_t* const* table_pointer(uint32_t id) {
    static uint8_t** const pointers[colour_table_count] = {&colormap, &dejagmap, &blendmap, &tlrncmap};
    return pointers[id];
}

uint16_t date_of(const char* name) {
    uint16_t time = 0, date = 0;
    file_get_datetime(name, &time, &date);
    return date;
}

// A cache file of `bytes` bytes of `fill`, dated `date`.
void plant_cache(const char* name, uint32_t bytes, uint8_t fill, uint16_t date) {
    write_file(name, std::string(bytes, char(fill)));
    // The date is set after the write, because writing gives the file the current date. A failed
    // ASSERT only leaves this helper; the calling test carries on.
    ASSERT_TRUE(file_set_date(name, date));
}

TEST_F(ColourTablesTest, FirstStartBuildsEveryTableAndWritesDatedCaches) {
    ScratchDir dir;
    colour_tables_make();
    const std::vector<uint8_t> expected[colour_table_count] = {
        built(build_colormap, colormap_bytes), built(build_dejagmap, colour_pair_table_bytes),
        built(build_blendmap, colour_pair_table_bytes), built(build_tlrncmap, colour_pair_table_bytes)};
    for (uint32_t id = 0; id < colour_table_count; ++id) {
        EXPECT_EQ(colour_table_source[id], ColourTableSource::built) << cache_names[id];
        const std::string file = read_file(cache_names[id]);
        // The size is asserted before the comparisons, so memcmp cannot read past a file that came
        // out short.
        ASSERT_EQ(file.size(), table_sizes[id]) << cache_names[id];
        EXPECT_TRUE(!std::memcmp(file.data(), *table_pointer(id), table_sizes[id])) << cache_names[id];
        EXPECT_TRUE(!std::memcmp(expected[id].data(), *table_pointer(id), table_sizes[id])) << cache_names[id];
        EXPECT_EQ(date_of(cache_names[id]), cache_stamp) << cache_names[id];
        // The time starts at 1 so that the expected 0 must really have been fetched and is not
        // just the initial value.
        uint16_t time = 1, date = 0;
        file_get_datetime(cache_names[id], &time, &date);
        EXPECT_EQ(time, 0) << cache_names[id];
    }
}

// The cache is taken by its date alone, whatever palette made it; one day
// too old and it is rebuilt.
TEST_F(ColourTablesTest, CacheFilesAreUsedFromTheirDateOn) {
    ScratchDir dir;
    struct Case {
        uint16_t date;
        ColourTableSource expected;
    };
    const Case cases[] = {
        {cache_stamp - 1, ColourTableSource::built}, // 4 May 1997
        {cache_stamp, ColourTableSource::cache},     // 5 May 1997
        {0x2C21, ColourTableSource::cache},          // 1 Jan 2002
    };
    for (const Case& c : cases) {
        // All four files are planted anew for each case, since the case before may have replaced
        // them with built tables.
        for (uint32_t id = 0; id < colour_table_count; ++id) plant_cache(cache_names[id], table_sizes[id], 0x5A, c.date);
        colour_tables_make();
        for (uint32_t id = 0; id < colour_table_count; ++id) {
            EXPECT_EQ(colour_table_source[id], c.expected) << cache_names[id] << " dated " << c.date;
            // One byte from the middle tells a planted table from a built one: the fill value is
            // chosen so that no built table has it at that place.
            const bool planted = (*table_pointer(id))[table_sizes[id] / 2] == 0x5A;
            EXPECT_EQ(planted, c.expected == ColourTableSource::cache) << cache_names[id];
            if (c.expected == ColourTableSource::built) {
                EXPECT_EQ(date_of(cache_names[id]), cache_stamp) << "rewritten";
                EXPECT_NE(read_file(cache_names[id])[table_sizes[id] / 2], char(0x5A)) << "rewritten";
            }
        }
    }
}

// A short cache file passes the date but is not read past its end: the
// table is built and the file rewritten whole.
TEST_F(ColourTablesTest, ShortCacheFilesAreRebuilt) {
    ScratchDir dir;
    // Tries the two ends of being short: no bytes at all, and a single byte missing.
    for (const bool empty : {true, false}) {
        for (uint32_t id = 0; id < colour_table_count; ++id)
            plant_cache(cache_names[id], empty ? 0 : table_sizes[id] - 1, 0x5A, cache_stamp);
        colour_tables_make();
        for (uint32_t id = 0; id < colour_table_count; ++id) {
            EXPECT_EQ(colour_table_source[id], ColourTableSource::built) << cache_names[id] << (empty ? " empty" : " one short");
            EXPECT_EQ(read_file(cache_names[id]).size(), table_sizes[id]);
        }
        // This byte lies after the 64 rows, at the end that a short read would leave unfilled.
        EXPECT_EQ(colormap[16384], 32);
    }
}

// Quake's light table wins over the cache and is not copied into one; a
// short one is passed over.
TEST_F(ColourTablesTest, QuakeColormapIsPreferredWhenWhole) {
    ScratchDir dir;
    ASSERT_EQ(mkdir("gfx", 0755), 0);
    std::string quake(colormap_bytes, '\0');
    // Since 13 is odd, any 256 bytes in a row are all different, so a shifted or partly copied
    // table would not compare equal.
    for (uint32_t i = 0; i < colormap_bytes; ++i) quake[i] = char(i * 13);
    write_file("gfx/colormap.lmp", quake);
    plant_cache(colormap_cache_name, colormap_bytes, 0x5A, cache_stamp);
    colour_tables_make();
    EXPECT_EQ(colour_table_source[colour_table_colormap], ColourTableSource::quake);
    EXPECT_TRUE(!std::memcmp(colormap, quake.data(), colormap_bytes));
    EXPECT_EQ(read_file(colormap_cache_name), std::string(colormap_bytes, char(0x5A))) << "cache untouched";

    // The good cache is still in place from the first half, so passing over the short light table
    // must lead to the cache and not to a build.
    write_file("gfx/colormap.lmp", quake.substr(0, 16000));
    colour_tables_make();
    EXPECT_EQ(colour_table_source[colour_table_colormap], ColourTableSource::cache);
    EXPECT_EQ(colormap[100], 0x5A);
}

// A cache that cannot be written is not reported: the table built in
// memory is used. (A directory in the cache file's place stands in for a
// read-only one, which root could write all the same.)
TEST_F(ColourTablesTest, UnwritableCacheIsSkippedSilently) {
    ScratchDir dir;
    // Only this one name is blocked; the check on tlrncmap shows that one failed write does not
    // stop the others from being saved.
    ASSERT_EQ(mkdir(blendmap_cache_name, 0755), 0);
    colour_tables_make();
    EXPECT_EQ(colour_table_source[colour_table_blendmap], ColourTableSource::built_unsaved);
    EXPECT_EQ(colour_table_source[colour_table_tlrncmap], ColourTableSource::built);
    ASSERT_NE(blendmap, nullptr);
    EXPECT_EQ(blendmap[0 * 256 + 254], 8);
}

TEST_F(ColourTablesTest, FreeReleasesEveryTable) {
    ScratchDir dir;
    colour_tables_make();
    colour_tables_free();
    EXPECT_EQ(colormap, nullptr);
    EXPECT_EQ(dejagmap, nullptr);
    EXPECT_EQ(blendmap, nullptr);
    EXPECT_EQ(tlrncmap, nullptr);
    // The pointers are null by now, so this call finds nothing to release; TearDown relies on the
    // same when it frees once more.
    colour_tables_free(); // harmless twice
}

} // namespace
