// The PAK writer on any bytes as an archive: pak_add with a name and data
// taken from the input's end, then pak_compact. A refused change leaves the
// file as it was; a change made leaves a sound archive in which every entry
// that was not replaced has its name and exactly its bytes, in its place in
// the directory, and the addition holds its data. Compacting keeps every
// entry's name and bytes in the same order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/pak_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

struct RawEntry {
    std::string name, data;
};

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The entries as the format lays them out, read straight from the bytes;
// false when the bytes are no archive whose entries all lie inside it.
bool parse(const std::string& b, std::vector<RawEntry>* entries) {
    entries->clear();
    if (b.size() < 12 || b.compare(0, 4, "PACK") != 0) return false;
    const uint64_t offset = le32(b, 4), length = le32(b, 8) / 64 * 64;
    if (offset + length > b.size()) return false;
    for (uint64_t at = offset; at < offset + length; at += 64) {
        const uint64_t position = le32(b, size_t(at) + 56), size = le32(b, size_t(at) + 60);
        if (position + size > b.size()) return false;
        entries->push_back({std::string(b.data() + at, strnlen(b.data() + at, 56)), b.substr(size_t(position), size_t(size))});
    }
    return true;
}

char fold(char c) {
    if (c >= 'A' && c <= 'Z') return char(c + 32);
    return c == '\\' ? '/' : c;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("pak_write");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputRun run;
    // The last byte tells how many bytes before it are the addition: its
    // name (up to the first NUL) and its data.
    const size_t tail = size ? std::min<size_t>(data[size - 1], size - 1) : 0;
    const size_t archive_size = size ? size - 1 - tail : 0;
    const std::string original(reinterpret_cast<const char*>(data), archive_size);
    const std::string addition(reinterpret_cast<const char*>(data) + archive_size, tail);
    const size_t cut = addition.find('\0');
    const std::string name = cut == std::string::npos ? addition : addition.substr(0, cut);
    const std::string bytes = cut == std::string::npos ? std::string() : addition.substr(cut + 1);
    fuzz::write_scratch("game.pak", reinterpret_cast<const uint8_t*>(original.data()), original.size());
    const std::string path = fuzz::scratch_file("game.pak");
    vhandle_table_create();

    std::vector<RawEntry> before, after;
    const bool readable = parse(original, &before);
    char failure[512];
    const PakAddition one{name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())};
    if (!pak_add(path.c_str(), &one, 1, failure, sizeof failure)) {
        fuzz::check(fuzz::read_scratch("game.pak") == original, "a refused addition changed the archive");
        fuzz::check(failure[0] != 0, "a refused addition gave no reason");
    } else {
        fuzz::check(readable, "an archive the format refuses was added to");
        fuzz::check(parse(fuzz::read_scratch("game.pak"), &after), "an addition left no sound archive");
        // The entries that were there keep their order; the first of the
        // added name takes the new bytes and later ones of that name go.
        size_t k = 0;
        bool placed = false;
        for (const RawEntry& e : before) {
            if (same_name(e.name, name)) {
                if (placed) continue;
                placed = true;
                fuzz::check(k < after.size() && after[k].data == bytes, "the replaced entry lacks the new bytes");
                ++k;
                continue;
            }
            fuzz::check(k < after.size() && after[k].name == e.name, "an entry lost its name or its place");
            fuzz::check(after[k].data == e.data, "an entry that was not replaced changed its bytes");
            ++k;
        }
        if (!placed) {
            fuzz::check(k < after.size() && after[k].data == bytes, "the addition lacks its bytes");
            ++k;
        }
        fuzz::check(k == after.size(), "an addition made other entries");
    }

    const std::string current = fuzz::read_scratch("game.pak");
    parse(current, &before);
    if (!pak_compact(path.c_str(), failure, sizeof failure)) {
        fuzz::check(fuzz::read_scratch("game.pak") == current, "a refused compaction changed the archive");
    } else {
        fuzz::check(parse(fuzz::read_scratch("game.pak"), &after), "a compaction left no sound archive");
        fuzz::check(after.size() == before.size(), "a compaction changed the number of entries");
        for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
            fuzz::check(after[i].name == before[i].name, "a compaction changed a name");
            fuzz::check(after[i].data == before[i].data, "a compaction changed an entry's bytes");
        }
    }
    return 0;
}
