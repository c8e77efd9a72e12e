#include "graphics/pcx_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/picture_file.h"

namespace {

// A run is at most 63 bytes long; a single byte of C0h or above would read
// as a run count, so it goes out as a run of one.
constexpr uint8_t run_flag = 0xC0;
constexpr uint32_t longest_run = 63;

void put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void build_head(uint8_t* head, const Image* image, uint32_t bytes_per_line) {
    std::memset(head, 0, pcx_head_size);
    head[0] = 10; // ZSoft
    head[1] = 5;  // version 5: a 256-colour palette follows the pixels
    head[2] = 1;  // run-length encoding
    head[3] = 8;  // bits per pixel and plane
    put16(head + 8, image->width - 1u);
    put16(head + 10, image->height - 1u);
    put16(head + 12, 72);
    put16(head + 14, 72);
    head[65] = 1; // one plane
    put16(head + 66, bytes_per_line);
    put16(head + 68, 1); // colour
}

// One row: the pixels, then a zero when the width is odd (rows are an even
// number of bytes long), encoded in runs.
void encode_row(const uint8_t* pixels, uint32_t width, uint32_t bytes_per_line, std::vector<uint8_t>* out) {
    out->clear();
    auto at = [&](uint32_t i) -> uint8_t { return i < width ? pixels[i] : 0; };
    for (uint32_t i = 0; i < bytes_per_line;) {
        const uint8_t value = at(i);
        uint32_t run = 1;
        while (i + run < bytes_per_line && run < longest_run && at(i + run) == value) ++run;
        if (run > 1 || value >= run_flag) out->push_back(uint8_t(run_flag | run));
        out->push_back(value);
        i += run;
    }
}

char last_failure[picture_failure_max];

bool failed(const PictureFile* file) {
    std::memcpy(last_failure, file->failure, sizeof last_failure);
    return false;
}

} // namespace

const char* pcx_failure() { return last_failure; }

uint8_t* pcx_encode(const Image* image, uint32_t* size) {
    *size = 0;
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    const uint32_t width = image->width;
    const uint32_t bytes_per_line = (width + 1) & ~1u;

    std::vector<uint8_t> out(pcx_head_size);
    build_head(out.data(), image, bytes_per_line);
    std::vector<uint8_t> row;
    for (uint32_t y = 0; y < image->height; ++y) {
        encode_row(image->pixels + size_t(y) * width, width, bytes_per_line, &row);
        out.insert(out.end(), row.begin(), row.end());
    }
    out.push_back(0x0C);
    for (int i = 0; i < 768; ++i) out.push_back(uint8_t(palette[i] << 2));

    *size = uint32_t(out.size());
    auto* bytes = static_cast<uint8_t*>(mem_alloc(*size));
    std::memcpy(bytes, out.data(), out.size());
    return bytes;
}

bool pcx_write(const char* path, const Image* image) {
    PictureFile file;
    if (!picture_file_save_encoded(&file, path, image, pcx_encode)) return failed(&file);
    last_failure[0] = 0;
    return true;
}
