// The file browser on a directory of 2 000 files (and 20 folders, each
// with one file): opening its node in the tree (the directory searched,
// each folder searched again for a box) and showing its files in the list
// (searched with their pictures, the list laid out and drawn), together
// as a user sees them after one click, and each by itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/gui_screen.h"
#include "editor/browser.h"
#include "files/file_access.h"
#include "gui/tree_view.h"

namespace {

constexpr int file_count = 2000;
constexpr int folder_count = 20;

// The directory in a fresh temporary folder, removed again by the destructor.
struct BigDirectory {
    std::string root;
    BigDirectory() {
        char pattern[] = "/tmp/tarn-bench-XXXXXX";
        root = mkdtemp(pattern);
        const char* const extensions[] = {".mdl", ".pcx", ".bmp", ".lmp", ".txt", ".wav", ".wad", ".dat"};
        for (int i = 0; i < file_count; ++i)
            std::ofstream(root + "/file" + std::to_string(i) + extensions[i % 8]) << "x";
        for (int i = 0; i < folder_count; ++i) {
            const std::string folder = root + "/folder" + std::to_string(i);
            std::filesystem::create_directory(folder);
            std::ofstream(folder + "/inside.txt") << "x";
        }
    }
    ~BigDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// A browser on a 640 × 480 screen with the big directory at hand.
struct BrowserScreen {
    GuiScreen screen{0};
    BigDirectory directory;
    BrowserWindow* browser = nullptr;
    BrowserScreen() {
        lfn_available = 1;
        browser = browser_new();
    }
};

void expand(const std::string& path, benchmark::State& state) {
    TreeNode* node = browser_node_new(path.c_str());
    tree_node_expand(node);
    int32_t children = 0;
    for (const TreeNode* c = node->first_child; c; c = c->next) ++children;
    if (children != folder_count) state.SkipWithError("the folders were not all found");
    tree_node_free(node);
}

void show_list(BrowserWindow* browser, const std::string& path, benchmark::State& state) {
    browser_fill_list(browser->file_list, path.c_str());
    refresh_object(&browser->file_list->list.base);
    if (browser->file_list->list.count != file_count) state.SkipWithError("the files were not all listed");
}

void BM_BrowserExpandAndShowList(benchmark::State& state) {
    BrowserScreen s;
    for (auto _ : state) {
        expand(s.directory.root, state);
        show_list(s.browser, s.directory.root, state);
        benchmark::ClobberMemory();
    }
    per_second(state, "directories/s");
}
BENCHMARK(BM_BrowserExpandAndShowList)->Unit(benchmark::kMillisecond);

void BM_BrowserExpandNode(benchmark::State& state) {
    BrowserScreen s;
    for (auto _ : state) {
        expand(s.directory.root, state);
        benchmark::ClobberMemory();
    }
    per_second(state, "directories/s");
}
BENCHMARK(BM_BrowserExpandNode)->Unit(benchmark::kMillisecond);

void BM_BrowserShowList(benchmark::State& state) {
    BrowserScreen s;
    for (auto _ : state) {
        show_list(s.browser, s.directory.root, state);
        benchmark::ClobberMemory();
    }
    per_second(state, "directories/s");
}
BENCHMARK(BM_BrowserShowList)->Unit(benchmark::kMillisecond);

} // namespace
