// Compacting an archive of many small entries, a third of them sharing the
// data of another entry and a stretch of unreachable bytes between each:
// every stretch is kept once, so the time grows as n log n with the entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_access.h"
#include "files/pak_writer.h"

namespace {

void put_le32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// The archive's bytes: `count` entries of 16 bytes, each followed by 4 bytes
// no entry reaches; every third entry shares the data of the entry before.
std::string many_entry_archive(int count) {
    std::string data, directory;
    uint32_t last = 12;
    for (int i = 0; i < count; ++i) {
        std::string name = std::string("maps/piece").append(std::to_string(i)).append(".dat");
        name.resize(56, '\0');
        directory += name;
        uint32_t at = uint32_t(12 + data.size());
        if (i % 3 == 2) {
            at = last;
        } else {
            data += std::string(16, char('a' + i % 26));
            data += "junk";
        }
        put_le32(&directory, at);
        put_le32(&directory, 16);
        last = at;
    }
    std::string out = "PACK";
    put_le32(&out, uint32_t(12 + data.size()));
    put_le32(&out, uint32_t(directory.size()));
    return out + data + directory;
}

// Argument: the number of entries.
void BM_PakCompact(benchmark::State& state) {
    char pattern[] = "/tmp/tarn-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string path = root + "/many.pak";
    const std::string bytes = many_entry_archive(int(state.range(0)));
    vhandle_table_create();
    char failure[512];
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary) << bytes;
        state.ResumeTiming();
        if (!pak_compact(path.c_str(), failure, sizeof failure)) state.SkipWithError(failure);
    }
    files_shutdown();
    std::filesystem::remove_all(root);
    state.counters["entries/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PakCompact)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
