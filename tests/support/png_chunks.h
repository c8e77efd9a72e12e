// The chunks of a PNG file, read on the tests' own terms: enough to check
// a picture's size, its colour type and which chunks it carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PngChunk {
    std::string type;
    std::string data;
};

inline uint32_t png_be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

struct PngInfo {
    bool valid = false;          // the signature, then IHDR first
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = -1;
    std::vector<PngChunk> chunks;
    bool has(const std::string& type) const {
        for (const PngChunk& c : chunks)
            if (c.type == type) return true;
        return false;
    }
};

inline PngInfo read_png_info(const std::string& b) {
    PngInfo info;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 33 || b.compare(0, 8, std::string(signature, 8)) != 0) return info;
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = png_be32(b, at);
        if (at + 12 + length > b.size()) return info;
        info.chunks.push_back({b.substr(at + 4, 4), b.substr(at + 8, length)});
        at += 12 + length;
    }
    if (info.chunks.empty() || info.chunks[0].type != "IHDR" || info.chunks[0].data.size() != 13) return info;
    const std::string& h = info.chunks[0].data;
    info.width = png_be32(h, 0);
    info.height = png_be32(h, 4);
    info.bit_depth = uint8_t(h[8]);
    info.colour_type = uint8_t(h[9]);
    info.valid = info.chunks.back().type == "IEND";
    return info;
}
