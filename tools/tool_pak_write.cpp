// tarn-tool pak-new, pak-add and pak-compact: PAK archives made and filled
// from the shell with the browser's safety. An archive is only ever
// replaced by a whole new one written beside it; pak-new never writes over
// anything that exists.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/pak_writer.h"
#include "tools/tool_commands.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* new_usage = "FILE.pak";
constexpr const char* add_usage = "FILE.pak NAME... [--as=ENTRY]";
constexpr const char* compact_usage = "FILE.pak";
constexpr size_t failure_size = 512;
// Entries hold 32-bit lengths; larger files are refused before they are read.
constexpr long largest_addition = 0x7FFFFFFF;

int run_pak_new(int argc, char** argv) {
    if (argc != 2) return tool_usage("pak-new", new_usage);
    struct stat st;
    if (lstat(argv[1], &st) == 0) return tool_fail("pak-new", argv[1], "already exists (pak-new never writes over a file)");
    char failure[failure_size];
    if (!pak_write_new(argv[1], failure, sizeof failure)) return tool_fail("pak-new", nullptr, "%s", failure);
    return 0;
}

// A plain file's bytes; false with the reason.
bool read_plain_file(const char* path, std::vector<uint8_t>* bytes, std::string* reason) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = "not a file";
        return false;
    }
    if (st.st_size > largest_addition) {
        *reason = "too large for an archive entry";
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *reason = std::strerror(errno);
        return false;
    }
    bytes->resize(size_t(st.st_size));
    const bool whole = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    std::fclose(f);
    if (!whole) *reason = "cannot read all of it";
    return whole;
}

// The entry name of a file added as given: its path with "/" between the
// parts. A path that climbs out of the folder or starts at the root would
// make a name no game looks up, so it needs --as.
bool entry_name_of(const char* path, std::string* name, std::string* reason) {
    *name = path;
    for (char& c : *name)
        if (c == '\\') c = '/';
    while (name->compare(0, 2, "./") == 0) name->erase(0, 2);
    const std::string padded = "/" + *name + "/";
    if ((*name)[0] == '/' || padded.find("/../") != std::string::npos) {
        *reason = "is outside this folder; name its entry with --as=ENTRY";
        return false;
    }
    return true;
}

/*
================
run_pak_add

Every file is read, and every name checked, before the archive is
touched: a missing file or a bad name changes nothing. A name already in
the archive is replaced there.
================
*/
int run_pak_add(int argc, char** argv) {
    const char* archive = nullptr;
    const char* as = nullptr;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const char* v = tool_option_value(argv[i], "--as");
        if (v) {
            if (!*v) return tool_fail("pak-add", nullptr, "bad option %s", argv[i]);
            as = v;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return tool_fail("pak-add", nullptr, "bad option %s", argv[i]);
        } else if (!archive) {
            archive = argv[i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (!archive || files.empty()) return tool_usage("pak-add", add_usage);
    if (as && files.size() != 1) return tool_fail("pak-add", nullptr, "--as names the entry of one file only");

    char failure[failure_size];
    std::vector<std::string> names(files.size());
    std::vector<std::vector<uint8_t>> contents(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string reason;
        if (as) names[i] = as;
        else if (!entry_name_of(files[i], &names[i], &reason)) return tool_fail("pak-add", files[i], "%s", reason.c_str());
        if (!read_plain_file(files[i], &contents[i], &reason)) return tool_fail("pak-add", files[i], "%s", reason.c_str());
        if (!pak_name_fits(names[i].c_str(), failure, sizeof failure))
            return tool_fail("pak-add", files[i], "%s", failure);
    }
    std::vector<PakAddition> additions;
    for (size_t i = 0; i < files.size(); ++i)
        additions.push_back({names[i].c_str(), contents[i].data(), uint32_t(contents[i].size())});
    if (!pak_add(archive, additions.data(), uint32_t(additions.size()), failure, sizeof failure))
        return tool_fail("pak-add", nullptr, "%s", failure);
    return 0;
}

int run_pak_compact(int argc, char** argv) {
    if (argc != 2) return tool_usage("pak-compact", compact_usage);
    char failure[failure_size];
    if (!pak_compact(argv[1], failure, sizeof failure)) return tool_fail("pak-compact", nullptr, "%s", failure);
    return 0;
}

const ToolCommand new_command{"pak-new", new_usage, run_pak_new};
const ToolCommand add_command{"pak-add", add_usage, run_pak_add};
const ToolCommand compact_command{"pak-compact", compact_usage, run_pak_compact};
ToolCommandRegistration new_registration{new_command};
ToolCommandRegistration add_registration{add_command};
ToolCommandRegistration compact_registration{compact_command};

} // namespace
