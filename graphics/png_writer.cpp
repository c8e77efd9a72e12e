// PNG output: the picture as an 8-bit SDL surface, saved by SDL2_image
// into memory.
#include "graphics/png_writer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "devices/video.h"

namespace {

const char* last_failure = "";

// ---------------------------------------------------------------------------
// A write-only SDL_RWops that appends to a byte vector.
struct MemorySink {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

MemorySink* sink_of(SDL_RWops* rw) { return static_cast<MemorySink*>(rw->hidden.unknown.data1); }

Sint64 sink_size(SDL_RWops* rw) { return Sint64(sink_of(rw)->bytes.size()); }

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

size_t sink_write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemorySink* s = sink_of(rw);
    const size_t n = size * count;
    if (s->position + n > s->bytes.size()) s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, data, n);
    s->position += n;
    return count;
}

int sink_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

} // namespace

const char* png_encode_failure() { return last_failure; }

uint8_t* png_encode(const Image* image, uint32_t* size) {
    *size = 0;
    last_failure = "";
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image->width, image->height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!surface) {
        last_failure = SDL_GetError();
        return nullptr;
    }
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {uint8_t(palette[i * 3] << 2), uint8_t(palette[i * 3 + 1] << 2), uint8_t(palette[i * 3 + 2] << 2),
                      uint8_t(i == transparent_index ? 0 : 255)};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    SDL_SetColorKey(surface, SDL_TRUE, transparent_index);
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
        encoded = IMG_SavePNG_RW(surface, rw, 1) == 0;
    }
    SDL_FreeSurface(surface);
    if (!encoded || sink.bytes.empty()) {
        last_failure = IMG_GetError();
        return nullptr;
    }
    *size = uint32_t(sink.bytes.size());
    auto* bytes = static_cast<uint8_t*>(mem_alloc(*size));
    std::memcpy(bytes, sink.bytes.data(), sink.bytes.size());
    return bytes;
}
