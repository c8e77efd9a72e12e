#include "devices/windows_host.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "platform/desktop_host.h"
#include "platform/dos_files.h"

uint8_t windows_present = 0;

namespace {

constexpr size_t host_path_capacity = 4096;

// The full host path of a plain file that `name` stands for, as the file
// layer would find it: as given, then in the game directory.
bool plain_file(const char* name, char* full) {
    const char* tries[2] = {name, make_quake_path(name)};
    for (const char* t : tries) {
        char host[dosfs_path_max + 1];
        struct stat st;
        if (!t || !dosfs_host_path(t, host, sizeof host)) continue;
        if (stat(host, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char resolved[PATH_MAX];
        if (!realpath(host, resolved) || std::strlen(resolved) >= host_path_capacity) continue;
        std::strcpy(full, resolved);
        return true;
    }
    return false;
}

// Anything else the file layer reads (an archive's entry) goes to a
// temporary copy that the opener can be given.
bool temporary_copy(const char* name, char* full) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!vf_load_whole(name, &data, &size)) return false;
    const bool ok = host_temporary_copy(path_file_part(name), data, size, full, host_path_capacity);
    mem_free(data);
    return ok;
}

} // namespace

void detect_windows() {
    windows_present = 0;
    if (nowin95) return;
    char reader[host_path_capacity];
    if (host_clipboard_reader(reader, sizeof reader, nullptr)) windows_present = 1;
}

bool start_dropped_file(const char* path) {
    host_reap_started();
    if (!path || !*path) return false;
    char opener[host_path_capacity];
    if (!host_find_program("xdg-open", opener, sizeof opener)) return false;
    char* file = static_cast<char*>(std::malloc(host_path_capacity));
    if (!file) return false;
    bool ok = plain_file(path, file) || temporary_copy(path, file);
    if (ok) {
        const char* argv[] = {opener, file, nullptr};
        ok = host_start_detached(argv);
    }
    std::free(file);
    return ok;
}
