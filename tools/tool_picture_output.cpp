// Pictures out of tarn-tool, one writer per extension. PNG goes through
// SDL2_image into memory first and then into the picture file, so that it
// gets the same temporary-file safety as the program's own writers.
#include "tools/tool_picture_output.h"

#include <SDL.h>
#include <SDL_image.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "devices/video.h"
#include "graphics/bmp_writer.h"
#include "graphics/gif_writer.h"
#include "graphics/pcx_writer.h"
#include "graphics/picture_file.h"
#include "tools/tool_commands.h"

namespace {

// ---------------------------------------------------------------------------
// A write-only SDL_RWops that appends to a byte vector.
struct MemorySink {
    // The encoded file so far; position is where the next write lands and may lie past the end
    // after a seek.
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

MemorySink* sink_of(SDL_RWops* rw) { return static_cast<MemorySink*>(rw->hidden.unknown.data1); }

Sint64 sink_size(SDL_RWops* rw) { return Sint64(sink_of(rw)->bytes.size()); }

// A whence other than RW_SEEK_CUR or RW_SEEK_END counts from the start. A target before the start
// returns -1 and leaves position alone; one past the end is accepted, and the next write fills the
// gap.
Sint64 sink_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemorySink* s = sink_of(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = Sint64(s->position);
    else if (whence == RW_SEEK_END) base = Sint64(s->bytes.size());
    const Sint64 to = base + offset;
    if (to < 0) return -1;
    s->position = size_t(to);
    return to;
}

size_t sink_read(SDL_RWops*, void*, size_t, size_t) { return 0; }

// Overwrites or extends from position: with 10 bytes held and position 8, a 4-byte write resizes
// to 12, replaces two bytes and adds two. Bytes skipped by a seek past the end become zero through
// the resize. The result counts objects of the given size, not bytes, as SDL expects.
size_t sink_write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemorySink* s = sink_of(rw);
    const size_t n = size * count;
    if (s->position + n > s->bytes.size()) s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, data, n);
    s->position += n;
    return count;
}

// Frees only the SDL_RWops. The MemorySink is a local of write_png, which still needs its bytes
// after the close.
int sink_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool write_png(const char* command, const char* path, const Image* image) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image->width, image->height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!surface) return tool_fail(command, path, "cannot make the picture (%s)", SDL_GetError()), false;
    SDL_Color colours[256];
    // Palette parts are 6-bit values, so the shift by 2 takes 63 to 252. Alpha is 0 for
    // transparent_index and full for the rest.
    for (int i = 0; i < 256; ++i)
        colours[i] = {uint8_t(palette[i * 3] << 2), uint8_t(palette[i * 3 + 1] << 2), uint8_t(palette[i * 3 + 2] << 2),
                      uint8_t(i == transparent_index ? 0 : 255)};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    SDL_SetColorKey(surface, SDL_TRUE, transparent_index);
    // Copied row by row because SDL may pad the surface's rows to its pitch, while the image's
    // rows lie exactly width bytes apart.
    for (int y = 0; y < image->height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    image->pixels + size_t(y) * image->width, image->width);

    MemorySink sink;
    SDL_RWops* rw = SDL_AllocRW();
    bool encoded = false;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &sink;
        rw->size = sink_size;
        rw->seek = sink_seek;
        rw->read = sink_read;
        rw->write = sink_write;
        rw->close = sink_close;
        // The final 1 has SDL_image close rw, which runs sink_close, so rw must not be used or
        // freed after this. If SDL_AllocRW failed, encoded stays false and takes the same error
        // path.
        encoded = IMG_SavePNG_RW(surface, rw, 1) == 0;
    }
    SDL_FreeSurface(surface);
    if (!encoded) return tool_fail(command, path, "cannot encode the picture as PNG (%s)", IMG_GetError()), false;

    PictureFile file;
    const bool ok = picture_file_begin(&file, path) &&
                    picture_file_write(&file, sink.bytes.data(), uint32_t(sink.bytes.size()));
    if (ok && picture_file_finish(&file)) return true;
    // Reached when begin, write or finish failed; the reason is read from file afterwards.
    picture_file_abandon(&file);
    return tool_fail(command, nullptr, "%s", file.failure), false;
}

bool write_gif(const char* command, const Image* image, const char* path) {
    GifWriter gif;
    const bool ok = gif_begin(&gif, path, image->width, image->height) && gif_frame(&gif, image, 0, 0, 0);
    // gif_end stands first so that it runs even when gif_begin or gif_frame failed; with the
    // operands swapped, such a failure would skip it.
    if (gif_end(&gif) && ok) return true;
    return tool_fail(command, nullptr, "%s", gif_failure(&gif)), false;
}

} // namespace

PictureFormat picture_format_of(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // A dot before the last slash belongs to a folder: "shots.d/one" has no extension.
    if (!dot || (slash && slash > dot)) return PictureFormat::unknown;
    if (!strcasecmp(dot, ".bmp")) return PictureFormat::bmp;
    if (!strcasecmp(dot, ".png")) return PictureFormat::png;
    if (!strcasecmp(dot, ".gif")) return PictureFormat::gif;
    if (!strcasecmp(dot, ".pcx")) return PictureFormat::pcx;
    return PictureFormat::unknown;
}

bool tool_check_picture_name(const char* command, const char* path) {
    if (picture_format_of(path) != PictureFormat::unknown) return true;
    tool_fail(command, path, "cannot write pictures of this kind (the name must end in .bmp, .png, .gif or .pcx)");
    return false;
}

bool tool_write_picture(const char* command, const char* path, const Image* image) {
    switch (picture_format_of(path)) {
    case PictureFormat::bmp:
        if (bmp_write(path, image)) return true;
        return tool_fail(command, nullptr, "%s", bmp_failure()), false;
    case PictureFormat::pcx:
        if (pcx_write(path, image)) return true;
        return tool_fail(command, nullptr, "%s", pcx_failure()), false;
    case PictureFormat::png:
        return write_png(command, path, image);
    case PictureFormat::gif:
        return write_gif(command, image, path);
    case PictureFormat::unknown:
        break;
    }
    // Only an unknown format gets here; the check prints the reason and returns false.
    return tool_check_picture_name(command, path);
}
