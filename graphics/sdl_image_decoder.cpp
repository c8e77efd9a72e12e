// PNG and TGA pictures, the skins of newer Quake mods, read by SDL2_image
// and matched to the palette as 24-bit pictures are. The sizes in the
// file's header are checked first, so the library is never asked to make
// a picture the program would refuse.
#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "graphics/decoder_support.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t tga_header_size = 18;
// Pixels with less alpha than this are transparent.
constexpr uint8_t half_alpha = 128;

using SdlLoader = SDL_Surface* (*)(SDL_RWops* source);

// True when run-length packets from `at` cover `pixels` pixels of `depth`
// bytes within the data: a packet byte h stands for (h & 7Fh) + 1 pixels,
// given once (h ≥ 80h) or one by one.
bool tga_runs_fit(const uint8_t* data, uint32_t size, uint64_t at, uint64_t pixels, uint32_t depth) {
    while (pixels > 0) {
        if (at >= size) return false;
        const uint8_t h = data[at++];
        const uint64_t count = (h & 0x7Fu) + 1u;
        at += (h & 0x80u) ? depth : count * depth;
        pixels = count < pixels ? pixels - count : 0;
    }
    return at <= size;
}

/*
================
surface_to_image

Every kind of surface the library makes (palette, grey, true colour, with
or without alpha or a colour key) is first converted to 8-bit red, green,
blue and alpha; each pixel then becomes 255 when its alpha is below half,
else the palette index of its colour.
================
*/
Image* surface_to_image(SDL_Surface* surface, const char* kind) {
    if (!surface) return decode_fail("The %s file cannot be read (%s)", kind, IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return decode_fail("The %s file cannot be read (%s)", kind, SDL_GetError());
    if (!decode_size_allowed(rgba->w, rgba->h, "The picture has no size")) {
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    Image* image = image_alloc(rgba->w, rgba->h);
    PaletteMapper mapper;
    palette_mapper_begin(&mapper);
    SDL_LockSurface(rgba);
    for (int32_t y = 0; y < rgba->h; ++y) {
        const auto* in = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch);
        uint8_t* out = image->pixels + size_t(y) * size_t(rgba->w);
        for (int32_t x = 0; x < rgba->w; ++x, in += 4)
            out[x] = in[3] < half_alpha ? transparent_index : palette_mapper_index(&mapper, in[0], in[1], in[2]);
    }
    SDL_UnlockSurface(rgba);
    palette_mapper_end(&mapper);
    SDL_FreeSurface(rgba);
    return image;
}

// libpng prints its complaints about a damaged file on standard error; the
// decoders report through their failure text only, so the library's
// standard error leads nowhere while it reads.
struct QuietStandardError {
    int saved = -1;
    QuietStandardError() {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0) return;
        std::fflush(stderr);
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved >= 0) dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

Image* load_with_sdl(const uint8_t* data, uint32_t size, SdlLoader load, const char* kind) {
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    if (!source) return decode_fail("The %s file cannot be read (%s)", kind, SDL_GetError());
    SDL_Surface* surface;
    {
        const QuietStandardError quiet;
        surface = load(source);
    }
    SDL_RWclose(source);
    return surface_to_image(surface, kind);
}

} // namespace

// The signature, then the IHDR chunk with the size (big-endian).
Image* decode_png_data(const uint8_t* data, uint32_t size) {
    decode_begin();
    if (size < sizeof png_signature || std::memcmp(data, png_signature, sizeof png_signature) != 0)
        return decode_fail("Not a PNG picture");
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return decode_fail("The PNG file is cut short or damaged");
    const int64_t width = read_u32be(data + 16), height = read_u32be(data + 20);
    if (!decode_size_allowed(width, height, "The PNG file gives no picture size")) return nullptr;
    return load_with_sdl(data, size, IMG_LoadPNG_RW, "PNG");
}

// TGA files carry no signature: the header's colour map flag, image type
// (colour-mapped, true colour or grey, plain or run-length) and size must
// make sense.
Image* decode_tga_data(const uint8_t* data, uint32_t size) {
    decode_begin();
    if (size < tga_header_size) return decode_fail("The TGA file is cut short");
    const uint8_t map_type = data[1], type = data[2];
    const bool known_type = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
    if (map_type > 1 || !known_type) return decode_fail("Not a TGA picture");
    const int64_t width = read_u16le(data + 12), height = read_u16le(data + 14);
    if (!decode_size_allowed(width, height, "The TGA file gives no picture size")) return nullptr;
    const uint64_t map_bytes = map_type ? uint64_t(read_u16le(data + 5)) * ((data[7] + 7u) / 8) : 0;
    const uint64_t pixel_start = tga_header_size + data[0] + map_bytes;
    const uint32_t depth = (data[16] + 7u) / 8;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const bool whole = type < 9 ? pixel_start + pixels * depth <= size : tga_runs_fit(data, size, pixel_start, pixels, depth);
    if (!whole) return decode_fail("The TGA file is cut short");
    return load_with_sdl(data, size, IMG_LoadTGA_RW, "TGA");
}

Image* decode_png(const char* name) { return decode_file(name, decode_png_data); }
Image* decode_tga(const char* name) { return decode_file(name, decode_tga_data); }
