// Reading back the 8-bit BMP files the programs write (tarn-tool's render,
// thumbs and decode), on the tests' own terms rather than the program's
// decoder: the palette indices, top row first.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

inline uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

struct BmpPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
    // The w × h block at (x, y), row by row.
    std::vector<uint8_t> block(int32_t x, int32_t y, int32_t w, int32_t h) const {
        std::vector<uint8_t> out;
        for (int32_t r = 0; r < h; ++r)
            out.insert(out.end(), pixels.begin() + (y + r) * width + x, pixels.begin() + (y + r) * width + x + w);
        return out;
    }
    std::set<uint8_t> colours() const { return {pixels.begin(), pixels.end()}; }
    // The pixels as one string, to tell pictures apart or compare with bytes.
    std::string bytes() const { return {pixels.begin(), pixels.end()}; }
};

// An empty picture when the file is not an 8-bit BMP or is cut short.
inline BmpPicture read_bmp(const std::string& path) {
    const std::string b = read_file(path);
    BmpPicture p;
    if (b.size() < 1080 || b.compare(0, 2, "BM") != 0 || le32(b, 28) % 65536 != 8) return p;
    p.width = int32_t(le32(b, 18));
    p.height = int32_t(le32(b, 22));
    const size_t stride = (size_t(p.width) + 3) & ~size_t(3);
    const size_t offset = le32(b, 10);
    if (b.size() < offset + stride * size_t(p.height)) return BmpPicture{};
    for (int32_t y = 0; y < p.height; ++y) {
        const size_t row = offset + stride * size_t(p.height - 1 - y);
        p.pixels.insert(p.pixels.end(), b.begin() + long(row), b.begin() + long(row + size_t(p.width)));
    }
    return p;
}
