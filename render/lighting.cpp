// The lighting map, its cache file, and the disco table.
#include "render/lighting.h"

#include <cstring>

#include "base/sine_table.h"
#include "core/memory.h"
#include "files/file_access.h"
#include "files/user_places.h"
#include "graphics/colour_tables.h"

uint8_t* lighting_map = nullptr;

namespace {

// The block lighting_map lies in: a loaded file or a built picture.
uint8_t* lighting_block = nullptr;

// A 32-bit xorshift run from a fixed seed: the same bytes every run, with
// no pattern a viewer could see in the model's light.
constexpr std::array<uint8_t, lighting_map_entries> make_disco_table() {
    std::array<uint8_t, lighting_map_entries> table{};
    uint32_t state = 0x2F6B3A1Du;
    for (uint32_t i = 0; i < lighting_map_entries; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        table[i] = uint8_t(state >> 24);
    }
    return table;
}

void put_word(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

} // namespace

constinit const std::array<uint8_t, lighting_map_entries> disco_table = make_disco_table();

// ---------------------------------------------------------------------------
// build_lighting_map: D is a broad falloff towards the map's edges and Q, the
// sine raised to the 64th power, a narrow highlight in its middle. One
// quadrant is computed and mirrored both ways. Unsigned 32-bit throughout,
// as the rounding of every step shows in the levels.
void build_lighting_map(uint8_t* map) {
    uint32_t sine[128], peak[128];
    for (uint32_t i = 0; i < 128; ++i) {
        sine[i] = uint32_t(sine_table[2 * i]);
        uint32_t p = sine[i];
        for (int k = 0; k < 6; ++k) p = (p * p + 32768u) >> 16;
        peak[i] = p;
    }
    for (uint32_t r = 0; r < 128; ++r) {
        uint8_t* row = map + r * lighting_map_side;
        for (uint32_t k = 0; k < 128; ++k) {
            const uint32_t d = (sine[r] * sine[k] + 65536u) >> 17;
            const uint32_t q = (peak[r] * peak[k] + 65536u) >> 17;
            int32_t level = int32_t(lighting_darkest_level) - int32_t(((d + q) * 48u) >> 16);
            if (level < 0) level = 0;
            if (level > lighting_darkest_level) level = lighting_darkest_level;
            row[k] = uint8_t(level);
            row[255 - k] = uint8_t(level);
        }
    }
    for (uint32_t r = 0; r < 128; ++r)
        std::memcpy(map + (255 - r) * lighting_map_side, map + r * lighting_map_side, lighting_map_side);
}

// ---------------------------------------------------------------------------
// load_lighting_map. A file too short to hold the whole map is rebuilt
// rather than read past its end, and levels past the colormap's 64 rows are
// cut to the last row so that no lookup leaves the colormap.
void load_lighting_map() {
    // The cache's place is the run's (files/user_places.h).
    char cache[vf_path_max + 1];
    cache_file_path(lighting_cache_name, cache, sizeof cache);
    load_lighting_map_from(cache, true);
}

void load_lighting_map_from(const char* cache, bool save_built) {
    free_lighting_map();
    if (uint8_t* data = load_dated_cache(cache, lighting_map_file_size)) {
        lighting_block = data;
        lighting_map = data + lighting_map_header_size;
        for (uint32_t i = 0; i < lighting_map_entries; ++i)
            if (lighting_map[i] >= colormap_levels) lighting_map[i] = uint8_t(colormap_levels - 1);
        return;
    }
    lighting_block = static_cast<uint8_t*>(mem_alloc(lighting_map_file_size));
    put_word(lighting_block, lighting_map_side);
    put_word(lighting_block + 4, lighting_map_side);
    lighting_map = lighting_block + lighting_map_header_size;
    build_lighting_map(lighting_map);
    if (save_built && cache_folder_make()) file_save_whole(cache, lighting_block, lighting_map_file_size);
}

void free_lighting_map() {
    mem_free(lighting_block);
    lighting_block = nullptr;
    lighting_map = nullptr;
}
