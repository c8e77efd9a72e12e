// Colour lookup tables: shading, mixing, anti-aliasing and colour distance
// on a 256-colour palette are done by table lookups instead of arithmetic.
// All four tables are made from `palette` (devices/video.h) by one
// nearest-colour search, once at start-up, and cached in the current
// directory because making them is slow.
#pragma once
#include <cstdint>

// Table geometry. Entries are stored row after row, the row index first:
// table[row * columns + column].
constexpr uint32_t colormap_levels = 64;            // rows: 0 brightest, 32 unchanged, 63 darkest
constexpr uint32_t colormap_bytes = 64 * 256 + 1;   // the last byte is the fullbright count
constexpr uint32_t colour_pair_table_bytes = 256 * 256;
constexpr uint8_t colormap_unchanged_level = 32;
constexpr uint32_t first_fullbright_colour = 224;   // 224..255 are never shaded
constexpr uint8_t fullbright_count = 32;

// The heap blocks (core/memory.h), null until colour_tables_make and again
// after colour_tables_free.
//   colormap [64][256] + 1  colour q at brightness (64 - k) / 32 in row k
//   dejagmap [256][256]     row = text colour group (high nibble) and
//                           coverage level (low nibble), column = background
//   blendmap [256][256]     the even mix of colours i and j
//   tlrncmap [256][256]     a distance between i and j, 1 to 154 (not an index)
extern uint8_t* colormap;
extern uint8_t* dejagmap;
extern uint8_t* blendmap;
extern uint8_t* tlrncmap;

// Base colour of each dejagmap group: the text colours 0 to 15.
extern const uint8_t dejag_base_colours[16];

// Cache files: valid when their file date is this (5 May 1997) or later;
// every cache file written gets this date and the time 00:00:00.
constexpr uint16_t cache_stamp = 0x22A5;
constexpr const char* colormap_cache_name = "colormap.lmp";
constexpr const char* dejagmap_cache_name = "dejagmap.lmp";
constexpr const char* blendmap_cache_name = "blendmap.lmp";
constexpr const char* tlrncmap_cache_name = "tlrncmap.lmp";
// The whole file `name` in a new heap block when it is dated cache_stamp or
// later and holds at least `bytes` bytes; else null (a shorter file is never
// read past its end). The lighting map's cache uses it too.
uint8_t* load_dated_cache(const char* name, uint32_t bytes);
// Quake's own light table, preferred to a built colormap.
constexpr const char* quake_colormap_name = "gfx/colormap.lmp";

// The nearest palette index 0 to 254 (255 is never chosen) by unweighted
// squared distance over 6-bit components; r, g, b may exceed 63. An exact
// match gives the lowest index holding that colour; among equally near
// inexact candidates the highest index wins.
uint8_t nearest_colour(int32_t r, int32_t g, int32_t b);
// The same for a packed 6-bit triple: red in bits 0-7, green 8-15, blue 16-23.
uint8_t nearest_colour_rgb(uint32_t packed);
// Packs a 6-bit triple for nearest_colour_rgb.
constexpr uint32_t pack_rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Makes the four tables from the current palette: Quake's colormap when the
// file layer finds it, else each table from its cache file when that is
// dated cache_stamp or later and whole, else built and written to the cache
// (a cache that cannot be written is silently skipped).
void colour_tables_make();
// Frees the four blocks; harmless when they were never made.
void colour_tables_free();

// The names the main sequence uses.
inline void load_colour_tables() { colour_tables_make(); }
inline void free_colour_tables() { colour_tables_free(); }

// Where colour_tables_make found each table, in the order it makes them
// (for the companion tool and the tests).
enum ColourTableId : uint8_t {
    colour_table_colormap,
    colour_table_dejagmap,
    colour_table_blendmap,
    colour_table_tlrncmap,
    colour_table_count
};
enum class ColourTableSource : uint8_t {
    none,          // not made
    quake,         // the game's gfx/colormap.lmp
    cache,         // read from its cache file
    built,         // built, and the cache file written
    built_unsaved  // built; the cache file could not be written
};
extern ColourTableSource colour_table_source[colour_table_count];

// The builders, exposed for the benchmark and the tests. Each fills a block
// of the table's size from `palette`, without touching any file.
void build_colormap(uint8_t* table);  // colormap_bytes
void build_dejagmap(uint8_t* table);  // colour_pair_table_bytes
void build_blendmap(uint8_t* table);  // colour_pair_table_bytes
void build_tlrncmap(uint8_t* table);  // colour_pair_table_bytes
