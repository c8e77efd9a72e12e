#include "editor/model_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "core/memory.h"
#include "model/display_names.h"
#include "model/mdl_writer.h"
#include "model/model.h"
#include "platform/dos_files.h"

namespace {

bool is_plain_file(const std::string& path) {
    uint8_t attributes = 0;
    // Bit 0x10 is the DOS directory attribute, so a folder that happens to have the name does not
    // count as a file.
    return dosfs_get_attributes(path.c_str(), &attributes) && !(attributes & 0x10);
}

bool found_anywhere(const std::string& path) {
    FileHandle handle;
    if (!vf_open(path.c_str(), &handle)) return false;
    vf_close(handle);
    return true;
}

// The part of a name inside an archive named in it ("…\pak0.pak\progs\x.mdl"
// gives "progs\x.mdl"); the name itself otherwise.
std::string inside_archive(const std::string& name) {
    // The bound keeps name[i + 4] in range, and a separator must follow ".pak". In
    // "a\pak0.pak\progs\x.mdl" the dot is at 6, so the result starts at 11.
    for (size_t i = 0; i + 5 <= name.size(); ++i) {
        const bool pak = (name[i] == '.') && std::tolower(uint8_t(name[i + 1])) == 'p' &&
                         std::tolower(uint8_t(name[i + 2])) == 'a' && std::tolower(uint8_t(name[i + 3])) == 'k' &&
                         (name[i + 4] == '\\' || name[i + 4] == '/');
        if (pak) return name.substr(i + 5);
    }
    return name;
}

// The names the loader tries, in its order: as given, with ".mdl" when it
// has no dot, and under progs\.
void loader_names(const std::string& name, std::string out[3], int* count) {
    std::string with_ext = name;
    *count = 0;
    out[(*count)++] = name;
    // "ogre" gives "ogre", "ogre.mdl" and "progs\ogre.mdl"; "ogre.mdl" gives just two names.
    if (name.find('.') == std::string::npos) {
        with_ext += ".mdl";
        out[(*count)++] = with_ext;
    }
    out[(*count)++] = "progs\\" + with_ext;
}

// Folders of a path: everything before its last separator.
std::string folder_of(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Writes the model to `path` safely; a failure says why in `failure`.
bool write_model(Model* model, const char* path, char* failure, size_t failure_capacity) {
    errno = 0;
    if (save_mdl(path, model)) return true;
    const int error = errno ? errno : EIO;
    std::snprintf(failure, failure_capacity, "Cannot save %s: %s", path, std::strerror(error));
    return false;
}

} // namespace

bool model_save_path(const Model* model, char* out, size_t capacity, bool* relocated, const char** refused) {
    *relocated = false;
    if (refused) *refused = nullptr;
    if (!model || !model->file_name || !*model->file_name) return false;
    const std::string name = model->file_name;
    const std::string game = quakedir ? quakedir : "";
    std::string names[3];
    int count = 0;
    loader_names(name, names, &count);
    std::string chosen = name;
    for (int i = 0; i < count; ++i) {
        const std::string& candidate = names[i];
        if (is_plain_file(candidate)) {
            chosen = candidate;
            break;
        }
        if (!game.empty() && is_plain_file(game + candidate)) {
            chosen = game + candidate;
            break;
        }
        if (found_anywhere(candidate)) {
            // Read from an archive: a plain file at the same place in the
            // game directory, never the archive itself. The entry's name
            // comes from the archive and is joined only when it stays there.
            const std::string entry = inside_archive(candidate);
            const char* reason = nullptr;
            if (!pak_entry_name_is_plain(entry.c_str(), &reason)) {
                if (refused) *refused = reason;
                return false;
            }
            chosen = game + entry;
            *relocated = true;
            break;
        }
    }
    if (chosen.size() + 1 > capacity) return false;
    std::memcpy(out, chosen.c_str(), chosen.size() + 1);
    return true;
}

bool model_save(Model* model, char* failure, size_t failure_capacity, char* saved_as, size_t saved_capacity,
                bool* name_refused) {
    char path[512];
    bool relocated = false;
    const char* refused = nullptr;
    const char* shown = model && model->file_name ? model->file_name : "(no name)";
    if (name_refused) *name_refused = false;
    if (!model_save_path(model, path, sizeof path, &relocated, &refused)) {
        if (refused) {
            if (name_refused) *name_refused = true;
            std::snprintf(failure, failure_capacity,
                          "Cannot save %s in the game folder: %s, so it would land outside the folder", shown, refused);
            return false;
        }
        std::snprintf(failure, failure_capacity, "Cannot save %s: %s", shown, std::strerror(ENAMETOOLONG));
        return false;
    }
    if (relocated) {
        const std::string folder = folder_of(path);
        if (!folder.empty() && !dosfs_make_directories(folder.c_str())) {
            std::snprintf(failure, failure_capacity, "Cannot save %s: cannot make the folder %s", path, folder.c_str());
            return false;
        }
    }
    if (!write_model(model, path, failure, failure_capacity)) return false;
    if (saved_as) std::snprintf(saved_as, saved_capacity, "%s", path);
    return true;
}

bool model_save_as(Model* model, const char* path, char* failure, size_t failure_capacity) {
    if (!write_model(model, path, failure, failure_capacity)) return false;
    mem_free(model->file_name);
    model->file_name = mem_strdup(path);
    mem_free(model->display_name);
    model->display_name = nullptr;
    model_display_name(model);
    return true;
}
