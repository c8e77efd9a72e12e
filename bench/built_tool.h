// The benchmarks that run tarn-tool as a user does find the one built
// beside their bench/ folder.
#pragma once
#include <unistd.h>

#include <climits>
#include <string>

inline std::string built_tool_path() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "tarn-tool";
    self[n] = 0;
    std::string path(self);
    path.erase(path.rfind('/'));
    path.erase(path.rfind('/') + 1);
    return path + "tarn-tool";
}
