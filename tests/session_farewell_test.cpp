// The farewell effect as a user sees it: the program runs in a
// pseudo-terminal with tmodeshambler set, draws the Shambler in shade
// characters on the terminal's alternate screen, ends normally when a key
// is typed, and leaves the terminal's modes as they were; also when a
// signal ends it, and never when its output is no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

const std::string enter_screen = "\x1b[?1049h";
const std::string leave_screen = "\x1b[?1049l";
const std::string dark_shade = "\u2593";
const std::string light_shade = "\u2591";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A closed box of twelve triangles, 64 units a side, in a skin of one
// colour: something for the show to draw when no Shambler is at hand.
std::string box_model() {
    MdlBuilder b;
    b.scale[0] = b.scale[1] = b.scale[2] = 0.25f;
    b.scale_origin[0] = b.scale_origin[1] = b.scale_origin[2] = -32;
    b.bounding_radius = 56;
    b.add_skin(254);
    BuilderFrame frame;
    frame.name = "stand1";
    for (int i = 0; i < 8; ++i) {
        frame.vertices.push_back({uint8_t(i & 1 ? 255 : 0), uint8_t(i & 2 ? 255 : 0), uint8_t(i & 4 ? 255 : 0),
                                  uint8_t(i * 20)});
        b.skin_vertices.push_back({0, (i & 1) * 7, (i & 2) ? 3 : 0});
    }
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        b.triangles.push_back({1, f[0], f[1], f[2]});
        b.triangles.push_back({1, f[0], f[2], f[3]});
    }
    b.add_frame(frame);
    BuilderFrame walk = frame;
    walk.name = "walk1";
    b.add_frame(walk);
    return b.bytes();
}

struct PtyRun {
    std::string output;      // everything the program wrote on the terminal
    int status = -1;         // from waitpid
    bool finished = false;   // ended within the time allowed
    bool modes_kept = false; // the terminal's modes afterwards equal those before
};

// Runs tarn headless in `dir` on a fresh pseudo-terminal (80 × 50) with
// the script "quit". Once the output holds `wait_for` (when not empty),
// `act` is done: a key typed (key != 0) or a signal sent (signal_number).
PtyRun run_in_pty(const ScratchDir& dir, const std::string& wait_for, char key, int signal_number = 0) {
    PtyRun run;
    write_file(dir.file("script.txt"), "quit\n");
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 50;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    termios before;
    tcgetattr(slave, &before);
    const std::string program = built_program("tarn");
    const std::string script_flag = "--script=" + dir.file("script.txt");
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), "--headless", script_flag.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int64_t deadline = now_ms() + 30000;
    bool acted = wait_for.empty() && key == 0 && signal_number == 0;
    for (;;) {
        if (!acted && !wait_for.empty() && contains(run.output, wait_for)) {
            if (key) {
                const ssize_t n = write(master, &key, 1);
                EXPECT_EQ(n, 1);
            }
            if (signal_number) kill(child, signal_number);
            acted = true;
        }
        const int64_t left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, int(left < 100 ? left : 100)) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) run.output.append(buffer, size_t(n));
            if (n <= 0 && waitpid(child, &run.status, WNOHANG) == child) {
                run.finished = true;
                break;
            }
        } else if (waitpid(child, &run.status, WNOHANG) == child) {
            // Whatever is still in the terminal's buffer.
            char buffer[4096];
            ssize_t n;
            fcntl(master, F_SETFL, O_NONBLOCK);
            while ((n = read(master, buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
            run.finished = true;
            break;
        }
    }
    if (!run.finished) {
        kill(child, SIGKILL);
        waitpid(child, &run.status, 0);
    }
    termios after;
    tcgetattr(slave, &after);
    run.modes_kept = after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                     after.c_cflag == before.c_cflag && after.c_lflag == before.c_lflag &&
                     std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0;
    close(master);
    close(slave);
    return run;
}

// The text the show drew, from the switch to the alternate screen to the
// switch back.
std::string show_text(const std::string& output) {
    const size_t from = output.find(enter_screen), to = output.find(leave_screen);
    if (from == std::string::npos || to == std::string::npos || to < from) return "";
    return output.substr(from, to - from);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The colour changes of a text: the parameters of every SGR sequence
// other than the reset and black on black, the picture's background.
size_t colour_changes(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        if (end >= text.size() || text[end] != 'm') continue;
        const std::string parameters = text.substr(at + 2, end - at - 2);
        if (parameters != "0" && parameters != "30;40") ++n;
    }
    return n;
}

// The game directory with TARN.INI asking for the show, and the model as
// progs/shambler.mdl when one is given.
void make_game(const ScratchDir& dir, const std::string& model_bytes, const std::string& model_link = "") {
    std::filesystem::create_directories(dir.file("id1/progs"));
    if (!model_bytes.empty()) write_file(dir.file("id1/progs/shambler.mdl"), model_bytes);
    if (!model_link.empty()) std::filesystem::create_symlink(model_link, dir.file("id1/progs/shambler.mdl"));
    write_file(dir.file("TARN.INI"), "quakedir=" + dir.path() + "/id1/\r\ntmodeshambler=1\r\n");
}

void expect_normal_end(const PtyRun& run) {
    EXPECT_TRUE(run.finished) << run.output;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(contains(run.output, "Happy Quaking!")) << run.output;
    EXPECT_TRUE(run.modes_kept);
}

TEST(FarewellSession, TheShowRunsUntilAKeyAndPutsTheTerminalBack) {
    ScratchDir dir;
    make_game(dir, box_model());
    // The last row of a whole picture, then the end of its colours.
    const PtyRun run = run_in_pty(dir, "\x1b[50;1H", 'x');
    expect_normal_end(run);
    const std::string show = show_text(run.output);
    ASSERT_FALSE(show.empty()) << run.output;
    EXPECT_TRUE(contains(run.output, "And now for something completely useless..."));
    EXPECT_LT(run.output.find("And now for something"), run.output.find(enter_screen));
    EXPECT_LT(run.output.find(leave_screen), run.output.find("Happy Quaking!"));
    // The cursor was hidden for the show and is shown again.
    EXPECT_TRUE(contains(show, "\x1b[?25l"));
    EXPECT_TRUE(contains(run.output.substr(run.output.find(leave_screen) - 16), "\x1b[?25h"));
    // 80 × 50 cells, some of them the box in colours other than black.
    EXPECT_GE(count_of(show, dark_shade) + count_of(show, light_shade), size_t(80 * 50));
    EXPECT_GT(colour_changes(show), 0u) << "the box was not drawn";
}

TEST(FarewellSession, TheRealShamblerShowsInShadeCharacters) {
    TARN_NEEDS_CORPUS();
    ScratchDir dir;
    make_game(dir, "", corpus_path("shambler.mdl"));
    const PtyRun run = run_in_pty(dir, "\x1b[50;1H", ' ');
    expect_normal_end(run);
    const std::string show = show_text(run.output);
    // The last picture: every row, and more than a few cells of the model
    // (anything but black on black) in it.
    const size_t last = show.rfind("\x1b[1;1H");
    ASSERT_NE(last, std::string::npos);
    const std::string picture = show.substr(last);
    for (int row = 1; row <= 50; ++row) EXPECT_TRUE(contains(picture, "\x1b[" + std::to_string(row) + ";1H")) << row;
    EXPECT_GT(colour_changes(picture), 20u);
    EXPECT_GT(count_of(picture, light_shade), 20u);
}

TEST(FarewellSession, WithoutAShamblerTheProgramEndsNormally) {
    ScratchDir dir;
    make_game(dir, "");
    const PtyRun run = run_in_pty(dir, "", 0);
    expect_normal_end(run);
    EXPECT_FALSE(contains(run.output, enter_screen));
    EXPECT_FALSE(contains(run.output, "And now for something"));
}

TEST(FarewellSession, ASignalDuringTheShowStillPutsTheTerminalBack) {
    ScratchDir dir;
    make_game(dir, box_model());
    const PtyRun run = run_in_pty(dir, "\x1b[50;1H", 0, SIGTERM);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    EXPECT_TRUE(contains(run.output, leave_screen));
    EXPECT_TRUE(run.modes_kept);
}

TEST(FarewellSession, OutputThatIsNoTerminalGetsNoShow) {
    ScratchDir dir;
    make_game(dir, box_model());
    write_file(dir.file("script.txt"), "quit\n");
    std::string out;
    const int code = run_command("cd " + dir.path() + " && " + built_program("tarn") +
                                     " --headless --script=script.txt </dev/null",
                                 &out);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(contains(out, enter_screen));
    EXPECT_FALSE(contains(out, dark_shade));
    EXPECT_TRUE(contains(out, "Happy Quaking!"));
}

} // namespace
