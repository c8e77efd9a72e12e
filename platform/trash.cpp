#include "platform/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos_files.h"

namespace {

const char* const reason_missing = "There is no such file";
const char* const reason_not_file = "Only files can be moved to the trash";
const char* const reason_no_trash = "There is no trash to move it to";
const char* const reason_move_failed = "It could not be moved to the trash";

bool absolute_env(const char* name, std::string* value) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return false;
    value->assign(v);
    while (value->size() > 1 && value->back() == '/') value->pop_back();
    return true;
}

bool home_trash(std::string* trash) {
    std::string base;
    if (!absolute_env("XDG_DATA_HOME", &base)) {
        std::string home;
        if (!absolute_env("HOME", &home)) {
            const passwd* entry = getpwuid(getuid());
            if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') return false;
            home.assign(entry->pw_dir);
        }
        base = home;
        if (base.size() > 1) base.push_back('/');
        base.append(".local/share");
    }
    trash->assign(base);
    if (trash->size() > 1) trash->push_back('/');
    trash->append("Trash");
    return true;
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The device of the nearest part of the path that exists.
bool device_of(std::string path, dev_t* device) {
    for (;;) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (path == "/" || path == ".") return false;
        path = parent_of(path);
    }
}

// Makes the folder and its missing parents (the new ones readable by the
// user alone, as the trash asks); true when it is a directory afterwards.
bool make_folders(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (path == "/" || path.empty()) return false;
    if (!make_folders(parent_of(path))) return false;
    return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The path as a URL path: every byte but letters, digits, "-._~" and "/"
// as %XX.
std::string url_encoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The n-th name tried for `name` in the trash: the name itself, then
// ".2", ".3", ... before its extension (a leading dot is no extension).
std::string numbered_name(const std::string& name, int n) {
    if (n == 1) return name;
    const size_t dot = name.find_last_of('.');
    const size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    std::string out = name.substr(0, split);
    out.push_back('.');
    out.append(std::to_string(n));
    out.append(name, split, std::string::npos);
    return out;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Claims a name in the trash with its .trashinfo (created exclusively, so
// that two programs never take the same one), then renames the file into
// files/. The info file goes again when the move fails.
bool move_into(const std::string& trash, const std::string& file, const std::string& path_field,
               const char** failure) {
    std::string files = trash, info = trash;
    files.append("/files");
    info.append("/info");
    if (!make_folders(files) || !make_folders(info)) {
        *failure = reason_no_trash;
        return false;
    }
    const size_t slash = file.find_last_of('/');
    const std::string name = file.substr(slash + 1);

    char date[32];
    const time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local) || !std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local)) {
        *failure = reason_move_failed;
        return false;
    }
    std::string contents = "[Trash Info]\nPath=";
    contents.append(url_encoded(path_field));
    contents.append("\nDeletionDate=");
    contents.append(date);
    contents.push_back('\n');

    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = numbered_name(name, n);
        std::string info_path = info;
        info_path.push_back('/');
        info_path.append(candidate);
        info_path.append(".trashinfo");
        std::string target = files;
        target.push_back('/');
        target.append(candidate);
        const int fd = open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *failure = reason_no_trash;
            return false;
        }
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) {
            // A file without its info: the name is taken all the same.
            close(fd);
            unlink(info_path.c_str());
            continue;
        }
        const bool written = write_all(fd, contents) && fsync(fd) == 0;
        const bool closed = close(fd) == 0;
        if (!written || !closed || rename(file.c_str(), target.c_str()) != 0) {
            unlink(info_path.c_str());
            *failure = reason_move_failed;
            return false;
        }
        return true;
    }
    *failure = reason_move_failed;
    return false;
}

// The trash at the top of the file system holding `file`: TOP/.Trash/UID
// when TOP/.Trash is a sticky directory and no link, else TOP/.Trash-UID.
// Its Path= lines are relative to TOP.
bool top_trash(const std::string& file, dev_t device, std::string* trash, std::string* relative) {
    std::string top = parent_of(file);
    while (top != "/") {
        const std::string up = parent_of(top);
        struct stat st;
        if (stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    const std::string uid = std::to_string(getuid());
    std::string admin = top == "/" ? std::string() : top;
    admin.append("/.Trash");
    struct stat st;
    if (lstat(admin.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        trash->assign(admin);
        trash->push_back('/');
        trash->append(uid);
    } else {
        trash->assign(top == "/" ? std::string() : top);
        trash->append("/.Trash-");
        trash->append(uid);
        if (lstat(trash->c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != getuid())) return false;
    }
    relative->assign(file, top == "/" ? 1 : top.size() + 1, std::string::npos);
    return true;
}

} // namespace

bool trash_home_folder(char* folder, size_t capacity) {
    std::string trash;
    if (!home_trash(&trash) || trash.size() + 1 > capacity) return false;
    std::memcpy(folder, trash.c_str(), trash.size() + 1);
    return true;
}

bool trash_file(const char* path, const char** failure) {
    static const char* ignored;
    if (!failure) failure = &ignored;
    char host[PATH_MAX];
    struct stat st;
    if (!path || !dosfs_host_path(path, host, sizeof host) || lstat(host, &st) != 0) {
        *failure = reason_missing;
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        *failure = reason_not_file;
        return false;
    }
    // The folder is resolved, the file itself is not: a link goes to the
    // trash as a link.
    const std::string host_path(host);
    char folder[PATH_MAX];
    if (!realpath(parent_of(host_path).c_str(), folder)) {
        *failure = reason_missing;
        return false;
    }
    std::string file(folder);
    if (file != "/") file.push_back('/');
    file.append(host_path, host_path.find_last_of('/') == std::string::npos ? 0 : host_path.find_last_of('/') + 1,
                std::string::npos);

    std::string trash;
    dev_t trash_device;
    if (home_trash(&trash) && device_of(trash, &trash_device) && trash_device == st.st_dev)
        return move_into(trash, file, file, failure);
    std::string relative;
    if (!top_trash(file, st.st_dev, &trash, &relative)) {
        *failure = reason_no_trash;
        return false;
    }
    return move_into(trash, file, relative, failure);
}
