// PAK archives written whole through a temporary file and a rename.
#include "files/pak_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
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

// The progress of one rewrite: bytes laid down against the whole, told to
// the caller once the work has run for pak_progress_delay_ms and then at
// most every pak_progress_interval_ms.
struct ProgressClock {
    const PakProgress* progress;
    uint64_t done, total;
    uint32_t start, last;
    bool shown;
};

uint32_t steady_ms() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t progress_now(const ProgressClock* clock) {
    return clock->progress->now_ms ? clock->progress->now_ms() : steady_ms();
}

void progress_start(ProgressClock* clock, const PakProgress* progress, uint64_t total) {
    *clock = ProgressClock{progress, 0, total, 0, 0, false};
    if (progress && progress->report) clock->start = clock->last = progress_now(clock);
}

void progress_step(ProgressClock* clock, uint64_t bytes) {
    clock->done += bytes;
    if (!clock->progress || !clock->progress->report) return;
    const uint32_t now = progress_now(clock);
    if (!clock->shown ? now - clock->start < pak_progress_delay_ms : now - clock->last < pak_progress_interval_ms)
        return;
    clock->shown = true;
    clock->last = now;
    clock->progress->report(clock->progress->context, clock->done, clock->total);
}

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

// The one buffer a rewrite copies old data through.
struct CopyBuffer {
    uint8_t* bytes = static_cast<uint8_t*>(mem_alloc(copy_chunk));
    CopyBuffer() = default;
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;
    ~CopyBuffer() { mem_free(bytes); }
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
// cannot be read or is no sound archive. The header is held against the
// file's size before anything is allocated for the directory.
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
    const uint32_t directory_bytes = count * pak_entry_size;
    if (!inside(old->directory_offset, directory_bytes, old->file_size) || !dos_seek_abs(old->handle, old->directory_offset)) {
        say(failure, capacity, "Cannot read %s: %s", path, "the archive is damaged");
        return false;
    }
    auto* directory = static_cast<uint8_t*>(mem_alloc(directory_bytes));
    bool sound = dos_read(old->handle, directory, directory_bytes) == directory_bytes;
    // Where the old data may lie: past the header and clear of the
    // directory, which a rewrite replaces. An entry that reaches into
    // either would have its bytes changed by a rewrite it did not ask for.
    const uint64_t directory_start = old->directory_offset, directory_end = directory_start + directory_bytes;
    if (directory_bytes && directory_start < pak_header_size) sound = false;
    old->entries.reserve(sound ? count : 0);
    for (uint32_t i = 0; sound && i < count; ++i) {
        const uint8_t* record = directory + size_t(i) * pak_entry_size;
        const char* name = reinterpret_cast<const char*>(record);
        Entry entry{std::string(name, strnlen(name, pak_name_size)), read_le32(record + pak_name_size),
                    read_le32(record + pak_name_size + 4), nullptr};
        const uint64_t start = entry.position, end = start + entry.length;
        if (!inside(entry.position, entry.length, old->file_size)) sound = false;
        if (entry.length && (start < pak_header_size || (start < directory_end && end > directory_start)))
            sound = false;
        if (sound) old->entries.push_back(std::move(entry));
    }
    mem_free(directory);
    if (!sound) say(failure, capacity, "Cannot read %s: %s", path, "the archive is damaged");
    return sound;
}

// Copies `length` bytes of the old archive from `position` on, through
// `buffer` (copy_chunk bytes).
bool copy_old(SafeWrite* writer, OldArchive* old, uint8_t* buffer, uint32_t position, uint32_t length,
              ProgressClock* clock) {
    if (length == 0) return true;
    if (!dos_seek_abs(old->handle, position)) return false;
    while (length > 0) {
        const uint32_t n = length < copy_chunk ? length : copy_chunk;
        if (dos_read(old->handle, buffer, n) != n) {
            errno = EIO;
            return false;
        }
        if (!safe_write(writer, buffer, n)) return false;
        length -= n;
        progress_step(clock, n);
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
                   char* failure, size_t capacity, ProgressClock* clock) {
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
    if (clock) clock->total = data_end + directory_bytes;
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
    // A name that climbs out of the game folder or starts at its root would
    // be made into a file there by whoever unpacks it: never written.
    const char* reason = nullptr;
    if (!pak_entry_name_is_plain(name, &reason)) {
        say(failure, capacity, "%s: %s", name, reason);
        return false;
    }
    return true;
}

bool pak_write_new(const char* path, char* failure, size_t capacity) {
    const std::vector<Entry> none;
    return write_archive(path, none, pak_header_size, [](SafeWrite*) { return true; }, failure, capacity, nullptr);
}

bool pak_add(const char* path, const PakAddition* additions, uint32_t count, char* failure, size_t capacity,
             const PakProgress* progress) {
    ProgressClock clock;
    progress_start(&clock, progress, 0);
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
    CopyBuffer buffer;
    auto write_data = [&](SafeWrite* writer) {
        if (!copy_old(writer, &old, buffer.bytes, pak_header_size, kept_end - pak_header_size, &clock)) return false;
        for (const PakAddition* a : appended) {
            if (a->size && !safe_write(writer, a->data, a->size)) return false;
            progress_step(&clock, a->size);
        }
        return true;
    };
    return write_archive(path, entries, end, write_data, failure, capacity, &clock);
}

bool pak_compact(const char* path, char* failure, size_t capacity, const PakProgress* progress) {
    ProgressClock clock;
    progress_start(&clock, progress, 0);
    OldArchive old;
    if (!read_old(path, &old, failure, capacity)) return false;
    std::vector<Entry> entries = old.entries;
    // Each stretch of old data once, in directory order; an entry whose
    // bytes are those of an earlier one points at the same new place. The
    // entries ordered once by their stretch (and then by directory order)
    // give each entry the first one that shares it.
    const size_t n = entries.size();
    std::vector<uint32_t> by_stretch(n), first_of(n);
    for (size_t i = 0; i < n; ++i) by_stretch[i] = uint32_t(i);
    std::sort(by_stretch.begin(), by_stretch.end(), [&](uint32_t a, uint32_t b) {
        const Entry &x = entries[a], &y = entries[b];
        if (x.position != y.position) return x.position < y.position;
        if (x.length != y.length) return x.length < y.length;
        return a < b;
    });
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = by_stretch[k], before = k ? by_stretch[k - 1] : 0;
        const bool same = k && entries[before].position == entries[i].position && entries[before].length == entries[i].length;
        first_of[i] = same ? first_of[before] : i;
    }
    struct Piece {
        uint32_t from, length;
    };
    std::vector<Piece> pieces;
    uint64_t end = pak_header_size;
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries[i];
        if (first_of[i] != i) {
            e.position = entries[first_of[i]].position; // already moved: it comes earlier
            continue;
        }
        if (end + e.length > 0xFFFFFFFFu) {
            say(failure, capacity, "Cannot write %s: %s", path, "the archive would be larger than 4 GB");
            return false;
        }
        pieces.push_back(Piece{e.position, e.length});
        e.position = uint32_t(end);
        end += e.length;
    }
    CopyBuffer buffer;
    auto write_data = [&](SafeWrite* writer) {
        for (const Piece& p : pieces) {
            if (!copy_old(writer, &old, buffer.bytes, p.from, p.length, &clock)) return false;
            progress_step(&clock, 0);
        }
        return true;
    };
    return write_archive(path, entries, end, write_data, failure, capacity, &clock);
}
