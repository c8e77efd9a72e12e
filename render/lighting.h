// Light for the three lighting modes.
//
// "Specular lighting" looks a colormap row up per pixel in a 256 × 256
// lighting map, at the lighting-map coordinates (u, v) that the rotation
// gives each vertex (render/view_transform.h) interpolated across the
// triangle: row 0 is twice as bright, 32 unchanged, 48 half as bright.
// "Disco lighting =)" takes one unrelated byte per vertex from a fixed table.
// The map is built once at start-up and cached as "phong.lmp", an LMP
// picture (two 32-bit words 256, 256, then the 65536 entries).
#pragma once
#include <array>
#include <cstdint>

constexpr uint32_t lighting_map_side = 256;
constexpr uint32_t lighting_map_entries = lighting_map_side * lighting_map_side;
constexpr uint32_t lighting_map_header_size = 8;
constexpr uint32_t lighting_map_file_size = lighting_map_header_size + lighting_map_entries; // 65544
constexpr const char* lighting_cache_name = "phong.lmp";

// Levels the built map uses: 1 at its middle, 48 at every edge.
constexpr uint8_t lighting_darkest_level = 48;

// The 65536 entries, row v first (map[v * 256 + u]); null until
// load_lighting_map and after free_lighting_map. Every entry is a colormap
// row below 64.
extern uint8_t* lighting_map;

// A fixed, structureless byte per (u, v): disco_table[v * 256 + u].
extern const std::array<uint8_t, lighting_map_entries> disco_table;

// Fills 65536 entries.
void build_lighting_map(uint8_t* map);

// phong.lmp when dated 5 May 1997 or later and whole, else a built map,
// which is written to phong.lmp (a file that cannot be written is not
// reported). Entries beyond the colormap's last row are limited to it.
void load_lighting_map();
// The same from the cache file at `cache` (any path); a built map is
// written there only with save_built.
void load_lighting_map_from(const char* cache, bool save_built);
void free_lighting_map();
