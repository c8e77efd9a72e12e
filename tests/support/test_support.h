// Shared helpers of the test programs.
#pragma once
#include <gtest/gtest.h>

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
// Path of a fixture file kept in the repository under tests/data.
std::string test_data_path(const std::string& name);

// The real model corpus lives outside the repository (it has a licence of its
// own), in the folder corpus_folder() names. Tests that need it start with
// TARN_NEEDS_CORPUS(): without the folder they are skipped, or fail when the
// environment sets TARN_REQUIRE_CORPUS=1 (as CI does), so that a run can
// never pass by skipping them.
std::string corpus_folder();
// Path of one corpus file.
std::string corpus_path(const std::string& name);
bool corpus_present();
bool corpus_required();
// The one-line reason given when the corpus is missing.
std::string corpus_missing_reason();

#define TARN_NEEDS_CORPUS()                                                    \
    do {                                                                       \
        if (!corpus_present()) {                                               \
            if (corpus_required()) FAIL() << corpus_missing_reason();          \
            GTEST_SKIP() << corpus_missing_reason();                           \
        }                                                                      \
    } while (0)
