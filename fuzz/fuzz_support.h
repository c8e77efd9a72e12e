// What every harness shares: a scratch folder of its own process, the
// program-wide state put back to its start values for every input, and the
// checks that turn a leak or a fatal heap error into a finding with a stack.
//
// Harnesses are started by absolute paths (see tools/fuzz.sh): each input
// runs with the scratch folder as its working directory, since the settings
// file and relative names are found there, and the fuzzer's own working
// directory is given back before the input ends.
#pragma once
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "platform/dos_files.h"

namespace fuzz {

// The folder: under $TARN_FUZZ_SCRATCH when set (tools/fuzz.sh points it at
// a folder of its own in RAM and removes that at the end), else in /dev/shm
// (or /tmp), one per process, removed at exit and when a finding ends it.
inline std::string& scratch_path() {
    static std::string path;
    return path;
}

inline void remove_scratch() {
    std::error_code ignored;
    if (!scratch_path().empty()) std::filesystem::remove_all(scratch_path(), ignored);
}

[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "==FINDING== %s\n", what);
    __sanitizer_print_stack_trace();
    remove_scratch();
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition) finding(what);
}

inline void heap_error(const char* text) { finding(text); }

inline void make_scratch(const char* harness) {
    const char* root = std::getenv("TARN_FUZZ_SCRATCH");
    std::string base = root && *root ? root : "";
    if (base.empty()) {
        struct stat st;
        base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    }
    std::string path = base;
    path += "/tarn-fuzz-";
    path += harness;
    path += "-";
    path += std::to_string(getpid());
    if (mkdir(path.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot make the scratch folder %s\n", path.c_str());
        std::exit(1);
    }
    scratch_path() = path;
    std::atexit(remove_scratch);
    __sanitizer_set_death_callback(remove_scratch);
    mem_fatal_hook = heap_error;
}

inline std::string scratch_file(const char* name) { return scratch_path() + "/" + name; }

inline void write_scratch(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(scratch_file(name).c_str(), "wb");
    check(f != nullptr, "cannot write into the scratch folder");
    if (size) check(std::fwrite(data, 1, size, f) == size, "cannot write into the scratch folder");
    std::fclose(f);
}

inline std::string read_scratch(const char* name) {
    std::string bytes;
    FILE* f = std::fopen(scratch_file(name).c_str(), "rb");
    if (!f) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// The settings variables at the values they have before any file is read.
inline void reset_settings() {
    settings_free();
    vidmode = yankee = reversepanning = reversepitch = tmodeshambler = 0;
    animateplasma = startinonepane = 1;
    defaultlighting = 2;
    notransculling = nolfns = nowin95 = 0;
}

// One input's run: the working directory is the scratch folder, the
// program-wide state starts afresh, and on the way out everything must have
// been given back.
class InputRun {
public:
    InputRun() {
        check(getcwd(previous_, sizeof previous_) != nullptr, "cannot tell the working directory");
        check(chdir(scratch_path().c_str()) == 0, "cannot enter the scratch folder");
        reset_settings();
        lfn_available = 1;
    }
    ~InputRun() {
        files_shutdown();
        find_close();
        reset_settings();
        check(dosfs_handles_in_use() == 0, "a file handle was left open");
        if (!mem_all_released()) {
            // Each block still in use is shown with the stack that
            // allocated it.
            __lsan_do_recoverable_leak_check();
            finding("a heap block was never released");
        }
        check(chdir(previous_) == 0, "cannot leave the scratch folder");
    }
    InputRun(const InputRun&) = delete;
    InputRun& operator=(const InputRun&) = delete;

private:
    char previous_[4096];
};

// Reads the input a piece at a time; past its end every piece is zero.
struct InputReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    size_t left() const { return size - at; }
};

} // namespace fuzz
