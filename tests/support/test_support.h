// Shared helpers of the test programs.
#pragma once
#include <string>

// A fresh empty directory for one test, removed again by the destructor;
// the test's working directory while it lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Runs a command line through the shell; returns its exit code and stores
// what it wrote to standard output (and standard error, when asked).
int run_command(const std::string& command, std::string* output, std::string* errors = nullptr);

// Path of a built program (tarn, tarn-tool).
std::string built_program(const std::string& name);
// Path under the shared data folder (corpus, data).
std::string shared_path(const std::string& relative);
