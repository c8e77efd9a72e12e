// The file layer under the loads the program makes: whole entries out of a
// Quake-sized archive by name (each name is first looked for on the disk,
// case-insensitively, before the archives), and plain files in pieces.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"

namespace {

constexpr int entry_count = 340; // about as many as Quake's pak0.pak
constexpr uint32_t entry_bytes = 8192;

void put_le32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// A game directory with pak0.pak in a fresh temporary directory, which is
// also made the working directory; removed again by the destructor.
struct QuakeTree {
    std::string root;
    std::string previous;
    QuakeTree() {
        char pattern[] = "/tmp/tarn-bench-XXXXXX";
        root = mkdtemp(pattern);
        previous = std::filesystem::current_path().string();
        std::filesystem::create_directories(root + "/quake/id1");
        std::string data, directory;
        for (int i = 0; i < entry_count; ++i) {
            std::string name = "progs/model" + std::to_string(i) + ".mdl";
            name.resize(56, '\0');
            directory += name;
            put_le32(&directory, uint32_t(12 + data.size()));
            put_le32(&directory, entry_bytes);
            data.append(entry_bytes, char(i));
        }
        std::string pak = "PACK";
        put_le32(&pak, uint32_t(12 + data.size()));
        put_le32(&pak, uint32_t(directory.size()));
        std::ofstream(root + "/quake/id1/pak0.pak", std::ios::binary) << pak << data << directory;
        std::ofstream(root + "/plain.bin", std::ios::binary) << std::string(1 << 20, 'p');
        std::filesystem::current_path(root);
        quakedir = mem_strdup((root + "/quake/id1/").c_str());
        open_quake_paks();
        vhandle_table_create();
    }
    ~QuakeTree() {
        files_shutdown();
        settings_free();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }
};

void BM_LoadArchiveEntryByName(benchmark::State& state) {
    QuakeTree tree;
    int i = 0;
    for (auto _ : state) {
        // The last entries of the file sit first in the ordered directory.
        const std::string name = "PROGS\\MODEL" + std::to_string((i++ * 7) % entry_count) + ".MDL";
        uint8_t* data;
        uint32_t size;
        if (!vf_load_whole(name.c_str(), &data, &size)) state.SkipWithError("entry not found");
        mem_free(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * entry_bytes);
}
BENCHMARK(BM_LoadArchiveEntryByName);

void BM_FindEntry(benchmark::State& state) {
    QuakeTree tree;
    int i = 0;
    for (auto _ : state) {
        const std::string name = "progs/model" + std::to_string((i++ * 7) % entry_count) + ".mdl";
        uint32_t index;
        benchmark::DoNotOptimize(pak_find_entry(pak0_archive, name.c_str(), &index));
    }
}
BENCHMARK(BM_FindEntry);

void BM_LoadPlainFile(benchmark::State& state) {
    QuakeTree tree;
    for (auto _ : state) {
        uint8_t* data;
        uint32_t size;
        if (!vf_load_whole("PLAIN.BIN", &data, &size)) state.SkipWithError("file not found");
        mem_free(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}
BENCHMARK(BM_LoadPlainFile);

} // namespace
