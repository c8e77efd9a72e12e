// The DOS file services on POSIX: DOS-style paths resolved part by part on a
// case-sensitive disk, a small handle table, 4 KB transfers, DOS date and
// time words and the directory search with DOS's attribute rules.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// DOS gives out 0 to 4 to the standard devices, so file handles start at 5.
constexpr uint16_t first_handle = 5;
constexpr int max_handles = 250;

struct HostHandle {
    bool used;
    int fd;
};
HostHandle handles[max_handles];

bool is_separator(char c) { return c == '\\' || c == '/'; }

char fold_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
char fold_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

bool same_without_case(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (fold_lower(a[i]) != fold_lower(b[i])) return false;
    return a[i] == 0 && i == b.size();
}

std::string join(const std::string& directory, const std::string& part) {
    if (directory.empty()) return part;
    if (directory.back() == '/') return directory + part;
    return directory + "/" + part;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The spelling under which `part` exists in `directory` when letter case is
// ignored. Of several such entries the smallest name wins, so the choice does
// not depend on the order of the directory.
bool find_without_case(const std::string& directory, const std::string& part, std::string* found) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* e = readdir(dir)) {
        if (!same_without_case(e->d_name, part)) continue;
        if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

bool is_drive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }

// The home directory that H: stands for, without a trailing "/": $HOME, or
// the user's entry in the password file when $HOME is not an absolute path.
// False when there is nothing to map: no home, "/" itself, or no directory.
bool home_directory(std::string* home) {
    const char* h = std::getenv("HOME");
    if (!h || h[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        h = entry ? entry->pw_dir : nullptr;
    }
    if (!h || h[0] != '/') return false;
    std::string path(h);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (path == "/" || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    home->swap(path);
    return true;
}

// Splits off the drive and the root: "C:\x", "H:x", "\x" and "/x" are
// rooted ("H:" at the home directory), "x" and "C:x" are relative to the
// current directory.
bool start_of_path(const char*& p, std::string* host) {
    host->clear();
    if (is_drive(p)) {
        const char drive = fold_lower(p[0]);
        if (drive == 'h') {
            p += 2;
            return home_directory(host);
        }
        if (drive != 'c') return false;
        p += 2;
    }
    // push_back rather than assigning a literal: g++ 12 at -O3 misreads the
    // short copy into a cleared string as an overlapping one (-Wrestrict).
    if (is_separator(*p)) host->push_back('/');
    return true;
}

bool resolve(const char* path, std::string* host) {
    if (!path) return false;
    const size_t length = strnlen(path, dosfs_path_max + 1);
    if (length == 0 || length > size_t(dosfs_path_max)) return false;
    const char* p = path;
    if (!start_of_path(p, host)) return false;
    while (*p) {
        while (is_separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !is_separator(*p)) ++p;
        const std::string part(start, p);
        const std::string exact = join(*host, part);
        std::string spelled;
        if (entry_exists(exact) || part == "." || part == "..")
            *host = exact;
        else if (find_without_case(*host, part, &spelled))
            *host = join(*host, spelled);
        else
            *host = exact; // a new name keeps the case it was written in
    }
    if (host->empty()) host->push_back('.');
    // "name\" names a directory: keep the separator so that a file does not
    // answer to it.
    if (is_separator(path[length - 1]) && host->back() != '/') *host += '/';
    return true;
}

bool take_handle(int fd, uint16_t* handle) {
    for (int i = 0; i < max_handles; ++i) {
        if (!handles[i].used) {
            handles[i] = {true, fd};
            *handle = uint16_t(first_handle + i);
            return true;
        }
    }
    close(fd);
    return false;
}

int fd_of(uint16_t handle) {
    if (handle < first_handle || handle >= first_handle + max_handles) return -1;
    const HostHandle& h = handles[handle - first_handle];
    return h.used ? h.fd : -1;
}

uint8_t attributes_of(const char* name, const struct stat& st) {
    uint8_t a = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= 0x01;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= 0x02;
    return a;
}

void encode_datetime(time_t t, uint16_t* time, uint16_t* date) {
    struct tm local;
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1; // 1 January 1980, the first day DOS can name
        return;
    }
    if (local.tm_year > 207) {
        *time = (23 << 11) | (59 << 5) | 29;
        *date = uint16_t((127 << 9) | (12 << 5) | 31);
        return;
    }
    *time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Wildcards as DOS matches them against a name: "?" one character, "*" any
// run, letter case ignored; a pattern ending in ".*" also takes names
// without an extension (so "*.*" is every name).
bool wildcard_match(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    const char* p = pattern;
    const char* n = name;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p && (*p == '?' || fold_lower(*p) == fold_lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

bool pattern_match(const char* pattern, const char* name) {
    if (wildcard_match(pattern, name)) return true;
    const size_t n = std::strlen(pattern);
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*' && !std::strchr(name, '.')) {
        const std::string shorter(pattern, n - 2);
        return wildcard_match(shorter.c_str(), name);
    }
    return false;
}

bool valid_short_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// A name DOS could hold without long names: 1 to 8 characters, optionally a
// dot and 1 to 3 more.
bool valid_short_name(const char* name) {
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return true;
    int base = 0;
    while (name[base] && name[base] != '.') {
        if (!valid_short_name_char(name[base])) return false;
        ++base;
    }
    if (base < 1 || base > 8) return false;
    if (!name[base]) return true;
    const char* ext = name + base + 1;
    int n = 0;
    while (ext[n]) {
        if (!valid_short_name_char(ext[n])) return false;
        ++n;
    }
    return n >= 1 && n <= 3;
}

struct SearchState {
    DIR* dir;
    std::string directory;
    std::string pattern;
    uint8_t mask;
    bool long_names;
    int dots_left; // "." and ".." come first, except in the root
};
SearchState search = {nullptr, {}, {}, 0, false, 0};

bool wanted(uint8_t attributes, uint8_t mask) {
    // Hidden, system and directory entries only when the mask asks for them.
    return (attributes & (0x02 | 0x04 | 0x10) & ~mask) == 0;
}

bool offer(const char* name, DosFindRecord* record) {
    const std::string full = join(search.directory, name);
    struct stat st;
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return false;
    const uint8_t attributes = attributes_of(name, st);
    if (!wanted(attributes, search.mask)) return false;
    if (!search.long_names && !valid_short_name(name)) return false;
    char shown[256];
    const size_t n = std::strlen(name);
    if (n >= sizeof shown) return false;
    for (size_t i = 0; i <= n; ++i) shown[i] = search.long_names ? name[i] : fold_upper(name[i]);
    if (!pattern_match(search.pattern.c_str(), shown)) return false;
    record->attributes = attributes;
    record->size = st.st_size > off_t(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(st.st_size);
    encode_datetime(st.st_mtime, &record->time, &record->date);
    std::memcpy(record->name, shown, n + 1);
    return true;
}

// The volume label a drive's root answers a search for labels with.
bool volume_label(char drive, DosFindRecord* record) {
    std::string label;
    if (drive == 'h') {
        if (!home_directory(&label)) return false;
        label.assign("Home");
    } else if (drive == 'c') {
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) != 0) return false;
        // A DOS label is short: the host's own name, not its domain.
        name[std::strcspn(name, ".")] = 0;
        if (!name[0]) return false;
        label.assign(name);
    } else {
        return false;
    }
    *record = DosFindRecord{};
    record->attributes = 0x08;
    std::memcpy(record->name, label.c_str(), label.size() + 1);
    return true;
}

// A host path made absolute, its links and "." and ".." parts resolved as
// far as it exists.
std::string canonical_host(const std::string& host) {
    std::error_code failed;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(host, failed), failed);
    std::string out = failed ? std::string() : p.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

} // namespace

const char* dosfs_drive_letters() {
    std::string home;
    return home_directory(&home) ? "CH" : "C";
}

bool dosfs_drive_path(const char* path, char* drive_path, size_t capacity) {
    std::string host;
    if (!resolve(path, &host)) return false;
    const std::string where = canonical_host(host);
    if (where.empty() || where[0] != '/') return false;
    std::string home;
    if (home_directory(&home)) home = canonical_host(home);
    std::string out;
    size_t rest = 0;
    if (home.size() > 1 && where.compare(0, home.size(), home) == 0 &&
        (where.size() == home.size() || where[home.size()] == '/')) {
        out.push_back('H');
        rest = home.size();
    } else {
        out.push_back('C');
    }
    out.push_back(':');
    if (where.size() > 1)
        for (size_t i = rest; i < where.size(); ++i) out.push_back(where[i] == '/' ? '\\' : where[i]);
    if (out.size() + 1 > capacity) return false;
    std::memcpy(drive_path, out.c_str(), out.size() + 1);
    return true;
}

bool dosfs_host_path(const char* path, char* host_path, size_t capacity) {
    std::string host;
    if (!resolve(path, &host) || host.size() + 1 > capacity) return false;
    std::memcpy(host_path, host.c_str(), host.size() + 1);
    return true;
}

bool dosfs_open_read(const char* path, uint16_t* handle) {
    std::string host;
    if (!resolve(path, &host)) return false;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    return take_handle(fd, handle);
}

bool dosfs_create(const char* path, uint16_t* handle) {
    std::string host;
    if (!resolve(path, &host)) return false;
    struct stat st;
    // DOS refuses to truncate a read-only file, whoever runs the program.
    if (stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return false;
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return take_handle(fd, handle);
}

bool dosfs_create_new(const char* path, uint16_t* handle) {
    std::string host;
    if (!resolve(path, &host)) return false;
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (take_handle(fd, handle)) return true;
    unlink(host.c_str());
    return false;
}

bool dosfs_read(uint16_t handle, void* destination, uint32_t count, uint32_t* done) {
    *done = 0;
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    if (count > dosfs_transfer_limit) count = dosfs_transfer_limit;
    for (;;) {
        const ssize_t n = read(fd, destination, count);
        if (n >= 0) {
            *done = uint32_t(n);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

bool dosfs_write(uint16_t handle, const void* source, uint32_t count, uint32_t* done) {
    *done = 0;
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    if (count > dosfs_transfer_limit) count = dosfs_transfer_limit;
    const auto* bytes = static_cast<const uint8_t*>(source);
    while (*done < count) {
        const ssize_t n = write(fd, bytes + *done, count - *done);
        if (n > 0) {
            *done += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // DOS reports a full disk as a short count, not as an error.
        return *done > 0 || n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    }
    return true;
}

bool dosfs_close(uint16_t handle) {
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    handles[handle - first_handle] = {false, -1};
    return close(fd) == 0;
}

bool dosfs_seek(uint16_t handle, uint8_t origin, int64_t distance, uint32_t* position) {
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    const int whence = origin == dosfs_seek_start ? SEEK_SET : origin == dosfs_seek_current ? SEEK_CUR : SEEK_END;
    if (origin > dosfs_seek_end) return false;
    const off_t now = lseek(fd, 0, SEEK_CUR);
    const off_t reached = lseek(fd, off_t(distance), whence);
    if (reached < 0) return false;
    if (uint64_t(reached) > 0xFFFFFFFFull) {
        lseek(fd, now, SEEK_SET);
        return false;
    }
    *position = uint32_t(reached);
    return true;
}

bool dosfs_commit(uint16_t handle) {
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    // Devices and pipes cannot be synced; there is nothing to lose there.
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool dosfs_get_datetime(uint16_t handle, uint16_t* time, uint16_t* date) {
    const int fd = fd_of(handle);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    encode_datetime(st.st_mtime, time, date);
    return true;
}

bool dosfs_set_datetime(uint16_t handle, uint16_t time, uint16_t date) {
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    struct tm local = {};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 63;
    local.tm_sec = (time & 31) * 2;
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    if (t == time_t(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

bool dosfs_rename(const char* from, const char* to) {
    std::string host_from, host_to;
    if (!resolve(from, &host_from) || !resolve(to, &host_to)) return false;
    return rename(host_from.c_str(), host_to.c_str()) == 0;
}

bool dosfs_delete(const char* path) {
    std::string host;
    if (!resolve(path, &host)) return false;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(host.c_str()) == 0;
}

bool dosfs_make_directories(const char* path) {
    std::string host;
    if (!resolve(path, &host)) return false;
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '/') continue;
        const std::string part = host.substr(0, i);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (mkdir(part.c_str(), 0755) != 0) return false;
    }
    return true;
}

bool dosfs_get_attributes(const char* path, uint8_t* attributes) {
    std::string host;
    if (!resolve(path, &host)) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    const size_t slash = host.find_last_of('/');
    *attributes = attributes_of(slash == std::string::npos ? host.c_str() : host.c_str() + slash + 1, st);
    return true;
}

bool dosfs_lfn_volume_info(const char* root) {
    std::string host;
    if (!resolve(root, &host)) return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool dosfs_find_first(const char* pattern, uint8_t attribute_mask, bool long_names, DosFindRecord* record) {
    dosfs_find_close();
    if (!pattern) return false;
    const size_t length = strnlen(pattern, dosfs_path_max + 1);
    if (length == 0 || length > size_t(dosfs_path_max)) return false;
    // The directory part ends at the last separator, or after a drive.
    size_t name_start = 0;
    for (size_t i = 0; i < length; ++i)
        if (is_separator(pattern[i]) || (i == 1 && pattern[1] == ':')) name_start = i + 1;
    const std::string name_pattern(pattern + name_start);
    if (attribute_mask == 0x08) {
        const bool drive_root = is_drive(pattern) && (name_start == 2 || (name_start == 3 && is_separator(pattern[2])));
        return drive_root && !name_pattern.empty() && volume_label(fold_lower(pattern[0]), record);
    }
    if (name_pattern.empty()) return false;
    std::string directory;
    if (name_start == 0) {
        directory = ".";
    } else {
        const std::string directory_path(pattern, name_start);
        if (!resolve(directory_path.c_str(), &directory)) return false;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir) return false;
    char real[4096];
    const bool at_root = realpath(directory.c_str(), real) && std::strcmp(real, "/") == 0;
    search = {dir, directory, name_pattern, attribute_mask, long_names, at_root ? 0 : 2};
    return dosfs_find_next(record);
}

bool dosfs_find_next(DosFindRecord* record) {
    if (!search.dir) return false;
    while (search.dots_left > 0) {
        const char* dots = search.dots_left == 2 ? "." : "..";
        --search.dots_left;
        if (offer(dots, record)) return true;
    }
    while (const dirent* e = readdir(search.dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (offer(e->d_name, record)) return true;
    }
    dosfs_find_close();
    return false;
}

void dosfs_find_close() {
    if (search.dir) closedir(search.dir);
    search.dir = nullptr;
}

int dosfs_handles_in_use() {
    int n = 0;
    for (const HostHandle& h : handles) n += h.used ? 1 : 0;
    return n;
}
