// tarn-tool thumbs of the whole model corpus (79 models) onto one sheet, run
// as a user runs it: the built tool in a scratch folder, start-up, colour
// tables from their cache after the first run, every model loaded, drawn
// and labelled, and the sheet written. PNG against BMP shows what the
// encoding costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "bench/built_tool.h"

namespace {

const std::string corpus = std::string(TARN_SHARED_DIR) + "/corpus/blockquake";

void thumbs(benchmark::State& state, const char* out, const char* size) {
    struct stat st;
    if (stat(corpus.c_str(), &st) != 0) {
        state.SkipWithError("the model corpus is missing");
        return;
    }
    char folder[] = "/tmp/tarn-thumbs-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("cannot make a scratch folder");
        return;
    }
    std::string command = "cd ";
    command += folder;
    command += " && ";
    command += built_tool_path();
    command += " thumbs ";
    command += corpus;
    command += " ";
    command += out;
    command += " --size=";
    command += size;
    if (std::system(command.c_str()) != 0) state.SkipWithError("tarn-tool thumbs failed");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("tarn-tool thumbs failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * 79);
    std::string clean = "rm -rf ";
    clean += folder;
    if (std::system(clean.c_str()) != 0) state.SkipWithError("cannot remove the scratch folder");
}

void BM_ThumbsCorpusPng(benchmark::State& state) { thumbs(state, "sheet.png", "160x120"); }
void BM_ThumbsCorpusBmp(benchmark::State& state) { thumbs(state, "sheet.bmp", "160x120"); }
void BM_ThumbsCorpusLargeCellsPng(benchmark::State& state) { thumbs(state, "sheet.png", "320x240"); }
BENCHMARK(BM_ThumbsCorpusPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbsCorpusBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbsCorpusLargeCellsPng)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
