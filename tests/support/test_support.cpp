#include "support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every test program runs with a home of its own and without the caller's
// XDG folders, however it is started (by CTest or by hand): settings,
// caches and the trash of the user who runs the suite are never read or
// written. A test that needs other places sets them itself.
struct OwnHome {
    OwnHome() {
        setenv("HOME", TARN_TEST_HOME, 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) unsetenv(name);
    }
} own_home;

} // namespace

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/tarn-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
    // Must be read before the change of directory, since the destructor goes back to it.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A missing file reads as an empty string, so use file_exists to tell it from an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

namespace {
std::string slurp(const std::string& path) {
    std::string s = read_file(path);
    std::remove(path.c_str());
    return s;
}
} // namespace

// The redirections follow the command text, so in a list such as "a; b" they cover only b. An exit
// code of 3 returns 3; a shell that did not exit normally returns -1.
int run_command(const std::string& command, std::string* output, std::string* errors) {
    char out_name[] = "/tmp/tarn-out-XXXXXX";
    char err_name[] = "/tmp/tarn-err-XXXXXX";
    close(mkstemp(out_name));
    close(mkstemp(err_name));
    const std::string full = command + " >" + out_name + " 2>" + err_name;
    const int status = std::system(full.c_str());
    // Read even when the caller wants neither text, because slurp also deletes the temporary file.
    const std::string out = slurp(out_name);
    const std::string err = slurp(err_name);
    if (output) *output = out;
    if (errors) *errors = err;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string built_program(const std::string& name) {
    const char* bin = std::getenv("TARN_BIN");
    return std::string(bin ? bin : TARN_BINARY_DIR) + "/" + name;
}

std::string test_data_path(const std::string& name) { return std::string(TARN_SOURCE_DIR) + "/tests/data/" + name; }

std::string corpus_folder() {
    return (std::filesystem::path(TARN_SHARED_DIR) / "corpus/blockquake").lexically_normal().string();
}

std::string corpus_path(const std::string& name) { return corpus_folder() + "/" + name; }

bool corpus_present() {
    std::error_code ignored;
    return std::filesystem::is_directory(corpus_folder(), ignored);
}

// Unset, empty and "0" mean no; any other value, even "no", means yes.
bool corpus_required() {
    const char* value = std::getenv("TARN_REQUIRE_CORPUS");
    return value && value[0] && std::strcmp(value, "0") != 0;
}

std::string corpus_missing_reason() {
    return "the model corpus is not at " + corpus_folder() +
           (corpus_required() ? " (TARN_REQUIRE_CORPUS is set)" : "; corpus test skipped");
}
