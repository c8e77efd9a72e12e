// Makes the desktop icons from the built-in logo (gui/pictures/logo.txt) in
// the built-in palette: one PNG per size, transparent around the picture.
// The build runs it (see CMakeLists.txt); by hand:
//
//   tarn-make-icons OUTDIR 16 32 48 128 256
//
// writes OUTDIR/NxN/apps/tarn.png for each size. The whole logo is 54 × 16;
// it is drawn at a whole multiple of its size, at least twice, centred on
// the square. A square too small for that shows the logo's first letter
// alone, as large as fits, so that small icons stay legible.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/video.h"
#include "gui/pictures.h"
#include "gui/pictures_data.h"

namespace {

// The "T" of the logo with its outline and the shadow below it: columns 2
// to 13 (the next column already touches the "A").
constexpr int letter_left = 2, letter_width = 12;

struct Crop {
    const PictureSource* source;
    int left, width;
};

uint8_t to_8_bits(uint8_t six) { return uint8_t(six << 2 | six >> 4); }

bool make_folders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) continue;
        if (mkdir(part.c_str(), 0755) != 0) return false;
    }
    return true;
}

bool write_icon(const Crop& crop, int side, const std::string& file) {
    const int height = crop.source->height;
    int scale = side / crop.width < side / height ? side / crop.width : side / height;
    if (scale < 1) scale = 1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
    const int x0 = (side - crop.width * scale) / 2, y0 = (side - height * scale) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < crop.width; ++x) {
            const uint8_t index = crop.source->pixels[y * crop.source->width + crop.left + x];
            if (index == 255) continue;
            const uint8_t* rgb = palette + index * 3;
            SDL_Rect cell = {x0 + x * scale, y0 + y * scale, scale, scale};
            SDL_FillRect(surface, &cell,
                         SDL_MapRGBA(surface->format, to_8_bits(rgb[0]), to_8_bits(rgb[1]),
                                     to_8_bits(rgb[2]), 255));
        }
    const bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarn-make-icons OUTDIR SIZE...\n");
        return 2;
    }
    const PictureSource* logo = nullptr;
    for (int i = 0; i < picture_count; ++i)
        if (!std::strcmp(picture_table[i].name, "logo")) logo = &picture_sources[i];
    if (!logo) {
        std::fprintf(stderr, "tarn-make-icons: the built-in pictures have no logo\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 16 || side > 1024) {
            std::fprintf(stderr, "tarn-make-icons: %s is no icon size\n", argv[i]);
            return 2;
        }
        const Crop whole = {logo, 0, logo->width};
        const Crop letter = {logo, letter_left, letter_width};
        const bool fits_twice = side >= 2 * logo->width;
        const std::string size = std::to_string(side);
        std::string folder = argv[1];
        folder.append("/").append(size).append("x").append(size).append("/apps");
        if (!make_folders(folder) || !write_icon(fits_twice ? whole : letter, side, folder + "/tarn.png")) {
            std::fprintf(stderr, "tarn-make-icons: cannot write %s/tarn.png\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
