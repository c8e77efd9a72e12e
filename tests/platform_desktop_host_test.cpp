// The desktop host's platform side: which session the window is in (from
// the environment, or from a headless script's host line), finding the
// desktop's programs on PATH, running them without a shell under a time
// limit (killed with everything they started), starting them without
// waiting and collecting them afterwards, and the private folder for
// temporary copies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_host.h"
#include "platform/input_backend.h"
#include "support/test_support.h"

namespace {

// Sets environment variables for one test and puts them back afterwards.
class EnvironmentGuard {
public:
    // Records the values and changes nothing. An unset variable is kept apart from an empty one,
    // so each comes back as it was. Variables changed through set but not named here are not put
    // back.
    explicit EnvironmentGuard(std::vector<std::string> names) : names_(std::move(names)) {
        for (const std::string& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvironmentGuard() {
        for (size_t i = 0; i < names_.size(); ++i) set(names_[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // A null value removes the variable, which the session cases need to tell unset from empty.
    static void set(const std::string& name, const char* value) {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

int64_t now_ms() {
    // The monotonic clock does not jump when the system time is set, so the differences hold as
    // durations.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// An executable shell script in `folder`.
std::string tool(const std::string& folder, const std::string& name, const std::string& body) {
    // The body goes into the script as it stands, and the shell sees its quotes and dollar signs.
    // The execute permission is needed for the script to be found and started as a program.
    // Calling this again with the same name replaces the script.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(DesktopSession, FromTheEnvironment) {
    EnvironmentGuard guard({"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"});
    // Switches off any session a script has chosen, so that the environment decides.
    desktop_session_script(false, DesktopSession::none);
    // With no driver named, Wayland wins over X11 when both displays are set, and an empty
    // variable counts as unset. A named driver needs its own display variable: x11 with just a
    // Wayland display gives none, not the other session. Names match in either case but as a
    // whole, so x11vnc is not x11.
    const struct {
        const char* driver;
        const char* wayland;
        const char* x11;
        DesktopSession expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, DesktopSession::none},
        {nullptr, nullptr, ":0", DesktopSession::x11},
        {nullptr, "wayland-0", nullptr, DesktopSession::wayland},
        {nullptr, "wayland-0", ":0", DesktopSession::wayland},
        {nullptr, "", "", DesktopSession::none},
        {"x11", "wayland-0", ":0", DesktopSession::x11},
        {"X11", nullptr, ":1", DesktopSession::x11},
        {"x11", "wayland-0", nullptr, DesktopSession::none},
        {"wayland,x11", "wayland-0", ":0", DesktopSession::wayland},
        {"wayland", nullptr, ":0", DesktopSession::none},
        {"dummy", "wayland-0", ":0", DesktopSession::none},
        {"kmsdrm", nullptr, nullptr, DesktopSession::none},
        {"x11vnc", nullptr, ":0", DesktopSession::none},
    };
    for (const auto& c : cases) {
        EnvironmentGuard::set("SDL_VIDEODRIVER", c.driver);
        EnvironmentGuard::set("WAYLAND_DISPLAY", c.wayland);
        EnvironmentGuard::set("DISPLAY", c.x11);
        EXPECT_EQ(desktop_session(), c.expected) << (c.driver ? c.driver : "-") << " " << (c.wayland ? c.wayland : "-")
                                                 << " " << (c.x11 ? c.x11 : "-");
        EXPECT_EQ(desktop_session_from_environment(), c.expected);
    }
}

TEST(DesktopSession, AHeadlessScriptChoosesItsOwn) {
    EnvironmentGuard guard({"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"});
    EnvironmentGuard::set("SDL_VIDEODRIVER", nullptr);
    EnvironmentGuard::set("WAYLAND_DISPLAY", nullptr);
    // The environment alone would give x11, so each none below shows that the script has the say.
    EnvironmentGuard::set("DISPLAY", ":0");
    ScratchDir dir;
    // Comments and blank lines may stand before a host line, a carriage return at its end is
    // ignored, and a later host line replaces an earlier one. Plain "host on" gives x11.
    const struct {
        const char* script;
        DesktopSession expected;
    } cases[] = {
        {"move 1 1\n", DesktopSession::none},
        {"", DesktopSession::none},
        {"host on\nmove 1 1\n", DesktopSession::x11},
        {"# a host for the clipboard tests\n\nhost on wayland\r\nkey a\n", DesktopSession::wayland},
        {"host on x11\n", DesktopSession::x11},
        {"host on\nhost off\n", DesktopSession::none},
        {"move 1 1\nhost on\n", DesktopSession::none}, // too late: refused when it runs
    };
    for (const auto& c : cases) {
        write_file(dir.file("s.txt"), c.script);
        // Selecting the script is enough to settle the session; nothing is pumped before it is
        // read.
        ASSERT_TRUE(input_select_headless(dir.file("s.txt").c_str(), true));
        EXPECT_EQ(desktop_session(), c.expected) << c.script;
    }
    // Headless without a script has no session, although DISPLAY is set. Selecting SDL afterwards
    // returns the choice to the environment.
    input_select_headless(nullptr, true);
    EXPECT_EQ(desktop_session(), DesktopSession::none);
    input_select_sdl();
    EXPECT_EQ(desktop_session(), DesktopSession::x11);
    // The backend is a global, cleared so that later tests do not meet the one selected here.
    input_backend = nullptr;
}

// Runs a script to its end (or its failure) as the main loop would.
void play_script(const std::string& path) {
    input_select_headless(path.c_str(), true);
    // The bound keeps a script that never reports its end from hanging the tests.
    for (int i = 0; i < 100; ++i) {
        input_backend->pump();
        if (input_backend->input_ended()) break;
    }
}

TEST(DesktopSession, AHostLineAfterOtherCommandsOrMisspeltEndsTheRun) {
    ScratchDir dir;
    write_file(dir.file("late.txt"), "move 1 1\nhost on\n");
    write_file(dir.file("bad.txt"), "host on mir\n");
    // EXPECT_EXIT runs the script in a child process, because the error ends the program with
    // status 255. The text is matched against what the child writes to standard error.
    EXPECT_EXIT(play_script(dir.file("late.txt")), ::testing::ExitedWithCode(255), "host comes before every other command");
    EXPECT_EXIT(play_script(dir.file("bad.txt")), ::testing::ExitedWithCode(255), "or host off");
}

std::vector<std::string> dropped;
// The path is copied into a string, so the record does not depend on the caller's buffer after the
// hook returns.
void record_drop(const char* path) { dropped.push_back(path); }

TEST(DesktopSession, DropfileHandsTheRestOfTheLineToTheHook) {
    ScratchDir dir;
    // Blanks inside a path belong to it, while those at the end of the line are dropped. The
    // second line shows tabs accepted both before the command and between it and its path.
    write_file(dir.file("s.txt"), "dropfile /home/me/My Skins/red one.pcx  \n\tdropfile\trelative.mdl\n");
    input_hooks = InputHooks{};
    input_hooks.drop_file = record_drop;
    dropped.clear();
    play_script(dir.file("s.txt"));
    EXPECT_EQ(dropped, (std::vector<std::string>{"/home/me/My Skins/red one.pcx", "relative.mdl"}));
    // Takes the recorder out again, or a later test's drop would still reach it.
    input_hooks = InputHooks{};
    input_backend = nullptr;
}

TEST(HostPrograms, FoundOnPathAsExecutableFilesOnly) {
    EnvironmentGuard guard({"PATH"});
    ScratchDir dir;
    tool(dir.file("first"), "other", "exit 0");
    write_file(dir.file("first/opener"), "not executable");
    std::filesystem::create_directories(dir.file("second/opener")); // a folder of that name
    const std::string wanted = tool(dir.file("third"), "opener", "exit 0");
    tool(dir.file("fourth"), "opener", "exit 0");
    // The search has to pass a plain file in the first folder and a directory in the second, then
    // stop at the third. The fourth would also match, so finding it would mean the order of PATH
    // was not kept.
    EnvironmentGuard::set("PATH", (dir.file("first") + ":" + dir.file("second") + ":" + dir.file("third") + ":" +
                                   dir.file("fourth"))
                                      .c_str());
    char found[4096];
    ASSERT_TRUE(host_find_program("opener", found, sizeof found));
    EXPECT_EQ(std::string(found), wanted);
    EXPECT_FALSE(host_find_program("missing", found, sizeof found));
    // A name with a slash is refused: it is a path, not something to look up on PATH.
    EXPECT_FALSE(host_find_program("third/opener", found, sizeof found));
    EXPECT_FALSE(host_find_program("", found, sizeof found));
    EXPECT_FALSE(host_find_program("opener", found, 8)) << "a path that does not fit";
    // An empty entry is the current folder, given as a full path.
    tool(dir.path(), "here", "exit 0");
    // The empty entry is the one between the two colons. The expected result lies in the scratch
    // directory, so this part rests on that being the current folder.
    EnvironmentGuard::set("PATH", ("/nonexistent::" + dir.file("first")).c_str());
    ASSERT_TRUE(host_find_program("here", found, sizeof found));
    EXPECT_EQ(std::string(found), dir.file("here"));
    // With PATH unset nothing is found; no default list of folders takes its place.
    EnvironmentGuard::set("PATH", nullptr);
    EXPECT_FALSE(host_find_program("opener", found, sizeof found));
}

TEST(HostPrograms, TheClipboardReaderOfTheSession) {
    EnvironmentGuard guard({"PATH"});
    ScratchDir dir;
    const std::string xclip = tool(dir.file("bin"), "xclip", "exit 0");
    EnvironmentGuard::set("PATH", dir.file("bin").c_str());
    char found[4096];
    // Starts as true so that the false expected below must have been written by the call.
    bool wayland = true;
    desktop_session_script(true, DesktopSession::none);
    EXPECT_FALSE(host_clipboard_reader(found, sizeof found, &wayland)) << "no session, no reader";
    desktop_session_script(true, DesktopSession::x11);
    ASSERT_TRUE(host_clipboard_reader(found, sizeof found, &wayland));
    EXPECT_EQ(std::string(found), xclip);
    EXPECT_FALSE(wayland);
    desktop_session_script(true, DesktopSession::wayland);
    ASSERT_TRUE(host_clipboard_reader(found, sizeof found, &wayland)) << "xclip through XWayland";
    EXPECT_FALSE(wayland);
    // Once wl-paste is there too it is preferred, and the flag turns true. The flag tells which
    // kind of reader was found, not which session is running.
    const std::string wl_paste = tool(dir.file("bin"), "wl-paste", "exit 0");
    ASSERT_TRUE(host_clipboard_reader(found, sizeof found, &wayland));
    EXPECT_EQ(std::string(found), wl_paste);
    EXPECT_TRUE(wayland);
    std::filesystem::remove(xclip);
    desktop_session_script(true, DesktopSession::x11);
    EXPECT_FALSE(host_clipboard_reader(found, sizeof found, &wayland)) << "X11 reads with xclip only";
    // The scripted session is global and would otherwise carry over into later tests.
    desktop_session_script(false, DesktopSession::none);
}

// body is the text of a shell script. output is what the capture must hold, and is empty for each
// result other than done, even when the script had written something first.
struct CaptureCase {
    const char* what;
    std::string body;
    uint32_t limit_ms;
    size_t max_bytes;
    HostRunResult expected;
    std::string output;
};

TEST(HostPrograms, RunToTheirEndWithinTheLimit) {
    ScratchDir dir;
    const std::string bin = dir.file("bin");
    // Left open for children on purpose, so that a runner which does not close it is caught. At 3
    // or above it is not one of the standard streams, which a child has anyway.
    const int open_fd = open(dir.path().c_str(), O_RDONLY); // not close-on-exec
    ASSERT_GE(open_fd, 3);
    // $$ is the script's own process number, so it looks for the descriptor among its own.
    const std::string fd_check = "test -e /proc/$$/fd/" + std::to_string(open_fd) + " && echo leaked || echo clean";
    // The expected bytes of the first case are given with their length, as a plain literal would
    // end at the NUL. In the last case the output ends long before the program does, so the limit
    // has to cover the wait for its exit as well as the reading.
    const std::vector<CaptureCase> cases = {
        {"bytes as written, NUL and all", "printf 'a\\000b\\377'", 2000, 100, HostRunResult::done, std::string("a\0b\xff", 4)},
        {"standard error is not read", "echo err >&2; echo out", 2000, 100, HostRunResult::done, "out\n"},
        {"standard input is empty", "cat", 2000, 100, HostRunResult::done, ""},
        {"the program's descriptors stay behind", fd_check, 2000, 100, HostRunResult::done, "clean\n"},
        {"arguments arrive as given", "printf '%s|' \"$@\"", 2000, 100, HostRunResult::done, "a b|*|$HOME|"},
        {"another exit status", "echo partial; exit 3", 2000, 100, HostRunResult::failed, ""},
        {"ended by a signal", "kill -9 $$", 2000, 100, HostRunResult::failed, ""},
        {"more than wanted", "head -c 100000 /dev/zero", 2000, 1000, HostRunResult::too_large, ""},
        {"a reader that hangs", "sleep 30", 300, 100, HostRunResult::timed_out, ""},
        {"output closed, still running", "echo x; exec >&-; sleep 30", 300, 100, HostRunResult::timed_out, ""},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = tool(bin, "t", c.body);
        // A shell in between would split the first argument and expand the other two. The case
        // that prints its arguments shows them arriving unchanged.
        const char* argv[] = {program.c_str(), "a b", "*", "$HOME", nullptr};
        HostCapture out{};
        const int64_t start = now_ms();
        const HostRunResult r = host_run_capture(argv, c.limit_ms, c.max_bytes, &out);
        // One second of slack for a busy machine, still far below the 30 seconds the hanging
        // scripts would sleep.
        EXPECT_LT(now_ms() - start, int64_t(c.limit_ms) + 1000);
        EXPECT_EQ(int(r), int(c.expected));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.size), c.output);
        host_capture_free(&out);
    }
    close(open_fd);
    // Nothing that cannot be started: no such file, no full path.
    for (const char* program : {"/nonexistent/program", "sh"}) {
        const char* argv[] = {program, nullptr};
        HostCapture out{};
        EXPECT_EQ(int(host_run_capture(argv, 500, 100, &out)), int(HostRunResult::cannot_start)) << program;
        EXPECT_EQ(out.data, nullptr);
    }
    int status;
    // With WNOHANG, -1 means there are no children at all. 0 would mean one still running, and a
    // process number one that had ended without being collected.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left behind";
}

bool process_gone(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    if (!file_exists(stat)) return true;
    const std::string text = read_file(stat);
    // The process name stands in parentheses and may contain one itself, so the last one is
    // searched for. The state letter follows two places on: in "123 (sleep) Z" the parenthesis is
    // at 10 and the Z at 12. A zombie counts as gone, since it runs no more and just waits to be
    // collected. If the process vanishes before the read, the empty text gives false and the next
    // poll settles it.
    const size_t close_paren = text.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < text.size() && text[close_paren + 2] == 'Z';
}

TEST(HostPrograms, AHangingReaderIsKilledWithWhatItStarted) {
    ScratchDir dir;
    // The script notes the number of its background sleep and then waits for it, so both processes
    // are alive when the limit runs out.
    const std::string program =
        tool(dir.file("bin"), "hang", "sleep 30 &\necho $! > " + dir.file("grandchild") + "\nwait");
    const char* argv[] = {program.c_str(), nullptr};
    HostCapture out{};
    EXPECT_EQ(int(host_run_capture(argv, 500, 100, &out)), int(HostRunResult::timed_out));
    ASSERT_TRUE(file_exists(dir.file("grandchild")));
    const pid_t grandchild = pid_t(std::atoi(read_file(dir.file("grandchild")).c_str()));
    ASSERT_GT(grandchild, 0);
    bool gone = false;
    // The kill takes effect a little later, so this polls for up to 200 * 10 ms, about 2 seconds.
    // That is too short for the sleep of 30 seconds to have ended by itself.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = process_gone(grandchild);
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the reader's own child still runs";
}

TEST(HostPrograms, StartedWithoutWaitingAndCollectedAfterwards) {
    ScratchDir dir;
    const std::string record = dir.file("record.txt");
    // The arguments go to a .part file that is then renamed, so the record appears under its own
    // name with its contents complete.
    const std::string program = tool(dir.file("bin"), "opener", "printf '%s\\n' \"$@\" > " + record + ".part; mv " +
                                                                    record + ".part " + record);
    const char* argv[] = {program.c_str(), "/a file/with blanks.mdl", nullptr};
    ASSERT_TRUE(host_start_detached(argv));
    EXPECT_EQ(host_started_pending(), 1);
    const int64_t deadline = now_ms() + 5000;
    // Waits for both the record and the collection. The count of pending programs goes down
    // through host_reap_started, so the loop has to keep calling it.
    while ((host_started_pending() > 0 || !file_exists(record)) && now_ms() < deadline) {
        host_reap_started();
        usleep(5000);
    }
    EXPECT_EQ(host_started_pending(), 0);
    EXPECT_EQ(read_file(record), "/a file/with blanks.mdl\n");
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a zombie was left behind";
    const char* relative[] = {"opener", nullptr};
    // A program without a full path is refused, and must not be counted as pending.
    EXPECT_FALSE(host_start_detached(relative));
    EXPECT_EQ(host_started_pending(), 0);
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself rather than its target. A path that cannot be read gives 0,
    // which equals none of the expected modes.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(HostTemporaryCopies, APrivateFolderACopyPerDropAndNothingLeftAfterwards) {
    EnvironmentGuard guard({"XDG_RUNTIME_DIR", "TMPDIR"});
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("run"));
    EnvironmentGuard::set("XDG_RUNTIME_DIR", dir.file("run").c_str());
    char path[4096], second[4096];
    // The backslash counts as a separator, so just player.mdl is kept of the name.
    ASSERT_TRUE(host_temporary_copy("progs\\player.mdl", "IDPO", 4, path, sizeof path));
    const std::string copy = path;
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix. What follows drop- differs from copy to copy.
    EXPECT_EQ(copy.rfind(dir.file("run/tarn/drop-"), 0), 0u) << copy;
    EXPECT_EQ(std::filesystem::path(copy).filename(), "player.mdl");
    EXPECT_EQ(read_file(copy), "IDPO");
    EXPECT_EQ(mode_of(dir.file("run/tarn")), 0700u);
    EXPECT_EQ(mode_of(copy), 0600u);
    // The same name again gets a folder of its own.
    ASSERT_TRUE(host_temporary_copy("player.mdl", "X", 1, second, sizeof second));
    EXPECT_NE(copy, std::string(second));
    EXPECT_EQ(read_file(copy), "IDPO");
    // Taken as it is, this name would mean the parent folder, so the copy is called "file"
    // instead. Empty contents are accepted.
    ASSERT_TRUE(host_temporary_copy("..", "", 0, second, sizeof second));
    EXPECT_EQ(std::filesystem::path(second).filename(), "file");
    EXPECT_FALSE(host_temporary_copy("x.mdl", "X", 1, second, 10)) << "a path that does not fit";
    host_remove_temporary_copies();
    // The folders of the three copies are gone, while the private folder above them stays.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("run/tarn")));

    // Without a runtime folder: the temporary folder with the user's number.
    EnvironmentGuard::set("XDG_RUNTIME_DIR", nullptr);
    EnvironmentGuard::set("TMPDIR", dir.path().c_str());
    ASSERT_TRUE(host_temporary_folder(path, sizeof path));
    // The temporary folder is shared between users, so the user's number keeps their folders
    // apart.
    EXPECT_EQ(std::string(path), dir.file("tarn-" + std::to_string(geteuid())));
}

TEST(HostTemporaryCopies, AFolderOthersCouldReachIsNotUsed) {
    EnvironmentGuard guard({"XDG_RUNTIME_DIR", "TMPDIR"});
    ScratchDir dir;
    EnvironmentGuard::set("XDG_RUNTIME_DIR", dir.file("open").c_str());
    std::filesystem::create_directories(dir.file("open/tarn"));
    // Set explicitly because the mode of a new folder depends on the umask. An existing folder
    // with the wrong mode is refused.
    chmod(dir.file("open/tarn").c_str(), 0755);
    char path[4096];
    EXPECT_FALSE(host_temporary_copy("a.mdl", "X", 1, path, sizeof path)) << "readable by others";
    EnvironmentGuard::set("XDG_RUNTIME_DIR", dir.file("linked").c_str());
    std::filesystem::create_directories(dir.file("linked"));
    std::filesystem::create_directories(dir.file("elsewhere"));
    // The link's target has the right mode and owner, so the link itself is the one thing left to
    // refuse.
    chmod(dir.file("elsewhere").c_str(), 0700);
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("linked/tarn"));
    EXPECT_FALSE(host_temporary_copy("a.mdl", "X", 1, path, sizeof path)) << "a link";
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));
    EnvironmentGuard::set("XDG_RUNTIME_DIR", dir.file("missing/deeper").c_str());
    // The parent is not created along the way, so a runtime folder that does not exist is a
    // failure.
    EXPECT_FALSE(host_temporary_folder(path, sizeof path)) << "its parent does not exist";
}

} // namespace
