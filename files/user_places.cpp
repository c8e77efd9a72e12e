#include "files/user_places.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_access.h"
#include "files/settings.h"

namespace {

bool xdg = false;
// Each folder with its trailing "/", or empty for the current directory.
char config_folder[vf_path_max + 1] = "";
char cache_folder[vf_path_max + 1] = "";
char settings_path[vf_path_max + 1] = "";

// The folder a base-directory variable names, or the default under $HOME.
// A relative value is ignored, as the base-directory rules ask. Empty when
// neither gives an absolute path.
std::string base_folder(const char* variable, const char* under_home) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    folder += under_home;
    return folder;
}

// "<base>/tarn/" into `out` when it leaves room for the longest file name
// kept there.
bool set_folder(char* out, const std::string& base) {
    if (base.empty()) return false;
    std::string folder = base;
    if (folder.back() != '/') folder += '/';
    folder += "tarn/";
    constexpr size_t longest_name = 21; // "TARN.INI.abcdef.tarn~", "colormap.lmp"
    if (folder.size() + longest_name > size_t(vf_path_max)) return false;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

bool settings_file_here() {
    struct stat st;
    return stat(settings_file_name, &st) == 0;
}

// Makes the folder and any missing one above it, private to the user as new
// base folders should be.
bool make_folder(const char* folder) {
    if (!*folder) return true;
    std::string path = folder;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

void user_places_reset() {
    xdg = false;
    config_folder[0] = cache_folder[0] = 0;
    std::strcpy(settings_path, settings_file_name);
}

void user_places_choose(bool caches_here) {
    user_places_reset();
    if (settings_file_here()) return;
    char config[vf_path_max + 1], cache[vf_path_max + 1];
    // Without a home for either folder (or with one too deep for the
    // program's paths) the run keeps to the current directory.
    if (!set_folder(config, base_folder("XDG_CONFIG_HOME", ".config")) ||
        !set_folder(cache, base_folder("XDG_CACHE_HOME", ".cache")))
        return;
    xdg = true;
    std::strcpy(config_folder, config);
    if (!caches_here) std::strcpy(cache_folder, cache);
    std::strcpy(settings_path, config_folder);
    std::strcat(settings_path, settings_file_name);
}

bool user_cache_file_path(const char* name, char* path, size_t capacity) {
    char folder[vf_path_max + 1];
    if (!set_folder(folder, base_folder("XDG_CACHE_HOME", ".cache"))) return false;
    const size_t used = std::strlen(folder), length = std::strlen(name);
    if (used + length + 1 > capacity) return false;
    std::memcpy(path, folder, used);
    std::memcpy(path + used, name, length + 1);
    return true;
}

bool user_places_are_xdg() { return xdg; }

const char* settings_file_path() { return settings_path[0] ? settings_path : settings_file_name; }

bool cache_file_path(const char* name, char* path, size_t capacity) {
    const size_t folder = std::strlen(cache_folder), length = std::strlen(name);
    if (folder + length + 1 > capacity) {
        if (length + 1 > capacity) {
            if (capacity) path[0] = 0;
            return false;
        }
        std::memcpy(path, name, length + 1);
        return false;
    }
    std::memcpy(path, cache_folder, folder);
    std::memcpy(path + folder, name, length + 1);
    return true;
}

bool settings_folder_make() { return make_folder(config_folder); }
bool cache_folder_make() { return make_folder(cache_folder); }
