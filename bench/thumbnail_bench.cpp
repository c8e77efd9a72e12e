// tarn-tool thumbnail of boss.mdl, the largest corpus model (1944
// triangles), as a file manager runs it: the built tool started as a
// process of its own, from its start to the written picture (goal: under
// 50 ms). With an empty home the colour and lighting tables are built in
// memory on every run; with the user's cache they are read from it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/built_tool.h"
#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "render/lighting.h"

extern char** environ;

namespace {

const std::string model = std::string(TARN_SHARED_DIR) + "/corpus/blockquake/boss.mdl";

bool write_whole(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The caches a run of TARN leaves in ~/.cache/tarn/: the colormap and the
// lighting map (an LMP picture of 256 × 256).
bool make_caches(const std::string& home) {
    const std::string folder = home + "/.cache/tarn";
    if (mkdir((home + "/.cache").c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0) return false;
    std::vector<uint8_t> colours(colormap_bytes), light(lighting_map_file_size);
    build_colormap(colours.data());
    light[1] = 1; // 256, 256 as little-endian words
    light[5] = 1;
    build_lighting_map(light.data() + lighting_map_header_size);
    return write_whole(folder + "/" + colormap_cache_name, colours.data(), colours.size()) &&
           write_whole(folder + "/" + lighting_cache_name, light.data(), light.size());
}

void thumbnail(benchmark::State& state, bool cached, const char* size) {
    struct stat st;
    if (stat(model.c_str(), &st) != 0) {
        state.SkipWithError("the model corpus is missing");
        return;
    }
    char folder[] = "/tmp/tarn-thumbnail-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("cannot make a scratch folder");
        return;
    }
    const std::string home = folder;
    if (cached && !make_caches(home)) state.SkipWithError("cannot write the caches");
    const std::string tool = built_tool_path(), out = home + "/boss.png";
    std::vector<std::string> environment = {"HOME=" + home, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arguments[] = {tool, "thumbnail", model, out, size};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(),
                    arguments[4].data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, envp.data()) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tarn-tool thumbnail failed");
            break;
        }
    }
    std::string clean = "rm -rf " + home;
    if (std::system(clean.c_str()) != 0) state.SkipWithError("cannot remove the scratch folder");
}

void BM_ThumbnailBoss256(benchmark::State& state) { thumbnail(state, false, "256"); }
void BM_ThumbnailBoss256Cached(benchmark::State& state) { thumbnail(state, true, "256"); }
void BM_ThumbnailBoss128(benchmark::State& state) { thumbnail(state, false, "128"); }
void BM_ThumbnailBoss1024(benchmark::State& state) { thumbnail(state, false, "1024"); }
BENCHMARK(BM_ThumbnailBoss256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailBoss256Cached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailBoss128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailBoss1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
