#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "graphics/colour_tables.h"
#include "render/lighting.h"
#include "render/lighting_modes.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "support/test_support.h"

namespace {

std::vector<uint8_t> built_map() {
    std::vector<uint8_t> map(lighting_map_entries);
    build_lighting_map(map.data());
    return map;
}

// Rows lie one after another, 256 entries each: row 127, column 8 is entry 32520. Nothing is
// range-checked, so both arguments must stay within 0 to 255.
uint8_t at(const std::vector<uint8_t>& map, int row, int column) { return map[size_t(row) * 256 + size_t(column)]; }

TEST(LightingMapTest, CornersMiddleAndEdges) {
    const std::vector<uint8_t> map = built_map();
    // With an even side the centre falls between cells 127 and 128, so both must hold the lowest
    // level.
    EXPECT_EQ(at(map, 127, 127), 1);
    EXPECT_EQ(at(map, 128, 128), 1);
    EXPECT_EQ(at(map, 0, 0), 48);
    EXPECT_EQ(at(map, 0, 127), 48);
    EXPECT_EQ(at(map, 127, 0), 48);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(at(map, 0, i), 48) << i;
        EXPECT_EQ(at(map, 255, i), 48) << i;
        EXPECT_EQ(at(map, i, 0), 48) << i;
        EXPECT_EQ(at(map, i, 255), 48) << i;
    }
}

TEST(LightingMapTest, FalloffAlongTheMiddleRow) {
    const std::vector<uint8_t> map = built_map();
    const uint8_t expected[16] = {48, 46, 44, 42, 39, 37, 35, 33, 32, 30, 29, 27, 26, 24, 18, 7};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(at(map, 127, 8 * k), expected[k]) << "column " << 8 * k;
}

TEST(LightingMapTest, MirroredBothWays) {
    const std::vector<uint8_t> map = built_map();
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 128; ++k) {
            ASSERT_EQ(at(map, r, k), at(map, r, 255 - k));
            ASSERT_EQ(at(map, r, k), at(map, 255 - r, k));
        }
}

// A normal pointing straight at the main pane's eye has u = 96, v = 160.
TEST(LightingMapTest, AVertexFacingTheEyeIsSlightlyBrighterThanUnchanged) {
    const std::vector<uint8_t> map = built_map();
    EXPECT_EQ(at(map, 160, 96), 28);
}

TEST(DiscoTableTest, FixedBytesWithoutStructure) {
    int histogram[256] = {};
    for (uint8_t b : disco_table) ++histogram[b];
    for (int value = 0; value < 256; ++value) {
        // In random bytes a count strays from 256 by about 16 (its square root), so these wide
        // limits catch only a gross bias.
        EXPECT_GT(histogram[value], 128) << value;  // 256 expected for each
        EXPECT_LT(histogram[value], 400) << value;
    }
    int same_as_row_above = 0, same_as_left = 0;
    // Starting at 256 keeps i - 256 inside the table. Chance alone makes about 255 of the 65280
    // comparisons equal.
    for (uint32_t i = 256; i < lighting_map_entries; ++i) {
        same_as_row_above += disco_table[i] == disco_table[i - 256];
        same_as_left += disco_table[i] == disco_table[i - 1];
    }
    EXPECT_LT(same_as_row_above, 600);
    EXPECT_LT(same_as_left, 600);
}

// ---------------------------------------------------------------------------
// The phong.lmp cache, in a scratch directory of its own.
class LightingCacheTest : public ::testing::Test {
protected:
    void TearDown() override { free_lighting_map(); }

    // A phong.lmp of `size` bytes, each entry `fill`, dated `date`.
    void write_cache(size_t size, uint8_t fill, uint16_t date) {
        std::string bytes(size, char(fill));
        const uint8_t header[8] = {0, 1, 0, 0, 0, 1, 0, 0};
        for (size_t i = 0; i < 8 && i < size; ++i) bytes[i] = char(header[i]);
        write_file(dir.file(lighting_cache_name), bytes);
        // The date is set after the write, which would otherwise stamp the file with the present
        // time.
        ASSERT_TRUE(file_set_date(lighting_cache_name, date));
    }

    bool map_is_built() const {
        const std::vector<uint8_t> expected = built_map();
        return lighting_map && std::equal(expected.begin(), expected.end(), lighting_map);
    }

    ScratchDir dir;
};

TEST_F(LightingCacheTest, WithoutACacheTheMapIsBuiltAndWritten) {
    load_lighting_map();
    ASSERT_TRUE(map_is_built());
    const std::string file = read_file(dir.file(lighting_cache_name));
    ASSERT_EQ(file.size(), lighting_map_file_size);
    EXPECT_EQ(file.substr(0, 8), std::string("\0\1\0\0\0\1\0\0", 8));
    EXPECT_EQ(0, std::memcmp(file.data() + 8, lighting_map, lighting_map_entries));
}

TEST_F(LightingCacheTest, ACacheFromTheFifthOfMay1997OnIsUsedAsRead) {
    // The year since 1980 fills the top seven bits, then come four bits of month and five of day:
    // 0x22A5 gives 17, 5 and 5.
    for (uint16_t date : {uint16_t(0x22A5), uint16_t(0x3000)}) {
        write_cache(lighting_map_file_size, 17, date);
        load_lighting_map();
        ASSERT_NE(lighting_map, nullptr);
        // A built map has 48 along its edges, so 17 everywhere proves that the file was read.
        for (uint32_t i = 0; i < lighting_map_entries; ++i) ASSERT_EQ(lighting_map[i], 17) << i;
        free_lighting_map();
    }
}

TEST_F(LightingCacheTest, AnOlderOrShortCacheIsRebuiltAndRewritten) {
    const struct {
        size_t size;
        uint16_t date;
    } cases[] = {
        {lighting_map_file_size, 0x22A4},      // 4 May 1997
        {lighting_map_file_size - 1, 0x22A5},  // one byte short
        {8, 0x3000},
    };
    // The first case fails by its date alone, the second by its size alone.
    for (const auto& c : cases) {
        write_cache(c.size, 17, c.date);
        load_lighting_map();
        EXPECT_TRUE(map_is_built()) << c.size << " " << c.date;
        EXPECT_EQ(read_file(dir.file(lighting_cache_name)).size(), lighting_map_file_size);
        free_lighting_map();
    }
}

TEST_F(LightingCacheTest, LevelsBeyondTheColormapAreCutToItsLastRow) {
    write_cache(lighting_map_file_size, 200, 0x22A5);
    load_lighting_map();
    ASSERT_NE(lighting_map, nullptr);
    EXPECT_EQ(lighting_map[0], colormap_levels - 1);
    EXPECT_EQ(lighting_map[lighting_map_entries - 1], colormap_levels - 1);
}

TEST_F(LightingCacheTest, ACacheThatCannotBeWrittenLeavesTheBuiltMapInUse) {
    // A directory under the cache's name makes opening it for writing fail, even for a user whom
    // file permissions would not stop.
    ASSERT_EQ(0, mkdir(dir.file(lighting_cache_name).c_str(), 0755));
    load_lighting_map();
    EXPECT_TRUE(map_is_built());
}

// The table of lighting modes: one entry per pane value, the filler the
// renderer takes for it, and "No lighting" for any other value.
TEST(LightingModes, EachModeHasItsFillersAndOtherValuesDrawUnlit) {
    const struct {
        uint8_t id;
        TriangleFiller opaque, translucent;
        const char* tooltip;
    } cases[] = {
        {lighting_none, fill_plain, fill_plain_translucent, "No lighting"},
        {lighting_disco, fill_disco, fill_disco, "Disco lighting =)"},
        {lighting_specular, fill_specular, fill_specular_translucent, "Specular lighting"},
        {7, fill_plain, fill_plain_translucent, "No lighting"},
    };
    for (const auto& c : cases) {
        const LightingMode& mode = lighting_mode_of(c.id);
        EXPECT_STREQ(mode.tooltip, c.tooltip) << int(c.id);
        EXPECT_EQ(filler_for(c.id, 0), c.opaque) << int(c.id);
        EXPECT_EQ(filler_for(c.id, 1), c.translucent) << int(c.id);
    }
    for (int32_t k = 0; k < lighting_mode_count; ++k) EXPECT_EQ(&lighting_mode_of(lighting_modes[k].id), &lighting_modes[k]);
}

} // namespace
