// Scripted input for runs without a display. The script is read whole at
// start; the main loop's pump runs its commands, one pass at a time.
//
//   move X Y            put the pointer at (X, Y)               ends the pass
//   down B / up B       press or release left, right or middle  ends the pass
//   click [B] [N]       N (1 unless given) presses and releases of B (left
//                       unless named) arriving together, as a quick click
//                       or a touchpad's tap does; they are handed over one
//                       transition a pass, the passes following at once
//                                                               ends the pass
//   key C / key esc     type a character (or enter, space, tab, backspace),
//                       or a key without one (delete, left, right, home,
//                       end, f2);
//                       with ctrl on (alt off) a letter comes as its
//                       control code, Ctrl+Z as 2C1Ah          ends the pass
//   shift|ctrl|alt on|off                                       immediate
//   wait MS             passes, one clock tick each, until MS have gone by
//   pass N              N passes without moving the clock
//   shot FILE           save the screen as presented by the last pass
//   quit                ask the program to end                  ends the pass
//   drag X1 Y1 X2 Y2 [B]  move to (X1, Y1), press B (left unless named),
//                       move to (X2, Y2), release: four passes
//   wheel N             turn the mouse wheel N notches, positive towards
//                       the user (down), negative away (up)   ends the pass
//   resize W H          the window takes the size W × H (screen pixels):
//                       a screen that follows the window takes it too
//                                                               ends the pass
//   dropfile PATH       a file dropped from the file manager at the
//                       pointer (the rest of the line is the path)
//                                                               ends the pass
//   host on [x11|wayland] / host off
//                       only before every other command: the run has a
//                       desktop host as in an X11 (or Wayland) session, so
//                       the status panel offers the clipboard and start
//                       icons when the session's clipboard reader (xclip,
//                       wl-paste) is on PATH, and the clipboard is read and
//                       files are started with the programs found there
//                       (tests put stand-ins first on PATH); off, the
//                       default, gives no host
//
// When the script runs out the keyboard reports ESC, so a run never hangs.
// Before the first pass (the start-up dialogue) keys come from standard input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/desktop_host.h"
#include "platform/input_backend.h"
#include "platform/screen.h"

namespace {

constexpr int max_script_bytes = 1 << 20;

char* script_text = nullptr;
size_t script_length = 0;
size_t script_cursor = 0;
// The host lines at the head of the script are read when it is loaded
// (the host is known before start-up looks for it); they end here.
size_t script_head_end = 0;
int script_line = 0;
bool script_started = false;
bool script_ended = false;
bool mouse_present = true;

uint32_t passes_left = 0;     // of the current wait or pass command
bool passes_move_clock = false;

// The passes still to come of a drag command, one pointer state each.
struct PendingPass {
    int32_t x, y;
    uint32_t buttons;
};
PendingPass pending[4];
int pending_count = 0;
int pending_next = 0;

PointerFeed feed = {{0, 0, 639, 479, 0}, {0, 0, 639, 479, 0}, {}, 0, 0};
PointerState& pointer = feed.live;
uint8_t shift_state = 0;
// Notches turned and not yet read by the pass.
int32_t wheel_notches = 0;

KeyQueue keys = {};

[[noreturn]] void script_error(const char* what, const char* line) {
    std::fprintf(stderr, "TARN: input script line %d: %s: %s\n", script_line, what, line);
    platform_exit(255);
}

bool parse_int(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno != 0) return false;
    *value = v;
    return true;
}

uint32_t button_bit(const char* name, const char* line) {
    if (!std::strcmp(name, "left")) return 1;
    if (!std::strcmp(name, "right")) return 2;
    if (!std::strcmp(name, "middle")) return 4;
    script_error("unknown button", line);
}

void set_modifier(uint8_t bits, const char* state, const char* line) {
    if (!std::strcmp(state, "on"))
        shift_state |= bits;
    else if (!std::strcmp(state, "off"))
        shift_state &= uint8_t(~bits);
    else
        script_error("expected on or off", line);
}

uint16_t key_for_word(const char* word, const char* line) {
    static const struct {
        const char* name;
        uint8_t c;
    } names[] = {{"esc", 0x1B}, {"enter", '\r'}, {"space", ' '}, {"tab", '\t'}, {"backspace", 0x08}};
    for (const auto& n : names)
        if (!std::strcmp(word, n.name)) return key_word_for_char(n.c);
    static const struct {
        const char* name;
        uint16_t word;
    } keys_without_character[] = {{"delete", key_delete}, {"left", key_left}, {"right", key_right},
                                  {"home", key_home},     {"end", key_end},   {"f2", key_f2}};
    for (const auto& k : keys_without_character)
        if (!std::strcmp(word, k.name)) return k.word;
    if (word[0] && !word[1]) {
        // Held Ctrl makes a letter its control code, as the keyboard does.
        const bool ctrl = (shift_state & 0x0C) == 0x04;
        return ctrl ? key_word_with_ctrl(uint8_t(word[0])) : key_word_for_char(uint8_t(word[0]));
    }
    script_error("unknown key", line);
}

// host on [x11|wayland] / host off; false when the words say neither.
bool parse_host(char* const* words, int count, bool* on, DesktopSession* session) {
    if (count < 2 || count > 3) return false;
    if (!std::strcmp(words[1], "off") && count == 2) {
        *on = false;
        *session = DesktopSession::none;
        return true;
    }
    if (std::strcmp(words[1], "on")) return false;
    *on = true;
    *session = DesktopSession::x11;
    if (count == 3) {
        if (!std::strcmp(words[2], "wayland"))
            *session = DesktopSession::wayland;
        else if (std::strcmp(words[2], "x11"))
            return false;
    }
    return true;
}

// Blanks and tabs around a line's text go; the rest is the path.
char* trimmed(char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
    return text;
}

// Runs one command; true when it ends the current pass.
bool run_command(char* line) {
    char* start = trimmed(line);
    if (!std::strncmp(start, "dropfile", 8) && (start[8] == ' ' || start[8] == '\t' || !start[8])) {
        const char* path = trimmed(start + 8);
        if (!*path) script_error("dropfile PATH", "dropfile");
        if (input_hooks.drop_file)
            input_hooks.drop_file(path);
        else
            std::fprintf(stderr, "TARN: input script line %d: nothing takes dropped files\n", script_line);
        return true;
    }
    char* words[6] = {};
    int count = 0;
    for (char* w = std::strtok(line, " \t"); w && count < 6; w = std::strtok(nullptr, " \t")) words[count++] = w;
    if (count == 0 || words[0][0] == '#') return false;
    const char* cmd = words[0];
    long a = 0, b = 0;
    if (!std::strcmp(cmd, "move")) {
        if (count < 3 || !parse_int(words[1], &a) || !parse_int(words[2], &b)) script_error("move X Y", cmd);
        pointer_place(&pointer, int32_t(a), int32_t(b));
        return true;
    }
    if (!std::strcmp(cmd, "down") || !std::strcmp(cmd, "up")) {
        if (count < 2) script_error("down|up left|right|middle", cmd);
        const uint32_t bit = button_bit(words[1], cmd);
        pointer_feed_button(&feed, pointer.x, pointer.y, bit, cmd[0] == 'd');
        return true;
    }
    if (!std::strcmp(cmd, "click")) {
        const uint32_t bit = count > 1 ? button_bit(words[1], cmd) : 1;
        if (count > 2 && (!parse_int(words[2], &a) || a < 1 || a > pointer_feed_size / 2))
            script_error("click [left|right|middle] [N]", cmd);
        for (long i = 0; i < (count > 2 ? a : 1); ++i) {
            pointer_feed_button(&feed, pointer.x, pointer.y, bit, true);
            pointer_feed_button(&feed, pointer.x, pointer.y, bit, false);
        }
        return true;
    }
    if (!std::strcmp(cmd, "key")) {
        if (count < 2) script_error("key CHAR", cmd);
        key_queue_push(&keys, key_for_word(words[1], cmd));
        return true;
    }
    if (!std::strcmp(cmd, "shift") || !std::strcmp(cmd, "ctrl") || !std::strcmp(cmd, "alt")) {
        if (count < 2) script_error("expected on or off", cmd);
        const uint8_t bits = cmd[0] == 's' ? 0x03 : cmd[0] == 'c' ? 0x04 : 0x08;
        set_modifier(bits, words[1], cmd);
        return false;
    }
    if (!std::strcmp(cmd, "wait") || !std::strcmp(cmd, "pass")) {
        if (count < 2 || !parse_int(words[1], &a) || a < 0) script_error("expected a count", cmd);
        passes_move_clock = cmd[0] == 'w';
        // wait MS: enough ticks of 7 ms to cover MS.
        passes_left = passes_move_clock ? uint32_t((a + 6) / 7) : uint32_t(a);
        return false;
    }
    if (!std::strcmp(cmd, "shot")) {
        if (count < 2) script_error("shot FILE", cmd);
        if (!input_hooks.save_shot || !input_hooks.save_shot(words[1]))
            std::fprintf(stderr, "TARN: input script line %d: cannot save %s\n", script_line, words[1]);
        return false;
    }
    if (!std::strcmp(cmd, "drag")) {
        long c = 0, d = 0;
        if (count < 5 || !parse_int(words[1], &a) || !parse_int(words[2], &b) || !parse_int(words[3], &c) ||
            !parse_int(words[4], &d))
            script_error("drag X1 Y1 X2 Y2 [left|right|middle]", cmd);
        const uint32_t bit = count > 5 ? button_bit(words[5], cmd) : 1;
        const uint32_t held = pointer.buttons & ~bit;
        pending[0] = {int32_t(a), int32_t(b), held};
        pending[1] = {int32_t(a), int32_t(b), held | bit};
        pending[2] = {int32_t(c), int32_t(d), held | bit};
        pending[3] = {int32_t(c), int32_t(d), held};
        pending_count = 4;
        pending_next = 0;
        return false;
    }
    if (!std::strcmp(cmd, "wheel")) {
        if (count < 2 || !parse_int(words[1], &a) || a < -1000000 || a > 1000000) script_error("wheel N", cmd);
        wheel_notches += int32_t(a);
        return true;
    }
    if (!std::strcmp(cmd, "host")) {
        bool on = false;
        DesktopSession session = DesktopSession::none;
        if (!parse_host(words, count, &on, &session)) script_error("host on [x11|wayland], or host off", cmd);
        // Taken when the script was loaded.
        if (script_cursor > script_head_end) script_error("host comes before every other command", cmd);
        return false;
    }
    if (!std::strcmp(cmd, "resize")) {
        if (count < 3 || !parse_int(words[1], &a) || !parse_int(words[2], &b) || a < 1 || b < 1 || a > 100000 ||
            b > 100000)
            script_error("resize W H", cmd);
        screen_window_resized(int32_t(a), int32_t(b));
        return true;
    }
    if (!std::strcmp(cmd, "quit")) {
        if (input_hooks.request_quit) input_hooks.request_quit();
        return true;
    }
    script_error("unknown command", cmd);
}

// Reads the host lines at the head of the script (blank lines and
// comments may come between them) and notes where they end.
void read_script_head() {
    size_t cursor = 0;
    script_head_end = 0;
    while (cursor < script_length) {
        size_t end = cursor;
        while (end < script_length && script_text[end] != '\n') ++end;
        char line[512];
        size_t n = end - cursor;
        if (n >= sizeof line) n = sizeof line - 1;
        std::memcpy(line, script_text + cursor, n);
        line[n] = 0;
        char* words[6] = {};
        int count = 0;
        for (char* w = std::strtok(line, " \t\r"); w && count < 6; w = std::strtok(nullptr, " \t\r")) words[count++] = w;
        if (count > 0 && words[0][0] != '#') {
            bool on = false;
            DesktopSession session = DesktopSession::none;
            if (std::strcmp(words[0], "host") || !parse_host(words, count, &on, &session)) return;
            desktop_session_script(true, on ? session : DesktopSession::none);
        }
        cursor = end + 1;
        script_head_end = cursor;
    }
}

// Runs the script up to the end of the next pass.
void advance_script() {
    for (;;) {
        if (pending_next < pending_count) {
            const PendingPass& p = pending[pending_next++];
            pointer_place(&pointer, p.x, p.y);
            pointer.buttons = p.buttons;
            return;
        }
        if (passes_left > 0) {
            --passes_left;
            if (passes_move_clock && input_hooks.advance_ticks) input_hooks.advance_ticks(1);
            return;
        }
        if (script_cursor >= script_length) {
            script_ended = true;
            return;
        }
        size_t end = script_cursor;
        while (end < script_length && script_text[end] != '\n') ++end;
        char line[512];
        size_t n = end - script_cursor;
        if (n >= sizeof line) n = sizeof line - 1;
        std::memcpy(line, script_text + script_cursor, n);
        line[n] = 0;
        if (n && line[n - 1] == '\r') line[n - 1] = 0;
        script_cursor = end + 1;
        ++script_line;
        if (run_command(line)) return;
    }
}

// Transitions that came together are handed over one a pass before the
// script goes on, as the window's events would be.
void headless_pump() {
    script_started = true;
    if (!pointer_feed_pending(&feed)) advance_script();
    pointer_feed_deliver(&feed);
}

bool headless_input_pending() { return pointer_feed_pending(&feed); }

bool headless_start() { return mouse_present; }
// Before the main loop runs its first pass the program is still in its
// console dialogue, so keys come from standard input as they would from a
// terminal; end of input reads as ESC.
bool headless_key_ready() {
    if (!script_started) return console_key_ready();
    return keys.count > 0 || script_ended;
}

uint16_t headless_read_key() {
    if (!script_started) {
        const int c = console_read_key();
        return c < 0 ? key_escape : key_word_for_char(uint8_t(c));
    }
    if (keys.count == 0) return key_escape;
    return key_queue_pop(&keys);
}

uint8_t headless_shift_flags() { return shift_state; }

void headless_set_range(int32_t x_max, int32_t y_max) {
    pointer_feed_set_range(&feed, x_max, y_max);
}

void headless_set_position(int32_t x, int32_t y) {
    pointer_feed_place(&feed, x, y);
}

void headless_mouse_read(int32_t* x, int32_t* y, uint32_t* buttons) {
    *x = feed.delivered.x;
    *y = feed.delivered.y;
    *buttons = feed.delivered.buttons;
}

int32_t headless_mouse_wheel() {
    const int32_t n = wheel_notches;
    wheel_notches = 0;
    return n;
}

void headless_stop() {
    std::free(script_text);
    script_text = nullptr;
}

bool headless_input_ended() { return script_ended; }

InputBackend headless_backend = {
    "headless",         headless_start,         headless_pump,       headless_key_ready,
    headless_read_key,  headless_shift_flags,   headless_set_range,  headless_set_position,
    headless_mouse_read, headless_mouse_wheel, headless_stop,   headless_input_ended,
    headless_input_pending,
    nullptr, // no wait: a script runs pass after pass
};

} // namespace

bool input_select_headless(const char* script_path, bool with_mouse) {
    mouse_present = with_mouse;
    script_cursor = script_length = 0;
    script_head_end = 0;
    script_line = 0;
    // No desktop host unless the script asks for one.
    desktop_session_script(true, DesktopSession::none);
    script_started = script_ended = false;
    passes_left = 0;
    pending_count = pending_next = 0;
    pointer_feed_clear(&feed);
    keys.count = 0;
    wheel_notches = 0;
    std::free(script_text);
    script_text = nullptr;
    if (script_path) {
        FILE* f = std::fopen(script_path, "rb");
        if (!f) {
            std::fprintf(stderr, "TARN: cannot read the input script %s\n", script_path);
            return false;
        }
        script_text = static_cast<char*>(std::malloc(max_script_bytes + 1));
        script_length = script_text ? std::fread(script_text, 1, max_script_bytes + 1, f) : 0;
        std::fclose(f);
        if (script_length > size_t(max_script_bytes)) {
            std::fprintf(stderr, "TARN: the input script %s is longer than %d bytes\n", script_path, max_script_bytes);
            std::free(script_text);
            script_text = nullptr;
            script_length = 0;
            return false;
        }
    }
    read_script_head();
    input_backend = &headless_backend;
    return true;
}
