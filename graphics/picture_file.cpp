// Picture output files: written through the safe-write path (a temporary
// file and a rename; a device takes its bytes itself), buffered, keeping the
// reason of the first failure.
#include "graphics/picture_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "platform/dos_files.h"

namespace {

// The errno of a failed call, or EIO when the call failed without one (a
// short write reported as a count).
int error_after(int error) { return error != 0 ? error : EIO; }

void set_failure(PictureFile* file, int error) {
    file->failed = 1;
    if (file->failure[0]) return; // the first reason is the one that counts
    std::snprintf(file->failure, sizeof file->failure, "Cannot write %s: %s", file->name,
                  std::strerror(error_after(error)));
}

void keep_name(PictureFile* file, const char* path) {
    const char* name = path && path[0] ? path : "(no name)";
    std::snprintf(file->name, sizeof file->name, "%s", name);
}

// What stands at the target before anything is created. For a refused
// target *error is the reason.
enum class Target { writable, refused };

Target inspect_target(const char* path, int* error) {
    const size_t length = strnlen(path, vf_path_max + 1);
    if (length > size_t(vf_path_max)) {
        *error = ENAMETOOLONG;
        return Target::refused;
    }
    char host[PATH_MAX];
    if (!dosfs_host_path(path, host, sizeof host)) {
        *error = ENODEV; // a drive letter other than C:
        return Target::refused;
    }
    struct stat st;
    if (stat(host, &st) != 0) return Target::writable;
    if (S_ISDIR(st.st_mode)) {
        *error = EISDIR;
        return Target::refused;
    }
    if (!S_ISREG(st.st_mode)) return Target::writable; // a device
    // DOS refuses to replace a read-only file, whoever runs the program.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        *error = EACCES;
        return Target::refused;
    }
    return Target::writable;
}

bool write_out(PictureFile* file, const void* data, uint32_t count) {
    if (count == 0) return true;
    errno = 0;
    const bool ok = safe_write(&file->safe, data, count);
    if (!ok) set_failure(file, errno);
    return ok;
}

void release(PictureFile* file) {
    mem_free(file->buffer);
    file->buffer = nullptr;
    file->fill = 0;
    file->open = 0;
}

} // namespace

bool picture_file_begin(PictureFile* file, const char* path) {
    std::memset(file, 0, sizeof *file);
    keep_name(file, path);
    if (!path || !path[0]) {
        set_failure(file, ENOENT);
        return false;
    }
    int error = 0;
    const Target target = inspect_target(path, &error);
    if (target == Target::refused) {
        set_failure(file, error);
        return false;
    }
    errno = 0;
    if (!safe_write_begin(&file->safe, path)) {
        set_failure(file, errno);
        return false;
    }
    file->buffer = static_cast<uint8_t*>(mem_alloc(picture_file_buffer_size));
    file->capacity = picture_file_buffer_size;
    file->open = 1;
    return true;
}

void picture_file_begin_memory(PictureFile* file) {
    std::memset(file, 0, sizeof *file);
    keep_name(file, nullptr);
    file->buffer = static_cast<uint8_t*>(mem_alloc(picture_file_buffer_size));
    file->capacity = picture_file_buffer_size;
    file->in_memory = 1;
    file->open = 1;
}

uint8_t* picture_file_take(PictureFile* file, uint32_t* size) {
    *size = 0;
    if (!file->open || !file->in_memory) return nullptr;
    uint8_t* bytes = file->buffer;
    *size = file->fill;
    file->buffer = nullptr;
    release(file);
    return bytes;
}

bool picture_file_write(PictureFile* file, const void* data, uint32_t count) {
    if (!file->open || file->failed) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        if (file->fill == file->capacity && file->in_memory) {
            // A memory file grows instead: twice the room, the bytes kept.
            if (file->capacity > 0x7FFFFFFFu) {
                set_failure(file, EFBIG);
                return false;
            }
            auto* larger = static_cast<uint8_t*>(mem_alloc(file->capacity * 2));
            std::memcpy(larger, file->buffer, file->fill);
            mem_free(file->buffer);
            file->buffer = larger;
            file->capacity *= 2;
        } else if (file->fill == file->capacity) {
            if (!write_out(file, file->buffer, file->fill)) return false;
            file->fill = 0;
        }
        uint32_t piece = file->capacity - file->fill;
        if (piece > count) piece = count;
        std::memcpy(file->buffer + file->fill, bytes, piece);
        file->fill += piece;
        bytes += piece;
        count -= piece;
    }
    return true;
}

bool picture_file_finish(PictureFile* file) {
    if (!file->open || file->in_memory) return false;
    bool ok = !file->failed && write_out(file, file->buffer, file->fill);
    release(file);
    if (!ok) {
        safe_write_abort(&file->safe);
        return false;
    }
    errno = 0;
    if (!safe_write_commit(&file->safe)) {
        set_failure(file, errno);
        return false;
    }
    return true;
}

bool picture_file_save(PictureFile* file, const char* path, const void* bytes, uint32_t size) {
    if (!picture_file_begin(file, path)) return false;
    if (picture_file_write(file, bytes, size) && picture_file_finish(file)) return true;
    picture_file_abandon(file);
    return false;
}

bool picture_file_save_encoded(PictureFile* file, const char* path, const Image* image, PictureEncoder encode) {
    uint32_t size = 0;
    uint8_t* bytes = encode ? encode(image, &size) : nullptr;
    if (!bytes) {
        picture_file_refuse(file, path, EINVAL);
        return false;
    }
    const bool ok = picture_file_save(file, path, bytes, size);
    mem_free(bytes);
    return ok;
}

void picture_file_abandon(PictureFile* file) {
    if (!file->open) return;
    const bool in_memory = file->in_memory != 0;
    release(file);
    file->failed = 1;
    if (!in_memory) safe_write_abort(&file->safe);
}

void picture_file_fail(PictureFile* file, int error) {
    if (file->open) set_failure(file, error);
}

void picture_file_refuse(PictureFile* file, const char* path, int error) {
    std::memset(file, 0, sizeof *file);
    keep_name(file, path);
    set_failure(file, error);
}

bool picture_file_exists(const char* path) {
    char host[PATH_MAX];
    struct stat st;
    return path && dosfs_host_path(path, host, sizeof host) && lstat(host, &st) == 0;
}
