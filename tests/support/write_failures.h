// Places a picture cannot be written to, for the writers' failure tests.
// Each works for root too (the suite runs as root in CI, where permission
// bits stop nothing): a full device, a path through a plain file, a missing
// folder, a directory or a read-only file in the picture's place, and a
// file-size limit.
#pragma once
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

struct WriteFailure {
    const char* what;
    std::string path;       // given to the writer, relative to the scratch directory
    std::string reason;     // strerror text expected after "Cannot write PATH: "
    std::string old_bytes;  // what stands at the path before and must stay ("" : nothing)
    bool size_limit = false; // write under a file-size limit
};

// Sets the places up in the current (scratch) directory.
inline std::vector<WriteFailure> make_write_failures() {
    std::vector<WriteFailure> cases;
    struct stat st;
    const bool have_full = stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
    if (have_full) {
        cases.push_back({"a full device", "/dev/full", "No space left on device", ""});
        std::filesystem::create_symlink("/dev/full", "full.pic");
        cases.push_back({"a link to a full device", "full.pic", "No space left on device", ""});
    }
    write_file("plain", "a plain file");
    cases.push_back({"a folder that is a file", "plain/pic", "Not a directory", ""});
    cases.push_back({"a missing folder", "missing/pic", "No such file or directory", ""});
    std::filesystem::create_directory("taken.pic");
    cases.push_back({"a directory in its place", "taken.pic", "Is a directory", ""});
    write_file("locked.pic", "a read-only picture");
    chmod("locked.pic", 0444);
    cases.push_back({"a read-only file in its place", "locked.pic", "Permission denied", "a read-only picture"});
    write_file("limited.pic", "an older picture");
    cases.push_back({"a file-size limit", "limited.pic", "File too large", "an older picture", true});
    return cases;
}

// A file-size limit of `bytes` while it lives, with SIGXFSZ ignored so that
// a write past it fails instead of ending the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_;
    void (*previous_)(int);
};

// Names in the directory that look like left-over temporary files.
inline std::vector<std::string> temporary_files(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(directory)) {
        const std::string name = e.path().filename().string();
        if (name.find('~') != std::string::npos || name.find(".tmp") != std::string::npos) found.push_back(name);
    }
    return found;
}

// After a failure: the path holds what it held before, nothing else was
// left beside it, and /dev/full is still the device.
inline void expect_nothing_left(const WriteFailure& c, const std::string& directory) {
    EXPECT_TRUE(temporary_files(directory).empty()) << c.what << ": " << temporary_files(directory)[0];
    if (!c.old_bytes.empty()) {
        EXPECT_EQ(read_file(c.path), c.old_bytes) << c.what;
    }
    if (c.path.rfind("missing/", 0) == 0) {
        EXPECT_FALSE(std::filesystem::exists("missing")) << c.what;
    }
    if (c.path == "taken.pic") {
        EXPECT_TRUE(std::filesystem::is_directory("taken.pic")) << c.what;
    }
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.what << ": /dev/full was replaced";
    }
}
