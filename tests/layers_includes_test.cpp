// The layers, read from the sources: every #include "folder/..." of a layer's
// folder, and of a test named after a layer, must name that folder or one
// below it in TARN_LAYER_ORDER, the order the build links the layers in
// (CMakeLists.txt). Each breach is listed with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> layer_order() {
    std::istringstream words(TARN_LAYER_ORDER);
    std::vector<std::string> order;
    for (std::string w; words >> w;) order.push_back(w);
    return order;
}

// The test groups that are not named after a layer, and the layer whose
// library they link (tests/CMakeLists.txt).
const std::map<std::string, std::string> test_groups_above = {{"session", "app"}, {"tool", "core"}};

// The layer of a file of a layer's folder or of tests/ ("" when none): its
// folder, or for tests/GROUP_*_test.cpp the layer its group links.
std::string layer_of(const fs::path& relative, const std::map<std::string, size_t>& rank) {
    const std::string folder = relative.begin()->string();
    if (rank.count(folder)) return folder;
    if (folder != "tests") return "";
    const std::string name = relative.filename().string();
    const std::string group = name.substr(0, name.find('_'));
    if (rank.count(group)) return group;
    const auto above = test_groups_above.find(group);
    return above == test_groups_above.end() ? "" : above->second;
}

// "file:line: includes folder/name.h", one per include that reaches a layer
// above the file's own.
std::vector<std::string> layer_breaches(const fs::path& root, const std::vector<std::string>& order) {
    std::map<std::string, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    const std::regex include_line(R"(^\s*#\s*include\s*"([a-z_]+)/([^"]+)\")");
    std::vector<std::string> breaches;
    std::vector<fs::path> files;
    std::vector<std::string> folders = order;
    folders.push_back("tests");
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            const fs::path relative = fs::relative(entry.path(), root);
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            if (!layer_of(relative, rank).empty()) files.push_back(relative);
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& relative : files) {
        const size_t own = rank[layer_of(relative, rank)];
        std::ifstream in(root / relative);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            const auto used = rank.find(m[1].str());
            if (used == rank.end() || used->second <= own) continue;
            breaches.push_back(relative.string() + ":" + std::to_string(number) + ": includes " + m[1].str() + "/" +
                               m[2].str());
        }
    }
    return breaches;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

TEST(Layers, TheTableRunsFromBaseToApp) {
    const std::vector<std::string> order = layer_order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "base");
    EXPECT_EQ(order.back(), "app");
}

// The check itself, on a small tree: upward includes are found, those of
// the folder itself, of folders below, of system headers and of folders
// outside the table are not.
TEST(Layers, AnUpwardIncludeIsListedWithItsPlace) {
    ScratchDir dir;
    fs::create_directories(dir.file("core"));
    fs::create_directories(dir.file("gui"));
    fs::create_directories(dir.file("tests"));
    write_file(dir.file("core/a.cpp"), "#include \"core/a.h\"\n#include <vector>\n  # include \"gui/button.h\"\n");
    write_file(dir.file("gui/b.h"), "#include \"core/a.h\"\n#include \"support/x.h\"\n");
    write_file(dir.file("tests/core_a_test.cpp"), "#include \"core/a.h\"\n#include \"gui/b.h\"\n");
    write_file(dir.file("tests/session_a_test.cpp"), "#include \"gui/b.h\"\n");
    EXPECT_EQ(listed(layer_breaches(dir.path(), {"base", "core", "gui", "app"})),
              "core/a.cpp:3: includes gui/button.h\n"
              "tests/core_a_test.cpp:2: includes gui/b.h\n");
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
    EXPECT_EQ(listed(layer_breaches(TARN_SOURCE_DIR, layer_order())), "");
}

} // namespace
