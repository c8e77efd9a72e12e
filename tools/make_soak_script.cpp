// tarn-soak-script: writes a seeded random input script for the headless
// program (tarn --headless --script=FILE), the input of the random-input
// soak (tools/soak.sh). The same seed and pass count give the same script
// on every machine: the random numbers are our own, not the library's.
//
//   tarn-soak-script [--seed N] [--passes N] [--width W] [--height H]
//
// The script is written to standard output. It is biased towards the places
// that lead somewhere: the "File browser" button, the title-bar buttons of
// windows (maximised ones have them at the top right), the taskbar, double
// clicks in the middle of windows (opening models and pictures from the
// browser's lists), drags, the wheel, typing, Ctrl+Z / Ctrl+Y and the other
// Ctrl keys, now and then a screenshot (key s). It never presses "Exit TARN"
// and never types ESC, so a run lasts the whole script; its last command
// saves soak-end.bmp, which tells the driver that every pass was played.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast, and fixed by its definition.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [lo, hi].
    int32_t in(int32_t lo, int32_t hi) { return lo + int32_t(next() % uint64_t(hi - lo + 1)); }
    bool chance(int32_t per_thousand) { return in(0, 999) < per_thousand; }
};

struct Writer {
    Random random;
    int32_t width, height;
    std::string text;
    int64_t passes = 0;

    void line(const char* format, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
        text += buffer;
        text += '\n';
    }

    // A point anywhere, now and then a little off the screen.
    void any_point(int32_t* x, int32_t* y) {
        if (random.chance(10)) {
            *x = random.in(-8, width + 8);
            *y = random.in(-8, height + 8);
        } else {
            *x = random.in(0, width - 1);
            *y = random.in(0, height - 1);
        }
    }
    // "Exit TARN" is the last button of the top-right toolbar (W - 18 to
    // W - 3, rows 2 to 17): presses there move left, onto "Help".
    void keep_off_exit(int32_t* x, int32_t y) {
        if (*x >= width - 20 && y <= 19) *x = width - 30;
    }

    void move(int32_t x, int32_t y) {
        line("move %d %d", x, y);
        ++passes;
    }
    void click(int32_t x, int32_t y, const char* button = "left", int32_t times = 1) {
        keep_off_exit(&x, y);
        move(x, y);
        for (int32_t i = 0; i < times; ++i) {
            text += "down ";
            text += button;
            text += "\nup ";
            text += button;
            text += '\n';
            passes += 2;
        }
    }
    void key(const char* word) {
        text += "key ";
        text += word;
        text += '\n';
        ++passes;
    }
    void wait(int32_t ms) {
        line("wait %d", ms);
        passes += (ms + 6) / 7;
    }

    // One random action.
    void action() {
        int32_t x = 0, y = 0;
        const int32_t roll = random.in(0, 999);
        if (roll < 200) {
            any_point(&x, &y);
            move(x, y);
        } else if (roll < 400) {
            any_point(&x, &y);
            click(x, y);
        } else if (roll < 460) {
            // The middle of the screen: the lists of the browser, panes.
            click(random.in(8, width - 8), random.in(24, height - 8), "left", 2);
        } else if (roll < 500) {
            any_point(&x, &y);
            click(x, y, random.chance(700) ? "right" : "middle");
        } else if (roll < 580) {
            int32_t x2 = 0, y2 = 0;
            any_point(&x, &y);
            if (random.chance(300)) {
                // A short drag: sliders, scroll bars, a pane's turn.
                x2 = x + random.in(-40, 40);
                y2 = y + random.in(-40, 40);
            } else {
                any_point(&x2, &y2);
            }
            keep_off_exit(&x, y);
            keep_off_exit(&x2, y2);
            const int32_t b = random.in(0, 9);
            line(b < 7 ? "drag %d %d %d %d" : b < 9 ? "drag %d %d %d %d right" : "drag %d %d %d %d middle", x, y, x2,
                 y2);
            passes += 4;
        } else if (roll < 630) {
            any_point(&x, &y);
            move(x, y);
            int32_t notches = random.in(-5, 5);
            if (notches == 0) notches = 1;
            line("wheel %d", notches);
            ++passes;
        } else if (roll < 730) {
            static const char* const words[] = {"enter", "space", "tab", "backspace"};
            static const char typed[] = "abcdefghijklmnopqrtuvwxyz0123456789.,-+/_:\\*?";
            if (random.chance(250)) {
                key(words[random.in(0, 3)]);
            } else {
                const char word[2] = {typed[random.in(0, int32_t(sizeof typed) - 2)], 0};
                key(word);
            }
        } else if (roll < 765) {
            // Undo and redo most of all; the other Ctrl letters too.
            static const char ctrl_letters[] = "zzzzyyyasscvxn";
            const char word[2] = {ctrl_letters[random.in(0, int32_t(sizeof ctrl_letters) - 2)], 0};
            text += "ctrl on\n";
            key(word);
            text += "ctrl off\n";
        } else if (roll < 785) {
            const bool shift = random.chance(500);
            text += shift ? "shift on\n" : "alt on\n";
            any_point(&x, &y);
            if (random.chance(500))
                click(x, y);
            else
                key(random.chance(500) ? "tab" : "a");
            text += shift ? "shift off\n" : "alt off\n";
        } else if (roll < 790) {
            // The "File browser" button: seldom, since every browser reads
            // its folders afresh and a pile of them slows every pass.
            click(random.in(58, 73), random.in(2, 17));
        } else if (roll < 835) {
            // A maximised window's close, maximise and minimise buttons.
            click(random.in(width - 40, width - 2), random.in(20, 36));
        } else if (roll < 855) {
            // The taskbar.
            click(random.in(91, width - 52), random.in(1, 18));
        } else if (roll < 858) {
            key("s");
        } else if (roll < 940) {
            wait(random.in(1, 200));
        } else {
            const int32_t n = random.in(1, 10);
            line("pass %d", n);
            passes += n;
        }
    }
};

long long number(const char* text, const char* what) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || value < 0) {
        std::fprintf(stderr, "tarn-soak-script: %s wants a whole number, not %s\n", what, text);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    long long passes = 100000;
    int32_t width = 640, height = 480;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!std::strcmp(a, "--help")) {
            std::puts("usage: tarn-soak-script [--seed N] [--passes N] [--width W] [--height H] > SCRIPT");
            return 0;
        }
        if (!value) {
            std::fprintf(stderr, "tarn-soak-script: unknown or incomplete option %s\n", a);
            return 2;
        }
        if (!std::strcmp(a, "--seed"))
            seed = uint64_t(number(value, a));
        else if (!std::strcmp(a, "--passes"))
            passes = number(value, a);
        else if (!std::strcmp(a, "--width"))
            width = int32_t(number(value, a));
        else if (!std::strcmp(a, "--height"))
            height = int32_t(number(value, a));
        else {
            std::fprintf(stderr, "tarn-soak-script: unknown option %s\n", a);
            return 2;
        }
        ++i;
    }
    if (width < 100 || height < 100 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "tarn-soak-script: the screen must be 100 to 4096 pixels each way\n");
        return 2;
    }
    Writer w{{seed}, width, height, {}};
    w.text += "# tarn-soak-script --seed ";
    w.text += std::to_string(seed);
    w.text += " --passes ";
    w.text += std::to_string(passes);
    w.text += '\n';
    // Start-up (the maximised default model) settles first.
    w.wait(100);
    while (w.passes < passes) w.action();
    w.text += "shot soak-end.bmp\n";
    std::fwrite(w.text.data(), 1, w.text.size(), stdout);
    std::fprintf(stderr, "tarn-soak-script: seed %llu, %lld passes, %zu bytes\n", static_cast<unsigned long long>(seed),
                 static_cast<long long>(w.passes), w.text.size());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
