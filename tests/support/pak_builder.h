// Small PAK archives made in the tests: entries are laid out after the
// header in the order given, the directory follows them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PakSource {
    std::string name;
    std::string data;
};

inline void put_le32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

inline void set_le32(std::string* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Offsets of the parts of a built archive, for tests that damage it.
struct PakLayout {
    uint32_t directory_offset;
    uint32_t directory_length;
};

inline std::string pak_bytes(const std::vector<PakSource>& entries, PakLayout* layout = nullptr) {
    std::string data;
    std::string directory;
    for (const PakSource& e : entries) {
        std::string name = e.name;
        name.resize(56, '\0');
        directory += name;
        put_le32(&directory, uint32_t(12 + data.size()));
        put_le32(&directory, uint32_t(e.data.size()));
        data += e.data;
    }
    std::string out = "PACK";
    put_le32(&out, uint32_t(12 + data.size()));
    put_le32(&out, uint32_t(directory.size()));
    if (layout) *layout = {uint32_t(12 + data.size()), uint32_t(directory.size())};
    return out + data + directory;
}
