// The desktop host in whole headless runs: the script's `host on` and a
// clipboard reader on PATH give the status panel its clipboard icon, whose
// double click runs the reader; nowin95, or no reader, leaves it out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

// The clipboard icon's middle on the 640 × 480 screen.
constexpr const char* clipboard_icon = "616 469";

struct HostRun {
    int code = -1;
    std::string out;
    std::string reader_calls; // what the stand-in xclip was asked, one run a line
};

HostRun run_with_reader(const std::string& settings, const std::string& script, bool with_reader) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("bin"));
    if (with_reader) {
        write_file(dir.file("bin/xclip"), "#!/bin/sh\necho \"$*\" >> " + dir.file("calls.txt") + "\nexit 1\n");
        chmod(dir.file("bin/xclip").c_str(), 0755);
    }
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\n" + settings);
    write_file(dir.file("script.txt"), script);
    HostRun r;
    // The stand-in alone on PATH: a reader installed on the machine must not count.
    r.code = run_command("cd " + dir.path() + " && PATH=" + dir.file("bin") + " " + built_program("tarn") +
                             " --headless --script=script.txt </dev/null",
                         &r.out);
    if (file_exists(dir.file("calls.txt"))) r.reader_calls = read_file(dir.file("calls.txt"));
    return r;
}

const std::string double_click = std::string("move ") + clipboard_icon + "\ndown left\nup left\ndown left\nup left\npass 2\n";

TEST(SessionHost, HostOnWithAReaderGivesTheClipboardIcon) {
    const HostRun r = run_with_reader("", "host on\n" + double_click, true);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.reader_calls, "-selection clipboard -t image/bmp -o\n-selection clipboard -t image/png -o\n");
}

TEST(SessionHost, NoHostWithoutTheScriptsAskingWithNowin95OrWithoutAReader) {
    const struct {
        const char* what;
        std::string settings;
        std::string script;
        bool reader;
    } cases[] = {
        {"no host line", "", double_click, true},
        {"nowin95", "nowin95=1\r\n", "host on\n" + double_click, true},
        {"no reader", "", "host on\n" + double_click, false},
    };
    for (const auto& c : cases) {
        const HostRun r = run_with_reader(c.settings, c.script, c.reader);
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_EQ(r.reader_calls, "") << c.what;
    }
}

} // namespace
