// tarn-tool cat, pak-list and pak-extract: names resolved through the file
// layer exactly as the program resolves them, and PAK archives read from the
// shell.
#include <cstdio>
#include <cstring>

#include "files/file_access.h"
#include "files/pak.h"
#include "tools/tool_commands.h"

namespace {

// Copies file-layer data out in pieces of at most 4096 bytes, or prints the directory of an
// archive. Each handler checks its argument count, opens the environment, then works through a
// handle or an archive, which it closes before the environment on the failure paths too. The
// static objects at the end put the three handlers into the registry.
constexpr uint32_t copy_piece = 4096;

int run_cat(int argc, char** argv) {
    if (argc != 2) return tool_usage("cat", "NAME");
    tool_open_environment();
    FileHandle handle;
    if (!vf_open(argv[1], &handle)) {
        tool_close_environment();
        return tool_fail("cat", argv[1], "cannot open");
    }
    const uint32_t size = vf_size(handle);
    uint8_t piece[copy_piece];
    uint32_t total = 0;
    bool written = true;
    // A file of 10000 bytes goes out as 4096, 4096 and 1808. A read that returns nothing ends the
    // loop early, and the shortfall in total is reported after the clean-up.
    while (written && total < size) {
        const uint32_t want = size - total < copy_piece ? size - total : copy_piece;
        const uint32_t got = vf_read(handle, piece, want);
        if (got == 0) break;
        written = std::fwrite(piece, 1, got, stdout) == got;
        total += got;
    }
    vf_close(handle);
    tool_close_environment();
    // Output may still sit in the stdio buffer, so a full disk can show up only here. The flush
    // stands first in the condition so that it runs even after a failed write.
    written = std::fflush(stdout) == 0 && written;
    // Tested before the size, because a failed write also stops the loop short and would otherwise
    // be blamed on the input file.
    if (!written) return tool_fail("cat", argv[1], "cannot write to standard output");
    if (total != size) return tool_fail("cat", argv[1], "cannot read all of the file");
    return 0;
}

int run_pak_list(int argc, char** argv) {
    if (argc != 2) return tool_usage("pak-list", "FILE");
    tool_open_environment();
    const char* failure = nullptr;
    PakArchive* archive = pak_open_telling(argv[1], &failure);
    if (!archive) {
        tool_close_environment();
        return tool_fail("pak-list", argv[1], "%s", failure);
    }
    for (uint32_t i = 0; i < archive->count; ++i) {
        const PakEntry& entry = archive->directory[i];
        char name[pak_name_size + 1];
        std::memcpy(name, entry.name, pak_name_size);
        name[pak_name_size] = 0;
        std::printf("%u %u %s\n", unsigned(entry.position), unsigned(entry.length), name);
    }
    pak_close(archive);
    tool_close_environment();
    return std::fflush(stdout) == 0 ? 0 : tool_fail("pak-list", argv[1], "cannot write to standard output");
}

int run_pak_extract(int argc, char** argv) {
    if (argc != 4) return tool_usage("pak-extract", "FILE ENTRY OUT");
    tool_open_environment();
    const char* failure = nullptr;
    PakArchive* archive = pak_open_telling(argv[1], &failure);
    if (!archive) {
        tool_close_environment();
        return tool_fail("pak-extract", argv[1], "%s", failure);
    }
    uint32_t index;
    FileHandle handle;
    if (!pak_find_entry(archive, argv[2], &index)) {
        pak_close(archive);
        tool_close_environment();
        return tool_fail("pak-extract", argv[1], "no entry %s", argv[2]);
    }
    // The handle owns the archive from here on: a refused handle has
    // already closed it.
    if (!vf_open_entry(archive, index, true, &handle)) {
        tool_close_environment();
        return tool_fail("pak-extract", argv[1], "cannot open the entry %s", argv[2]);
    }
    SafeWrite writer;
    bool ok = safe_write_begin(&writer, argv[3]);
    const uint32_t size = vf_size(handle);
    uint8_t piece[copy_piece];
    for (uint32_t total = 0; ok && total < size;) {
        const uint32_t want = size - total < copy_piece ? size - total : copy_piece;
        const uint32_t got = vf_read(handle, piece, want);
        ok = got == want && safe_write(&writer, piece, got);
        total += got;
    }
    vf_close(handle); // closes the archive it owns
    if (ok) {
        ok = safe_write_commit(&writer);
    } else {
        safe_write_abort(&writer);
    }
    tool_close_environment();
    return ok ? 0 : tool_fail("pak-extract", argv[3], "cannot write");
}

// The registry stores the addresses of these objects, so they need static storage.
const ToolCommand cat_command{"cat", "NAME", run_cat};
const ToolCommand pak_list_command{"pak-list", "FILE", run_pak_list};
const ToolCommand pak_extract_command{"pak-extract", "FILE ENTRY OUT", run_pak_extract};
const ToolCommandRegistration cat_registration{cat_command};
const ToolCommandRegistration pak_list_registration{pak_list_command};
const ToolCommandRegistration pak_extract_registration{pak_extract_command};

} // namespace
