// PNG through SDL2_image: a surface of the picture is saved into a
// write-only stream that appends to a ByteBuffer.
#include "graphics/png_writer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "devices/video.h"

namespace {

ByteBuffer* sink_of(SDL_RWops* rw) { return static_cast<ByteBuffer*>(rw->hidden.unknown.data1); }
// The write position, kept beside the buffer in the stream's second slot.
size_t& position_of(SDL_RWops* rw) { return *static_cast<size_t*>(rw->hidden.unknown.data2); }

Sint64 sink_size(SDL_RWops* rw) { return Sint64(sink_of(rw)->size); }

Sint64 sink_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = Sint64(position_of(rw));
    else if (whence == RW_SEEK_END) base = Sint64(sink_of(rw)->size);
    const Sint64 to = base + offset;
    if (to < 0 || to > Sint64(0xFFFFFFF0u)) return -1;
    position_of(rw) = size_t(to);
    return to;
}

size_t sink_read(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t sink_write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    ByteBuffer* b = sink_of(rw);
    size_t& at = position_of(rw);
    const size_t n = size * count;
    if (at + n > 0xFFFFFFF0u) return 0;
    if (at + n > b->size) byte_buffer_fill(b, 0, uint32_t(at + n - b->size));
    std::memcpy(b->data + at, data, n);
    at += n;
    return count;
}

int sink_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

const char* last_failure = "";

// Saves the surface as PNG at the end of `out`; the surface is released.
bool save(SDL_Surface* surface, ByteBuffer* out) {
    size_t position = out->size;
    SDL_RWops* rw = SDL_AllocRW();
    bool encoded = false;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = out;
        rw->hidden.unknown.data2 = &position;
        rw->size = sink_size;
        rw->seek = sink_seek;
        rw->read = sink_read;
        rw->write = sink_write;
        rw->close = sink_close;
        encoded = IMG_SavePNG_RW(surface, rw, 1) == 0;
    }
    SDL_FreeSurface(surface);
    if (!encoded) last_failure = IMG_GetError();
    return encoded;
}

} // namespace

bool png_encode_image(const Image* image, bool keep_transparency, ByteBuffer* out) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image->width, image->height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!surface) {
        last_failure = SDL_GetError();
        return false;
    }
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        const bool clear = keep_transparency && i == transparent_index;
        colours[i] = {png_component(palette[i * 3]), png_component(palette[i * 3 + 1]),
                      png_component(palette[i * 3 + 2]), uint8_t(clear ? 0 : 255)};
    }
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    if (keep_transparency) SDL_SetColorKey(surface, SDL_TRUE, transparent_index);
    for (int y = 0; y < image->height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    image->pixels + size_t(y) * image->width, image->width);
    return save(surface, out);
}

bool png_encode_rgba(const uint8_t* pixels, int32_t width, int32_t height, ByteBuffer* out) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        last_failure = SDL_GetError();
        return false;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    pixels + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    return save(surface, out);
}

const char* png_failure() { return last_failure; }
