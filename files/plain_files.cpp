// Plain files: DOS files by handle, whole-file saves, safe rewriting,
// directory search and path helpers.
#include "files/plain_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "files/settings.h"
#include "platform/dos_files.h"

uint8_t lfn_available = 0;

namespace {

// Every path made here for DOS is limited to 255 characters.
char path_buffer[vf_path_max + 1];

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

} // namespace

// ---------------------------------------------------------------------------
// Plain files. Transfers are cut into pieces of at most 4 KB, the size of the
// conventional-memory buffer every DOS transfer passes through.

bool dos_open_read(const char* path, FileHandle* handle) { return dosfs_open_read(path, handle); }

bool dos_create(const char* path, FileHandle* handle) { return dosfs_create(path, handle); }

uint32_t dos_read(FileHandle handle, void* destination, uint32_t count) {
    auto* bytes = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    while (total < count) {
        uint32_t done;
        if (!dosfs_read(handle, bytes + total, smaller(count - total, dosfs_transfer_limit), &done) || done == 0)
            break;
        total += done;
    }
    return total;
}

bool dos_write(FileHandle handle, const void* source, uint32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint32_t total = 0;
    while (total < count) {
        const uint32_t piece = smaller(count - total, dosfs_transfer_limit);
        uint32_t done;
        if (!dosfs_write(handle, bytes + total, piece, &done) || done != piece) return false;
        total += done;
    }
    return true;
}

bool dos_close(FileHandle handle) { return dosfs_close(handle); }

bool dos_seek_abs(FileHandle handle, uint32_t position) {
    uint32_t reached;
    return dosfs_seek(handle, dosfs_seek_start, position, &reached);
}

uint32_t dos_file_size(FileHandle handle) {
    uint32_t here, size, back;
    if (!dosfs_seek(handle, dosfs_seek_current, 0, &here)) return 0;
    if (!dosfs_seek(handle, dosfs_seek_end, 0, &size)) return 0;
    dosfs_seek(handle, dosfs_seek_start, here, &back);
    return size;
}

bool file_save_whole(const char* name, const void* data, uint32_t size) {
    if (size == 0) {
        if (!mem_is_block(data)) return false;
        size = mem_block_size(data);
    }
    SafeWrite writer;
    if (!safe_write_begin(&writer, name)) return false;
    if (!safe_write(&writer, data, size)) {
        safe_write_abort(&writer);
        return false;
    }
    return safe_write_commit(&writer);
}

const char* make_quake_path(const char* name) {
    const char* directory = quakedir ? quakedir : "";
    const size_t a = std::strlen(directory);
    const size_t b = std::strlen(name);
    if (a + b > size_t(vf_path_max)) return nullptr;
    std::memcpy(path_buffer, directory, a);
    std::memcpy(path_buffer + a, name, b + 1);
    return path_buffer;
}

// ---------------------------------------------------------------------------
// Safe rewriting: a temporary file beside the target, renamed over it once
// every byte is on the disk.

namespace {

// The file a symbolic link at `path` finally points to, as an absolute host
// path in `resolved`; null when `path` is no link or the result is too long.
const char* linked_target(const char* path, char (&resolved)[PATH_MAX]) {
    char host[PATH_MAX];
    struct stat st;
    if (!dosfs_host_path(path, host, sizeof host) || lstat(host, &st) != 0 || !S_ISLNK(st.st_mode)) return nullptr;
    if (!realpath(host, resolved) || std::strlen(resolved) > size_t(vf_path_max)) return nullptr;
    return resolved;
}

// True when the target exists and is neither a plain file nor a folder: a
// device or a pipe, which takes the bytes itself. Renaming a temporary file
// over it would replace the device node instead.
bool is_device(const char* path) {
    char host[PATH_MAX];
    struct stat st;
    return dosfs_host_path(path, host, sizeof host) && stat(host, &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// The replacement keeps the permissions of the file it replaces.
void keep_permissions(const char* target, const char* temp) {
    char host_target[PATH_MAX], host_temp[PATH_MAX];
    struct stat st;
    if (dosfs_host_path(target, host_target, sizeof host_target) && stat(host_target, &st) == 0 &&
        dosfs_host_path(temp, host_temp, sizeof host_temp))
        chmod(host_temp, st.st_mode & 07777);
}

// A fresh name for the temporary file: the target's name, a dot, six
// letters or digits and safe_write_suffix.
void name_temporary(SafeWrite* writer, size_t length) {
    static uint64_t counter = 0;
    using namespace std::chrono;
    uint64_t mix = uint64_t(steady_clock::now().time_since_epoch().count()) ^ (uint64_t(getpid()) << 40) ^
                   (++counter * 0x9E3779B97F4A7C15ull);
    mix ^= mix >> 31;
    mix *= 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 29;
    char* out = writer->temp_path;
    std::memcpy(out, writer->target_path, length);
    out[length] = '.';
    for (uint32_t i = 0; i < safe_write_unique_letters; ++i, mix /= 36)
        out[length + 1 + i] = "0123456789abcdefghijklmnopqrstuvwxyz"[mix % 36];
    std::memcpy(out + length + 1 + safe_write_unique_letters, safe_write_suffix, std::strlen(safe_write_suffix) + 1);
}

// Makes the temporary file beside the target under a name nothing holds:
// made new, never opened through a link, so that whatever stands in the
// folder (a leftover of a killed save, another user's link) is neither
// written through nor removed. Another name is tried when one is taken.
bool create_temporary(SafeWrite* writer, size_t length) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_temporary(writer, length);
        errno = 0;
        if (dosfs_create_new(writer->temp_path, &writer->handle)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace

bool safe_write_begin(SafeWrite* writer, const char* path) {
    writer->active = false;
    writer->failed = true;
    if (!path) return false;
    size_t length = strnlen(path, vf_path_max + 1);
    if (length == 0 || length > size_t(vf_path_max) || is_separator(path[length - 1])) return false;
    // A target that is a symbolic link is saved where the link points, so
    // the rename replaces the linked file rather than the link itself.
    char resolved[PATH_MAX];
    if (const char* linked = linked_target(path, resolved)) {
        path = linked;
        length = std::strlen(path);
    }
    std::memcpy(writer->target_path, path, length + 1);
    // What DOS would refuse to create is refused before anything is written.
    uint8_t attributes;
    if (dosfs_get_attributes(path, &attributes) && (attributes & (attr_read_only | attr_directory))) return false;
    writer->direct = is_device(path);
    if (writer->direct) {
        if (!dos_create(writer->target_path, &writer->handle)) return false;
    } else if (!create_temporary(writer, length)) {
        return false;
    }
    writer->active = true;
    writer->failed = false;
    return true;
}

bool safe_write(SafeWrite* writer, const void* data, uint32_t count) {
    if (!writer->active || writer->failed) return false;
    if (!dos_write(writer->handle, data, count)) writer->failed = true;
    return !writer->failed;
}

bool safe_write_commit(SafeWrite* writer) {
    if (!writer->active) return false;
    writer->active = false;
    if (writer->direct) {
        const bool ok = dos_close(writer->handle) && !writer->failed;
        writer->failed = !ok;
        return ok;
    }
    bool ok = !writer->failed && dosfs_commit(writer->handle);
    ok = dos_close(writer->handle) && ok;
    if (ok) keep_permissions(writer->target_path, writer->temp_path);
    ok = ok && dosfs_rename(writer->temp_path, writer->target_path);
    if (!ok) dosfs_delete(writer->temp_path);
    writer->failed = !ok;
    return ok;
}

void safe_write_abort(SafeWrite* writer) {
    if (!writer->active) return;
    writer->active = false;
    writer->failed = true;
    dos_close(writer->handle);
    if (!writer->direct) dosfs_delete(writer->temp_path);
}

// ---------------------------------------------------------------------------
// Directory search.

void detect_lfn() { lfn_available = (!nolfns && dosfs_lfn_volume_info("C:\\")) ? 1 : 0; }

bool find_first(const char* pattern, uint8_t attributes, char** name, uint8_t* attribute) {
    *name = nullptr;
    if (!pattern) return false;
    const size_t length = strnlen(pattern, vf_path_max + 1);
    if (length > size_t(vf_path_max)) return false;
    std::memmove(path_buffer, pattern, length + 1);
    DosFindRecord record;
    if (!dosfs_find_first(path_buffer, attributes, lfn_available != 0, &record)) return false;
    *name = mem_strdup(record.name);
    *attribute = record.attributes;
    return true;
}

bool find_next(char** name, uint8_t* attribute) {
    *name = nullptr;
    DosFindRecord record;
    if (!dosfs_find_next(&record)) return false;
    *name = mem_strdup(record.name);
    *attribute = record.attributes;
    return true;
}

// Without long names DOS holds nothing for a search; the host's directory
// stream is let go all the same.
void find_close() { dosfs_find_close(); }

// ---------------------------------------------------------------------------
// Path helpers.

const char* path_file_part(const char* path) {
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) part = p + 1;
    return part;
}

uint32_t ext_code(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) return 0;
    uint32_t code = 0;
    for (const char* p = dot + 1; *p; ++p) {
        const char c = (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
        code = code << 8 | uint8_t(c);
    }
    return code;
}

char* name_without_ext(const char* path) {
    const char* part = path_file_part(path);
    size_t n = 0;
    while (part[n] && part[n] != '.') ++n;
    char* name = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
    std::memcpy(name, part, n);
    name[n] = 0;
    return name;
}

void file_get_datetime(const char* path, uint16_t* time, uint16_t* date) {
    *time = 0;
    *date = 0xFFFF;
    FileHandle handle;
    if (!dos_open_read(path, &handle)) return;
    if (!dosfs_get_datetime(handle, time, date)) {
        *time = 0;
        *date = 0xFFFF;
    }
    dos_close(handle);
}

bool file_set_date(const char* path, uint16_t date) {
    FileHandle handle;
    if (!dos_open_read(path, &handle)) return false;
    const bool ok = dosfs_set_datetime(handle, 0, date);
    dos_close(handle);
    return ok;
}
