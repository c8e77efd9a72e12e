// PAK archives written whole through a temporary file and a rename.
#include "files/pak_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/pak.h"
#include "files/plain_files.h"

namespace {

// The data is copied through a buffer of this size.
constexpr uint32_t copy_chunk = 64 * 1024;

struct Entry {
    std::string name;
    uint32_t position;
    uint32_t length;
    const PakAddition* addition; // its bytes come from here instead of the old archive
};

// An archive read in its own directory order (the reader orders by
// position; a rewrite must keep the order the file has).
struct OldArchive {
    FileHandle handle = 0;
    bool open = false;
    uint32_t file_size = 0;
    uint32_t directory_offset = 0;
    uint32_t directory_length = 0;
    std::vector<Entry> entries;
    ~OldArchive() {
        if (open) dos_close(handle);
    }
};

uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

char fold(char c) {
    if (c >= 'A' && c <= 'Z') return char(c + ('a' - 'A'));
    if (c == '\\') return '/';
    return c;
}

std::string stored_name(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) out.push_back(fold(*c));
    return out;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

void say(char* failure, size_t capacity, const char* format, const char* a, const char* b) {
    if (failure && capacity) std::snprintf(failure, capacity, format, a, b);
}

const char* error_text(int error) { return std::strerror(error ? error : EIO); }

bool inside(uint64_t start, uint64_t length, uint64_t size) { return start + length <= size; }

// Reads the header and the directory; false, with the reason, when the file
// cannot be read or is no sound archive.
bool read_old(const char* path, OldArchive* old, char* failure, size_t capacity) {
    errno = 0;
    if (!dos_open_read(path, &old->handle)) {
        say(failure, capacity, "Cannot read %s: %s", path, error_text(errno));
        return false;
    }
    old->open = true;
    old->file_size = dos_file_size(old->handle);
    uint8_t header[pak_header_size];
    if (dos_read(old->handle, header, pak_header_size) != pak_header_size || std::memcmp(header, "PACK", 4) != 0) {
        say(failure, capacity, "Cannot read %s: %s", path, "it is not a PAK archive");
        return false;
    }
    old->directory_offset = read_le32(header + 4);
    old->directory_length = read_le32(header + 8);
    const uint32_t count = old->directory_length / pak_entry_size;
    std::vector<uint8_t> directory(size_t(count) * pak_entry_size);
    if (!inside(old->directory_offset, directory.size(), old->file_size) ||
        !dos_seek_abs(old->handle, old->directory_offset) ||
        dos_read(old->handle, directory.data(), uint32_t(directory.size())) != directory.size()) {
        say(failure, capacity, "Cannot read %s: %s", path, "the archive is damaged");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = directory.data() + size_t(i) * pak_entry_size;
        const char* name = reinterpret_cast<const char*>(record);
        Entry entry{std::string(name, strnlen(name, pak_name_size)), read_le32(record + pak_name_size),
                    read_le32(record + pak_name_size + 4), nullptr};
        if (!inside(entry.position, entry.length, old->file_size)) {
            say(failure, capacity, "Cannot read %s: %s", path, "the archive is damaged");
            return false;
        }
        old->entries.push_back(std::move(entry));
    }
    return true;
}

// Copies `length` bytes of the old archive from `position` on.
bool copy_old(SafeWrite* writer, OldArchive* old, uint32_t position, uint32_t length) {
    if (length == 0) return true;
    if (!dos_seek_abs(old->handle, position)) return false;
    std::vector<uint8_t> buffer(length < copy_chunk ? length : copy_chunk);
    while (length > 0) {
        const uint32_t n = length < copy_chunk ? length : copy_chunk;
        if (dos_read(old->handle, buffer.data(), n) != n) {
            errno = EIO;
            return false;
        }
        if (!safe_write(writer, buffer.data(), n)) return false;
        length -= n;
    }
    return true;
}

// Writes the archive through a temporary file: the header with the
// directory's offset, then the data that `write_data` lays down (exactly
// the bytes from the header's end to `data_end`, where the entries'
// positions already point), then the directory. The old archive, still
// open for reading, is replaced only by the final rename.
template <typename WriteData>
bool write_archive(const char* path, const std::vector<Entry>& entries, uint64_t data_end, WriteData write_data,
                   char* failure, size_t capacity) {
    const uint64_t directory_bytes = uint64_t(entries.size()) * pak_entry_size;
    if (data_end + directory_bytes > 0xFFFFFFFFu) {
        say(failure, capacity, "Cannot write %s: %s", path, "the archive would be larger than 4 GB");
        return false;
    }
    std::vector<uint8_t> directory(directory_bytes, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* record = directory.data() + i * pak_entry_size;
        const Entry& e = entries[i];
        std::memcpy(record, e.name.data(), e.name.size() < pak_name_size ? e.name.size() : pak_name_size);
        put_le32(record + pak_name_size, e.position);
        put_le32(record + pak_name_size + 4, e.length);
    }
    uint8_t header[pak_header_size] = {'P', 'A', 'C', 'K'};
    put_le32(header + 4, uint32_t(data_end));
    put_le32(header + 8, uint32_t(directory_bytes));

    SafeWrite writer;
    errno = 0;
    if (!safe_write_begin(&writer, path)) {
        say(failure, capacity, "Cannot write %s: %s", path, error_text(errno));
        return false;
    }
    const bool ok = safe_write(&writer, header, pak_header_size) && write_data(&writer) &&
                    safe_write(&writer, directory.data(), uint32_t(directory.size()));
    if (!ok) {
        const int error = errno;
        safe_write_abort(&writer);
        say(failure, capacity, "Cannot write %s: %s", path, error_text(error));
        return false;
    }
    errno = 0;
    if (!safe_write_commit(&writer)) {
        say(failure, capacity, "Cannot write %s: %s", path, error_text(errno));
        return false;
    }
    reopen_quake_paks();
    return true;
}

} // namespace

bool pak_name_fits(const char* name, char* failure, size_t capacity) {
    if (!name || !*name) {
        if (failure && capacity) std::snprintf(failure, capacity, "An entry of a PAK archive needs a name");
        return false;
    }
    if (std::strlen(name) > pak_name_max) {
        say(failure, capacity, "%s: %s", name, "the name is longer than 55 characters, more than a PAK archive holds");
        return false;
    }
    return true;
}

bool pak_write_new(const char* path, char* failure, size_t capacity) {
    const std::vector<Entry> none;
    return write_archive(path, none, pak_header_size, [](SafeWrite*) { return true; }, failure, capacity);
}

bool pak_add(const char* path, const PakAddition* additions, uint32_t count, char* failure, size_t capacity) {
    for (uint32_t i = 0; i < count; ++i)
        if (!pak_name_fits(additions[i].name, failure, capacity)) return false;
    OldArchive old;
    if (!read_old(path, &old, failure, capacity)) return false;

    // The old data as it lies: everything after the header, but for a
    // directory at the very end, which the new one replaces.
    uint32_t kept_end = old.file_size;
    if (uint64_t(old.directory_offset) + old.directory_length == old.file_size && old.directory_offset >= pak_header_size)
        kept_end = old.directory_offset;
    if (kept_end < pak_header_size) kept_end = pak_header_size;

    std::vector<Entry> entries = std::move(old.entries);
    std::vector<const PakAddition*> appended; // in the order their data is written
    uint64_t end = kept_end;
    for (uint32_t i = 0; i < count; ++i) {
        const PakAddition* a = &additions[i];
        const std::string name = stored_name(a->name);
        bool placed = false;
        for (size_t k = 0; k < entries.size();) {
            if (!same_name(entries[k].name, name)) {
                ++k;
                continue;
            }
            if (placed) {
                entries.erase(entries.begin() + ptrdiff_t(k));
                continue;
            }
            entries[k].name = name;
            entries[k].addition = a;
            placed = true;
            ++k;
        }
        if (!placed) entries.push_back(Entry{name, 0, 0, a});
    }
    // The new data follows the old, in the order of the additions (a name
    // given twice has only its last bytes written).
    for (uint32_t i = 0; i < count; ++i)
        for (Entry& e : entries)
            if (e.addition == &additions[i]) {
                e.position = uint32_t(end); // beyond 4 GB the write is refused
                e.length = additions[i].size;
                end += additions[i].size;
                appended.push_back(&additions[i]);
            }
    auto write_data = [&](SafeWrite* writer) {
        if (!copy_old(writer, &old, pak_header_size, kept_end - pak_header_size)) return false;
        for (const PakAddition* a : appended)
            if (a->size && !safe_write(writer, a->data, a->size)) return false;
        return true;
    };
    return write_archive(path, entries, end, write_data, failure, capacity);
}

bool pak_compact(const char* path, char* failure, size_t capacity) {
    OldArchive old;
    if (!read_old(path, &old, failure, capacity)) return false;
    std::vector<Entry> entries = old.entries;
    // Each stretch of old data once, in directory order; an entry whose
    // bytes are those of an earlier one points at the same new place.
    struct Piece {
        uint32_t from, length, to;
    };
    std::vector<Piece> pieces;
    uint64_t end = pak_header_size;
    for (Entry& e : entries) {
        bool shared = false;
        for (const Piece& p : pieces)
            if (p.from == e.position && p.length == e.length) {
                e.position = p.to;
                shared = true;
                break;
            }
        if (shared) continue;
        if (end + e.length > 0xFFFFFFFFu) {
            say(failure, capacity, "Cannot write %s: %s", path, "the archive would be larger than 4 GB");
            return false;
        }
        pieces.push_back(Piece{e.position, e.length, uint32_t(end)});
        e.position = uint32_t(end);
        end += e.length;
    }
    auto write_data = [&](SafeWrite* writer) {
        for (const Piece& p : pieces)
            if (!copy_old(writer, &old, p.from, p.length)) return false;
        return true;
    };
    return write_archive(path, entries, end, write_data, failure, capacity);
}
