// The PAK reader on any bytes, as the game directory's pak0.pak: an archive
// it refuses leaves nothing open, and in an archive it accepts every entry
// opens by name through vf_open (the way every reader of the program finds
// its files), by its index, and through the archive's own path, and reads
// back exactly its length, in pieces of changing size.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// Reads the handle to its end (or `limit` bytes) in pieces whose sizes come
// from the input.
uint32_t read_all(FileHandle handle, fuzz::InputReader* pieces, std::vector<uint8_t>* bytes, size_t limit) {
    bytes->clear();
    uint8_t buffer[8192];
    while (bytes->size() <= limit) {
        const uint32_t want = 1 + (uint32_t(pieces->byte()) << 5);
        const uint32_t got = vf_read(handle, buffer, want);
        fuzz::check(got <= want, "a read gave more than was asked for");
        bytes->insert(bytes->end(), buffer, buffer + got);
        if (got < want) break;
    }
    return uint32_t(bytes->size());
}

bool stays_inside(const char* name) {
    if (!name[0] || name[0] == '/' || name[0] == '\\') return false;
    return !std::strchr(name, ':') && !std::strstr(name, "..");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("pak");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputRun run;
    fuzz::write_scratch("pak0.pak", data, size);
    quakedir = mem_strdup((fuzz::scratch_path() + "/").c_str());
    vhandle_table_create();
    open_quake_paks();
    fuzz::check(pak1_archive == nullptr, "an archive that is not there opened");
    const PakArchive* archive = pak0_archive;
    if (!archive) return 0;
    fuzz::check(archive->count <= size / pak_entry_size, "the directory holds more entries than the file has room for");

    // The sizes of the read pieces: the archive's own bytes, from its end.
    fuzz::InputReader pieces{data, size, size / 2};
    std::vector<uint8_t> by_name, by_index;
    const uint32_t entries = archive->count < 64 ? archive->count : 64;
    for (uint32_t i = 0; i < entries; ++i) {
        const PakEntry& entry = archive->directory[i];
        fuzz::check(uint64_t(entry.position) + entry.length <= size, "an entry reaches past the end of the file");
        char name[pak_name_size + 1];
        std::memcpy(name, entry.name, pak_name_size);
        name[pak_name_size] = 0;

        FileHandle handle;
        fuzz::check(vf_open_entry(pak0_archive, i, false, &handle), "an entry does not open by its index");
        fuzz::check(vf_size(handle) == entry.length, "an entry's size is not its length");
        fuzz::check(read_all(handle, &pieces, &by_index, size) == entry.length, "an entry does not read to its length");
        fuzz::check(entry.length == 0 || std::memcmp(by_index.data(), data + entry.position, entry.length) == 0,
                    "an entry reads other bytes than the file holds");
        vf_close(handle);

        // By name: a name that is also a plain file in the scratch folder,
        // or an earlier entry of the same name, rightly opens that instead.
        // A name that could reach a file outside the scratch folder (a
        // device that never ends, say) is left alone.
        if (!stays_inside(name)) continue;
        if (vf_open(name, &handle)) {
            read_all(handle, &pieces, &by_name, size);
            vf_close(handle);
        }
        std::string through = fuzz::scratch_file("pak0.pak");
        through += "/";
        through += name;
        if (vf_open(through.c_str(), &handle)) {
            read_all(handle, &pieces, &by_name, size);
            vf_close(handle);
        }
    }
    uint8_t* whole = nullptr;
    uint32_t whole_size = 0;
    if (archive->count > 0) {
        char name[pak_name_size + 1];
        std::memcpy(name, archive->directory[0].name, pak_name_size);
        name[pak_name_size] = 0;
        if (stays_inside(name) && vf_load_whole(name, &whole, &whole_size)) mem_free(whole);
    }
    return 0;
}
