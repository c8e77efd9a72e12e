#include "graphics/bmp_writer.h"

#include <cerrno>
#include <cstring>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/picture_file.h"

namespace {

void put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

// Low half first, so 1080 (0x438) is stored as 38 04 00 00.
void put32(uint8_t* at, uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

// The file header, the 40-byte information header, the colour table and
// two filler bytes, so that the pixels begin at 1080.
void build_head(uint8_t* head, const Image* image, uint32_t padded_row) {
    // Fields not set below rely on this zeroing, among them the compression field at 30, where 0
    // means uncompressed.
    std::memset(head, 0, bmp_head_size);
    head[0] = 'B';
    head[1] = 'M';
    put32(head + 2, padded_row * image->height + bmp_head_size);
    put32(head + 10, bmp_head_size);
    put32(head + 14, 40);
    put32(head + 18, image->width);
    put32(head + 22, image->height);
    put16(head + 26, 1);
    put16(head + 28, 8);
    put32(head + 46, 256);
    // The table ends at 54 + 1024 = 1078.
    uint8_t* table = head + 54;
    for (int i = 0; i < 256; ++i) {
        // 6-bit components times 4, in blue, green, red order.
        table[i * 4 + 0] = uint8_t(palette[i * 3 + 2] << 2);
        table[i * 4 + 1] = uint8_t(palette[i * 3 + 1] << 2);
        table[i * 4 + 2] = uint8_t(palette[i * 3 + 0] << 2);
        table[i * 4 + 3] = 0;
    }
}

char last_failure[picture_failure_max];

bool failed(const PictureFile* file) {
    // The text must be copied out because the PictureFile is a local of bmp_write.
    std::memcpy(last_failure, file->failure, sizeof last_failure);
    return false;
}

} // namespace

const char* bmp_failure() { return last_failure; }

uint8_t* bmp_encode(const Image* image, uint32_t* size) {
    *size = 0;
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    const uint32_t width = image->width;
    const uint32_t padded_row = (width + 3) & ~3u;
    *size = bmp_head_size + padded_row * image->height;
    auto* bytes = static_cast<uint8_t*>(mem_alloc_zeroed(*size));
    build_head(bytes, image, padded_row);
    // Rows bottom-up, each padded with zeros to a multiple of 4 bytes.
    uint8_t* row = bytes + bmp_head_size;
    for (uint32_t y = image->height; y-- > 0; row += padded_row)
        std::memcpy(row, image->pixels + size_t(y) * width, width);
    return bytes;
}

bool bmp_write(const char* path, const Image* image) {
    PictureFile file;
    if (!picture_file_save_encoded(&file, path, image, bmp_encode)) return failed(&file);
    last_failure[0] = 0;
    return true;
}
