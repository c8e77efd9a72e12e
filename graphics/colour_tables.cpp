#include "graphics/colour_tables.h"

#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "files/user_places.h"

uint8_t* colormap = nullptr;
uint8_t* dejagmap = nullptr;
uint8_t* blendmap = nullptr;
uint8_t* tlrncmap = nullptr;

ColourTableSource colour_table_source[colour_table_count] = {};

// The brightest entries of Quake's ramps 0 to 13 (ramps 8 to 13 run from
// bright to dark, so their first entry), then light grey and black.
const uint8_t dejag_base_colours[16] = {15, 31, 47, 63, 79, 95, 111, 127, 128, 144, 160, 176, 192, 208, 12, 0};

namespace {

constexpr uint32_t candidate_count = 255; // index 255 is transparent, never a match

// Components this far from the palette's range keep every squared distance
// within 32 bits; anything beyond takes the 64-bit path.
constexpr int32_t fast_component_limit = 4096;

/*
================
pick_nearest

Given every candidate's squared distance, the index the sequential search
would settle on: it keeps the last of the equally near (d <= best) but stops
at the first exact match. Splitting it into a minimum and a scan lets the
distance loop run without a branch per candidate.
================
*/
template <typename Distance>
uint8_t pick_nearest(const Distance* distance) {
    Distance best = distance[0];
    for (uint32_t i = 1; i < candidate_count; ++i) best = distance[i] < best ? distance[i] : best;
    if (best == 0) {
        for (uint32_t i = 0; i < candidate_count; ++i)
            if (distance[i] == 0) return uint8_t(i);
    }
    for (uint32_t i = candidate_count; i-- > 0;)
        if (distance[i] == best) return uint8_t(i);
    return 0;
}

uint8_t nearest_colour_wide(int64_t r, int64_t g, int64_t b) {
    uint64_t distance[candidate_count];
    for (uint32_t i = 0; i < candidate_count; ++i) {
        const int64_t dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
        distance[i] = uint64_t(dr * dr) + uint64_t(dg * dg) + uint64_t(db * db);
    }
    return pick_nearest(distance);
}

bool fits_fast_path(int32_t c) { return c > -fast_component_limit && c < fast_component_limit; }

/*
================
ColourSearch

The palette split into component arrays, plus a memo of every search made
in the 6-bit cube: the table builders ask for the same colour many times
over (each blendmap pair twice, dejagmap's backgrounds under light
coverage), so most of their 200,000 searches become one load. 255 marks a
cube cell not yet searched, since no search can give it.
================
*/
constexpr uint8_t not_searched = 255;

struct ColourSearch {
    int32_t red[candidate_count];
    int32_t green[candidate_count];
    int32_t blue[candidate_count];
    uint8_t* memo; // 64 × 64 × 64, indexed r << 12 | g << 6 | b
};

void colour_search_begin(ColourSearch* search) {
    for (uint32_t i = 0; i < candidate_count; ++i) {
        search->red[i] = palette[i * 3];
        search->green[i] = palette[i * 3 + 1];
        search->blue[i] = palette[i * 3 + 2];
    }
    search->memo = static_cast<uint8_t*>(mem_alloc(64 * 64 * 64));
    std::memset(search->memo, not_searched, 64 * 64 * 64);
}

void colour_search_end(ColourSearch* search) {
    mem_free(search->memo);
    search->memo = nullptr;
}

uint8_t colour_search_full(const ColourSearch* search, int32_t r, int32_t g, int32_t b) {
    int32_t distance[candidate_count];
    for (uint32_t i = 0; i < candidate_count; ++i) {
        const int32_t dr = r - search->red[i], dg = g - search->green[i], db = b - search->blue[i];
        distance[i] = dr * dr + dg * dg + db * db;
    }
    return pick_nearest(distance);
}

// r, g, b are never negative here; components of 64 and more (the bright
// light levels) are not memoised.
uint8_t colour_search(ColourSearch* search, uint32_t r, uint32_t g, uint32_t b) {
    if ((r | g | b) >= 64) return colour_search_full(search, int32_t(r), int32_t(g), int32_t(b));
    uint8_t* cell = &search->memo[r << 12 | g << 6 | b];
    if (*cell == not_searched) *cell = colour_search_full(search, int32_t(r), int32_t(g), int32_t(b));
    return *cell;
}

// (v × e × 2048 + 32768) >> 16: v × e / 32, rounded half up.
uint32_t scale_component(uint32_t v, uint32_t e) { return (v * e * 2048 + 32768) >> 16; }

/*
================
Cache files

A cache is taken only when its file date passes and the file holds at least
the whole table; a shorter file (damaged, or not ours) is rebuilt rather
than read past its end. Writing is best effort: a directory that cannot be
written just means the table is built again next time.
================
*/
uint8_t* load_whole_table(const char* name, uint32_t bytes) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!vf_load_whole(name, &data, &size)) return nullptr;
    if (size < bytes) {
        mem_free(data);
        return nullptr;
    }
    return data;
}

bool save_cache(const char* name, const uint8_t* table, uint32_t bytes) {
    if (!file_save_whole(name, table, bytes)) return false;
    return file_set_date(name, cache_stamp);
}

struct TableSlot {
    uint8_t** table;
    const char* cache_name;
    uint32_t bytes;
    void (*build)(uint8_t* table);
};

void make_table(ColourTableId id, const TableSlot& slot) {
    if (id == colour_table_colormap) {
        if (uint8_t* quake = load_whole_table(quake_colormap_name, slot.bytes)) {
            *slot.table = quake;
            colour_table_source[id] = ColourTableSource::quake;
            return;
        }
    }
    // The cache's place is the run's (files/user_places.h): the current
    // directory, or the cache folder made when the first table is saved.
    char cache[vf_path_max + 1];
    cache_file_path(slot.cache_name, cache, sizeof cache);
    if (uint8_t* cached = load_dated_cache(cache, slot.bytes)) {
        *slot.table = cached;
        colour_table_source[id] = ColourTableSource::cache;
        return;
    }
    uint8_t* built = static_cast<uint8_t*>(mem_alloc(slot.bytes));
    slot.build(built);
    *slot.table = built;
    const bool saved = cache_folder_make() && save_cache(cache, built, slot.bytes);
    colour_table_source[id] = saved ? ColourTableSource::built : ColourTableSource::built_unsaved;
}

} // namespace

uint8_t* load_dated_cache(const char* name, uint32_t bytes) {
    uint16_t time = 0;
    uint16_t date = 0xFFFF; // what a file that cannot be opened counts as
    file_get_datetime(name, &time, &date);
    if (date < cache_stamp) return nullptr;
    return load_whole_table(name, bytes);
}

/*
================
nearest_colour

The exact result of the plain search over indices 0 to 254: lowest index of
an exact match, otherwise the highest of the equally near.
================
*/
uint8_t nearest_colour(int32_t r, int32_t g, int32_t b) {
    if (!fits_fast_path(r) || !fits_fast_path(g) || !fits_fast_path(b)) return nearest_colour_wide(r, g, b);
    int32_t distance[candidate_count];
    for (uint32_t i = 0; i < candidate_count; ++i) {
        const int32_t dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
        distance[i] = dr * dr + dg * dg + db * db;
    }
    return pick_nearest(distance);
}

uint8_t nearest_colour_rgb(uint32_t packed) {
    return nearest_colour(int32_t(packed & 0xFF), int32_t((packed >> 8) & 0xFF), int32_t((packed >> 16) & 0xFF));
}

/*
================
build_colormap

Row k shades by (64 - k) / 32: row 32 is the colour itself, row 0 twice as
bright. The fullbright colours 224 to 255 keep their index in every row.
================
*/
void build_colormap(uint8_t* table) {
    ColourSearch search;
    colour_search_begin(&search);
    for (uint32_t k = 0; k < colormap_levels; ++k) {
        const uint32_t e = 64 - k;
        uint8_t* row = table + k * 256;
        for (uint32_t q = 0; q < first_fullbright_colour; ++q) {
            const uint8_t* c = &palette[q * 3];
            row[q] = colour_search(&search, scale_component(c[0], e), scale_component(c[1], e), scale_component(c[2], e));
        }
        for (uint32_t q = first_fullbright_colour; q < 256; ++q) row[q] = uint8_t(q);
    }
    table[colormap_bytes - 1] = fullbright_count;
    colour_search_end(&search);
}

/*
================
build_dejagmap

Row r = group g (high nibble) at coverage level l (low nibble). The upper
eight groups count their coverage down (a = 15 - l), which the text colour
code's low-nibble flip undoes, so a glyph byte means the same coverage in
every colour.
================
*/
void build_dejagmap(uint8_t* table) {
    ColourSearch search;
    colour_search_begin(&search);
    for (uint32_t r = 0; r < 256; ++r) {
        const uint32_t level = r & 15;
        const uint32_t a = r < 128 ? level : 15 - level;
        const uint32_t wb = (15 - a) * 65536 / 15; // background weight, 16.16
        const uint32_t wg = a * 65536 / 15;        // group colour weight, 16.16
        const uint8_t* group = &palette[dejag_base_colours[r >> 4] * 3];
        const uint32_t gr = group[0] * wg, gg = group[1] * wg, gb = group[2] * wg;
        uint8_t* row = table + r * 256;
        for (uint32_t b = 0; b < 256; ++b) {
            const uint8_t* c = &palette[b * 3];
            row[b] = colour_search(&search, (c[0] * wb + gr + 32768) >> 16, (c[1] * wb + gg + 32768) >> 16,
                                   (c[2] * wb + gb + 32768) >> 16);
        }
    }
    colour_search_end(&search);
}

/*
================
build_blendmap

The even mix, rounded down per component. Symmetric, so each pair is
searched once and mirrored.
================
*/
void build_blendmap(uint8_t* table) {
    ColourSearch search;
    colour_search_begin(&search);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* ci = &palette[i * 3];
        for (uint32_t j = i; j < 256; ++j) {
            const uint8_t* cj = &palette[j * 3];
            const uint8_t mix = colour_search(&search, uint32_t(ci[0] + cj[0]) / 2, uint32_t(ci[1] + cj[1]) / 2,
                                              uint32_t(ci[2] + cj[2]) / 2);
            table[i * 256 + j] = mix;
            table[j * 256 + i] = mix;
        }
    }
    colour_search_end(&search);
}

/*
================
build_tlrncmap

isqrt of twice the squared distance. The Newton root gives 1 for 0 and may
give k for k² - 1; both are kept, since the flood fill's tolerance was set
against exactly these values.
================
*/
void build_tlrncmap(uint8_t* table) {
    // Twice a squared distance of 6-bit colours stays below 2 × 3 × 63² + 1.
    constexpr uint32_t root_count = 2 * 3 * 63 * 63 + 1;
    uint8_t* root = static_cast<uint8_t*>(mem_alloc(root_count));
    for (uint32_t n = 0; n < root_count; ++n) root[n] = uint8_t(isqrt(n));
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* ci = &palette[i * 3];
        for (uint32_t j = 0; j < 256; ++j) {
            const uint8_t* cj = &palette[j * 3];
            // Palette bytes are 6-bit, but nothing stops a damaged palette
            // file from holding more; keep the lookup in range all the same.
            const int32_t dr = ci[0] - cj[0], dg = ci[1] - cj[1], db = ci[2] - cj[2];
            const uint32_t n = uint32_t(2 * (dr * dr + dg * dg + db * db));
            table[i * 256 + j] = n < root_count ? root[n] : uint8_t(isqrt(n));
        }
    }
    mem_free(root);
}

/*
================
colour_tables_make

In the fixed order colormap, dejagmap, blendmap, tlrncmap: Quake's light
table for colormap when the game has a whole one, else a dated cache file,
else built from the palette and cached.
================
*/
void colour_tables_make() {
    colour_tables_free();
    const TableSlot slots[colour_table_count] = {
        {&colormap, colormap_cache_name, colormap_bytes, build_colormap},
        {&dejagmap, dejagmap_cache_name, colour_pair_table_bytes, build_dejagmap},
        {&blendmap, blendmap_cache_name, colour_pair_table_bytes, build_blendmap},
        {&tlrncmap, tlrncmap_cache_name, colour_pair_table_bytes, build_tlrncmap},
    };
    for (uint32_t id = 0; id < colour_table_count; ++id) make_table(ColourTableId(id), slots[id]);
}

void colour_tables_free() {
    uint8_t** tables[] = {&colormap, &dejagmap, &blendmap, &tlrncmap};
    for (uint8_t** table : tables) {
        mem_free(*table);
        *table = nullptr;
    }
    for (ColourTableSource& source : colour_table_source) source = ColourTableSource::none;
}
