// tarn-tool sub-commands for the colour tables and the interface font.
#include <cstdio>

#include "core/memory.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/font.h"
#include "gui/spelling.h"
#include "tools/tool_commands.h"

namespace {

const char* source_name(ColourTableSource source) {
    switch (source) {
    case ColourTableSource::quake: return "quake";
    case ColourTableSource::cache: return "cache";
    case ColourTableSource::built: return "built";
    case ColourTableSource::built_unsaved: return "built-unsaved";
    case ColourTableSource::none: break;
    }
    return "none";
}

// FNV-1a over the table, so that two runs can be compared from the outside.
uint32_t table_hash(const uint8_t* table, uint32_t bytes) {
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < bytes; ++i) hash = (hash ^ table[i]) * 16777619u;
    return hash;
}

/*
================
run_tables

Loads the palette and makes the four tables as the program's start does,
reading or writing the cache files in the current directory; prints one
line per table: its name, where it came from and a hash of its bytes.
================
*/
int run_tables(int argc, char**) {
    if (argc != 1) return tool_usage("tables", "");
    tool_open_environment();
    load_palette();
    colour_tables_make();
    const struct {
        const char* name;
        const uint8_t* table;
        uint32_t bytes;
    } tables[colour_table_count] = {
        {"colormap", colormap, colormap_bytes},
        {"dejagmap", dejagmap, colour_pair_table_bytes},
        {"blendmap", blendmap, colour_pair_table_bytes},
        {"tlrncmap", tlrncmap, colour_pair_table_bytes},
    };
    for (uint32_t i = 0; i < colour_table_count; ++i)
        std::printf("%s %s %08x\n", tables[i].name, source_name(colour_table_source[i]),
                    table_hash(tables[i].table, tables[i].bytes));
    colour_tables_free();
    tool_close_environment();
    return 0;
}

/*
================
run_text_width

The text as a label would show it (American spellings when TARN.INI sets
yankee), measured in the built-in font: "W H TEXT".
================
*/
int run_text_width(int argc, char** argv) {
    if (argc != 2) return tool_usage("text-width", "TEXT");
    tool_open_environment();
    fonts_init();
    char* text = copy_with_spelling(argv[1]);
    std::printf("%d %d %s\n", text_width(text), text_height(text), text);
    mem_free(text);
    fonts_free();
    tool_close_environment();
    return 0;
}

// The registry keeps a pointer to each command, so they live as long as the program.
const ToolCommand tables_command{"tables", "", run_tables};
const ToolCommand text_width_command{"text-width", "TEXT", run_text_width};
ToolCommandRegistration tables_registration{tables_command};
ToolCommandRegistration text_width_registration{text_width_command};

} // namespace
