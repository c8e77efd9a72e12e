// TARN under a real X server with real input events: Xvfb for the display,
// xdotool for the mouse and the keyboard, xclip for the clipboard. A click
// whose press and release arrive together opens the file browser, and a
// quick double click on the clipboard icon opens the clipboard's picture.
// Skipped where one of the three programs is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

bool on_path(const char* program) {
    return run_command(std::string("command -v ") + program, nullptr) == 0;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A process started in the background through the shell, whose id the
// shell wrote down; ended again (by that id) when the test is done.
class Background {
public:
    Background(const std::string& command, const std::string& pid_file) : pid_file_(pid_file) {
        std::system(("(" + command + ") & echo $! > " + pid_file).c_str());
        pid_ = std::atoi(read_file(pid_file).c_str());
    }
    ~Background() { stop(); }
    bool running() const { return pid_ > 0 && kill(pid_, 0) == 0 && !exited(); }
    // Waits up to `ms` for the process to end by itself.
    bool ended_within(int ms) const {
        for (int t = 0; t < ms; t += 50) {
            if (!running()) return true;
            pause_ms(50);
        }
        return !running();
    }
    void stop() {
        if (pid_ <= 0) return;
        if (running()) kill(pid_, SIGTERM);
        ended_within(2000);
        if (running()) kill(pid_, SIGKILL);
        pid_ = 0;
    }

private:
    // A child of the shell that has ended is a zombie until the shell's
    // parent (init) reaps it; /proc says so.
    bool exited() const {
        const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
        const size_t close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
    }
    std::string pid_file_;
    int pid_ = 0;
};

// A 24-bit BMP of one colour.
std::string solid_bmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    const int row = (width * 3 + 3) & ~3;
    const uint32_t image = uint32_t(row * height), size = 54 + image;
    std::string s(size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    };
    s[0] = 'B';
    s[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    s[26] = 1;
    s[28] = 24;
    put32(34, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y) * row + size_t(x) * 3;
            s[at] = char(b);
            s[at + 1] = char(g);
            s[at + 2] = char(r);
        }
    return s;
}

class RealX : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xdotool", "xclip"})
            if (!on_path(program)) GTEST_SKIP() << program << " is not installed (tools/install-deps.sh brings it)";
        // Xvfb picks a free display and writes its number.
        xvfb_ = std::make_unique<Background>(
            "exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>" + dir_.file("display.txt") +
                " >/dev/null 2>&1",
            dir_.file("xvfb.pid"));
        for (int t = 0; t < 100 && read_file(dir_.file("display.txt")).find('\n') == std::string::npos; ++t)
            pause_ms(50);
        std::string number = read_file(dir_.file("display.txt"));
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
        std::filesystem::create_directories(dir_.file("home"));
        std::filesystem::create_directories(dir_.file("id1"));
    }
    void TearDown() override {
        if (tarn_) x("key Escape");
        if (tarn_ && !tarn_->ended_within(3000)) ADD_FAILURE() << "TARN did not end on ESC";
        tarn_.reset();
        xvfb_.reset();
    }

    // Runs a command in the test's own session: its display, its home.
    int session(const std::string& command, std::string* out = nullptr) {
        return run_command("cd " + dir_.path() + " && env -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_CACHE_HOME "
                           "-u XDG_DATA_HOME HOME=" + dir_.file("home") + " DISPLAY=" + display_ + " " + command,
                           out);
    }
    int x(const std::string& xdotool_words) { return session("xdotool " + xdotool_words); }

    void start_tarn() {
        write_file(dir_.file("TARN.INI"), "quakedir=" + dir_.path() + "/id1/\r\n");
        tarn_ = std::make_unique<Background>(
            "cd " + dir_.path() + " && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=" + dir_.file("home") +
                " DISPLAY=" + display_ + " " + built_program("tarn") + " </dev/null >" + dir_.file("tarn.out") +
                " 2>&1",
            dir_.file("tarn.pid"));
        std::string id;
        session("timeout 10 xdotool search --sync --name '^TARN$' | head -1", &id);
        while (!id.empty() && id.back() == '\n') id.pop_back();
        window_ = id;
        ASSERT_FALSE(window_.empty()) << read_file(dir_.file("tarn.out"));
        pause_ms(500);
    }

    // The screen as the S key writes it, as palette indices.
    std::vector<uint8_t> screen() {
        std::remove(dir_.file("tarnpic.gif").c_str());
        x("mousemove --window " + window_ + " 320 300 key s");
        for (int t = 0; t < 60 && !file_exists(dir_.file("tarnpic.gif")); ++t) pause_ms(50);
        pause_ms(100);
        const GifRead gif = read_gif_with_giflib(dir_.file("tarnpic.gif"));
        EXPECT_TRUE(gif.ok || !gif.frames.empty()) << gif.error;
        return gif.frames.empty() ? std::vector<uint8_t>{} : gif.frames[0].pixels;
    }
    static int changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    ScratchDir dir_;
    std::string display_, window_;
    std::unique_ptr<Background> xvfb_, tarn_;
};

TEST_F(RealX, AQuickClickOpensTheBrowserAndAQuickDoubleClickTheClipboardsPicture) {
    write_file(dir_.file("red.bmp"), solid_bmp(96, 96, 255, 0, 0));
    ASSERT_EQ(session("xclip -selection clipboard -t image/bmp -i red.bmp"), 0);
    start_tarn();
    const std::vector<uint8_t> before = screen();
    ASSERT_EQ(before.size(), size_t(640 * 480));

    // "File browser" in the top bar: press and release sent back to back.
    x("mousemove --window " + window_ + " 66 10 click 1");
    pause_ms(700);
    const std::vector<uint8_t> with_browser = screen();
    EXPECT_GT(changed(before, with_browser), 40000) << "no browser opened";

    // The clipboard icon in the status panel: two quick clicks 120 ms apart.
    x("mousemove --window " + window_ + " 616 469 click --repeat 2 --delay 120 1");
    pause_ms(1500);
    const std::vector<uint8_t> with_picture = screen();
    EXPECT_GT(changed(with_browser, with_picture), 96 * 96) << "no image viewer opened";
    EXPECT_TRUE(tarn_->running()) << read_file(dir_.file("tarn.out"));
}

} // namespace
