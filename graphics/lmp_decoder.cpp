// LMP files: Quake's raw pictures (a size, then palette indices), and the
// table files of the game and of the program shown as pictures, chosen by
// the file's name.
#include <cstring>
#include <strings.h>

#include "core/memory.h"
#include "files/file_access.h"
#include "graphics/colour_tables.h"
#include "graphics/decoder_support.h"
#include "graphics/image_decoders.h"

namespace {

enum class LmpKind : uint8_t { picture, table_256, lighting, colour_map, console_font, palette };

struct LmpName {
    const char* name;
    LmpKind kind;
    int32_t width, height;
    uint32_t start; // bytes before the shown ones
};

const LmpName lmp_names[] = {
    {"dejagmap.lmp", LmpKind::table_256, 256, 256, 0},
    {"blendmap.lmp", LmpKind::table_256, 256, 256, 0},
    {"tlrncmap.lmp", LmpKind::table_256, 256, 256, 0},
    {"phong.lmp", LmpKind::lighting, 256, 256, 8},
    {"colormap.lmp", LmpKind::colour_map, 256, 64, 0},
    {"conchars.lmp", LmpKind::console_font, 128, 128, 0},
    {"palette.lmp", LmpKind::palette, 0, 0, 0},
};

// The grey of palette entry 7 at each light level shows the lighting table.
constexpr uint32_t lighting_colour = 7;

const LmpName* table_named(const char* path) {
    const char* part = path ? path_file_part(path) : "";
    for (const LmpName& entry : lmp_names)
        if (!strcasecmp(part, entry.name)) return &entry;
    return nullptr;
}

Image* copy_picture(const uint8_t* pixels, int32_t width, int32_t height) {
    Image* image = image_alloc(width, height);
    std::memcpy(image->pixels, pixels, size_t(width) * size_t(height));
    return image;
}

} // namespace

Image* decode_lmp_data(const char* name, const uint8_t* data, uint32_t size) {
    decode_begin();
    const LmpName* table = table_named(name);
    if (!table) {
        if (size < 8) return decode_fail("The LMP file is cut short");
        const int32_t width = read_s32le(data), height = read_s32le(data + 4);
        if (!decode_size_allowed(width, height, "The LMP file gives no picture size")) return nullptr;
        if (uint64_t(width) * uint64_t(height) > size - 8) return decode_fail("The LMP file is cut short");
        return copy_picture(data + 8, width, height);
    }
    if (table->kind == LmpKind::palette) return decode_fail("palette.lmp holds Quake's colours, not a picture");
    const uint32_t shown = uint32_t(table->width * table->height);
    if (uint64_t(table->start) + shown > size) return decode_fail("The table file %s is cut short", table->name);
    if (table->kind != LmpKind::lighting) return copy_picture(data + table->start, table->width, table->height);

    if (!colormap) return decode_fail("The colour tables are not made yet");
    Image* image = image_alloc(table->width, table->height);
    const uint8_t* levels = data + table->start;
    // A light level past the colour map's 64 rows shows as its darkest.
    for (uint32_t i = 0; i < shown; ++i) {
        const uint32_t level = levels[i] < colormap_levels ? levels[i] : colormap_levels - 1;
        image->pixels[i] = colormap[level * 256 + lighting_colour];
    }
    return image;
}

Image* decode_lmp(const char* name) {
    decode_begin();
    uint8_t* data;
    uint32_t size;
    if (!decode_load_file(name, &data, &size)) return nullptr;
    Image* image = decode_lmp_data(name, data, size);
    mem_free(data);
    return image;
}
