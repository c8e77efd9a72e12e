// The settings file on any bytes: it is read, rewritten, read again and
// rewritten again. The second reading must find the values of the first,
// and the second rewrite must give exactly the bytes of the first: a
// rewrite keeps the user's lines and settles every value on its first pass.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

struct Values {
    std::string quakedir, defaultmodel;
    bool has_quakedir, has_defaultmodel;
    int32_t numbers[11];
};

Values current() {
    return {quakedir ? quakedir : "",
            defaultmodel ? defaultmodel : "",
            quakedir != nullptr,
            defaultmodel != nullptr,
            {vidmode, yankee, reversepanning, reversepitch, tmodeshambler, animateplasma, startinonepane,
             defaultlighting, notransculling, nolfns, nowin95}};
}

bool same(const Values& a, const Values& b) {
    return a.quakedir == b.quakedir && a.defaultmodel == b.defaultmodel && a.has_quakedir == b.has_quakedir &&
           a.has_defaultmodel == b.has_defaultmodel && std::memcmp(a.numbers, b.numbers, sizeof a.numbers) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputRun run;
    fuzz::write_scratch(settings_file_name, data, size);
    settings_load();
    const Values first = current();
    fuzz::check(settings_save(), "the settings file could not be rewritten");
    const std::string once = fuzz::read_scratch(settings_file_name);

    fuzz::reset_settings();
    settings_load();
    fuzz::check(same(current(), first), "the rewritten file reads as other values");
    fuzz::check(settings_save(), "the rewritten settings file could not be rewritten");
    fuzz::check(fuzz::read_scratch(settings_file_name) == once, "a second rewrite changed the file");
    return 0;
}
