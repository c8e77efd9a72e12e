// PAK archives: open, check, load and order the directory, find entries.
#include "files/pak.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory.h"

PakArchive* pak0_archive = nullptr;
PakArchive* pak1_archive = nullptr;

namespace {

bool quake_paks_open = false;

// Standard archives replaced while a virtual handle was still reading an
// entry of them: the handle's descriptor holds the old file, which the
// rename took out of the directory but left whole, so the old directory's
// offsets stay right for it. Several handles may share one record, so it
// is closed only when none refers to it any more.
PakArchive* retired[pak_most_handles + 2];
int retired_count = 0;

bool held_by_a_handle(const PakArchive* archive) { return archive->handles != 0; }

void retire(PakArchive* archive) {
    if (retired_count < int(sizeof retired / sizeof retired[0])) retired[retired_count++] = archive;
}

void sweep_retired() {
    int kept = 0;
    for (int i = 0; i < retired_count; ++i) {
        if (held_by_a_handle(retired[i])) retired[kept++] = retired[i];
        else pak_close(retired[i]);
    }
    retired_count = kept;
}

// The record is followed in its block by the directory; keep the directory
// start at a fixed distance whatever the record's size.
constexpr uint32_t record_bytes = 16;
static_assert(sizeof(PakArchive) <= record_bytes);

uint32_t little_endian_32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void entries_to_host_order(PakEntry* directory, uint32_t count) {
    if constexpr (std::endian::native == std::endian::little) return;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&directory[i]);
        const uint32_t position = little_endian_32(bytes + pak_name_size);
        const uint32_t length = little_endian_32(bytes + pak_name_size + 4);
        directory[i].position = position;
        directory[i].length = length;
    }
}

// A damaged archive must not become a garbage directory or a reader that
// wanders past the file: every range has to lie inside it.
bool inside(uint64_t start, uint64_t length, uint64_t file_size) { return start + length <= file_size; }

char pak_fold(char c) {
    if (c >= 'a' && c <= 'z') return char(c - ('a' - 'A'));
    if (c == '\\') return '/';
    return c;
}

bool open_plain(const char* name, FileHandle* handle) {
    if (dos_open_read(name, handle)) return true;
    const char* quake_path = make_quake_path(name);
    return quake_path && dos_open_read(quake_path, handle);
}

} // namespace

PakArchive* pak_open(const char* name) { return pak_open_telling(name, nullptr); }

PakArchive* pak_open_telling(const char* name, const char** failure) {
    const char* ignored = nullptr;
    if (!failure) failure = &ignored;
    *failure = pak_failure_open;
    if (!name) return nullptr;
    FileHandle handle;
    // Only plain files: an archive inside an archive is not a thing Quake has.
    if (!open_plain(name, &handle)) return nullptr;

    uint8_t header[pak_header_size];
    const uint32_t file_size = dos_file_size(handle);
    const bool header_read = dos_read(handle, header, pak_header_size) == pak_header_size;
    if (!header_read || std::memcmp(header, "PACK", 4) != 0) {
        *failure = file_size == 0 ? pak_failure_empty : pak_failure_not_pak;
        dos_close(handle);
        return nullptr;
    }
    *failure = pak_failure_directory;
    const uint32_t directory_offset = little_endian_32(header + 4);
    const uint32_t count = little_endian_32(header + 8) / pak_entry_size;
    const uint32_t directory_bytes = count * pak_entry_size;
    if (!inside(directory_offset, directory_bytes, file_size) || directory_bytes > 0xFFFFFFFFu - record_bytes ||
        !dos_seek_abs(handle, directory_offset)) {
        dos_close(handle);
        return nullptr;
    }

    auto* block = static_cast<uint8_t*>(mem_alloc_zeroed(record_bytes + directory_bytes));
    auto* archive = reinterpret_cast<PakArchive*>(block);
    archive->handle = handle;
    archive->count = count;
    archive->directory = reinterpret_cast<PakEntry*>(block + record_bytes);
    bool sound = dos_read(handle, archive->directory, directory_bytes) == directory_bytes;
    entries_to_host_order(archive->directory, count);
    for (uint32_t i = 0; sound && i < count; ++i)
        sound = inside(archive->directory[i].position, archive->directory[i].length, file_size);
    if (!sound) {
        *failure = pak_failure_entry;
        pak_close(archive);
        return nullptr;
    }
    *failure = nullptr;

    // Furthest into the file first, so that of two entries with one name the
    // later one (the one added last) is found.
    if (count > 1)
        std::stable_sort(archive->directory, archive->directory + count, [](const PakEntry& a, const PakEntry& b) {
            return int32_t(a.position) > int32_t(b.position);
        });
    return archive;
}

void pak_close(PakArchive* archive) {
    if (!archive) return;
    dos_close(archive->handle);
    mem_free(archive);
}

bool pak_find_entry(const PakArchive* archive, const char* name, uint32_t* index) {
    if (!archive || !name) return false;
    for (uint32_t i = 0; i < archive->count; ++i) {
        const char* entry = archive->directory[i].name;
        uint32_t k = 0;
        for (;;) {
            // A name that fills all 56 bytes ends there.
            const char e = k < pak_name_size ? entry[k] : 0;
            if (pak_fold(e) != pak_fold(name[k])) break;
            if (e == 0) {
                *index = i;
                return true;
            }
            ++k;
        }
    }
    return false;
}

bool pak_entry_name_is_plain(const char* name, const char** reason) {
    const char* why = nullptr;
    if (!name || !*name) why = "the name is empty";
    else if (name[0] == '/' || name[0] == '\\') why = "the name starts at the root";
    else if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') why = "the name starts with a drive";
    for (const char* part = name; !why;) {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\') {
            if (uint8_t(*end) < 0x20 || uint8_t(*end) == 0x7F) why = "the name holds a control character";
            ++end;
        }
        if (why) break;
        const size_t length = size_t(end - part);
        if (length == 0 || (length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.'))
            why = "the name has an empty, \".\" or \"..\" part";
        if (!*end) break;
        part = end + 1;
    }
    if (reason) *reason = why;
    return !why;
}

void open_quake_paks() {
    pak0_archive = pak_open("pak0.pak");
    pak1_archive = pak_open("pak1.pak");
    quake_paks_open = true;
}

void close_quake_paks() {
    sweep_retired();
    pak_close(pak0_archive);
    pak_close(pak1_archive);
    pak0_archive = nullptr;
    pak1_archive = nullptr;
    quake_paks_open = false;
}

void reopen_quake_paks() {
    if (!quake_paks_open) return;
    for (PakArchive* archive : {pak0_archive, pak1_archive}) {
        if (archive && held_by_a_handle(archive)) retire(archive);
        else pak_close(archive);
    }
    pak0_archive = pak_open("pak0.pak");
    pak1_archive = pak_open("pak1.pak");
    sweep_retired();
}
