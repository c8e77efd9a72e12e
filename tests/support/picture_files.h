// Small picture files made in the tests, byte by byte: a PCX (version 5,
// 8 bits, one plane, pixels written one byte each), an 8-bit BMP (rows
// bottom-up, padded to 4 bytes) and a Quake LMP picture. The PCX and BMP
// palettes are grey ramps (colour i is i, i, i).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline void put_le16(std::string* out, uint32_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
}

inline void put_le32_bytes(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// Pixels below C0h only, so each is one byte of the run-length data.
inline std::string pcx_bytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    std::string out;
    out += "\x0A\x05\x01\x08";
    put_le16(&out, 0);
    put_le16(&out, 0);
    put_le16(&out, width - 1);
    put_le16(&out, height - 1);
    out.resize(65, '\0');
    out.push_back(1); // planes
    put_le16(&out, width);
    out.resize(128, '\0');
    for (uint8_t p : pixels) out.push_back(char(p & 0x3F));
    out.push_back('\x0C');
    for (int i = 0; i < 256; ++i) out.append(3, char(i));
    return out;
}

// `pixels` are given top row first, as the picture shows them.
inline std::string bmp8_bytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    const uint32_t row = (width + 3) / 4 * 4;
    const uint32_t offset = 14 + 40 + 1024;
    std::string out = "BM";
    put_le32_bytes(&out, offset + row * height);
    put_le32_bytes(&out, 0);
    put_le32_bytes(&out, offset);
    put_le32_bytes(&out, 40);
    put_le32_bytes(&out, width);
    put_le32_bytes(&out, height);
    put_le16(&out, 1);
    put_le16(&out, 8);
    put_le32_bytes(&out, 0);
    put_le32_bytes(&out, row * height);
    put_le32_bytes(&out, 2835);
    put_le32_bytes(&out, 2835);
    put_le32_bytes(&out, 256);
    put_le32_bytes(&out, 0);
    for (int i = 0; i < 256; ++i) {
        out.append(3, char(i));
        out.push_back('\0');
    }
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) out.push_back(char(pixels[y * width + x]));
        out.append(row - width, '\0');
    }
    return out;
}

inline std::string lmp_bytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    std::string out;
    put_le32_bytes(&out, width);
    put_le32_bytes(&out, height);
    for (uint8_t p : pixels) out.push_back(char(p));
    return out;
}
