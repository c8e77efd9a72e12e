#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int max_exit_routines = 16;
void (*exit_routines[max_exit_routines])();
int exit_routine_count = 0;

bool raw_mode_tried = false;
bool raw_mode_active = false;
termios saved_termios;

void restore_terminal() {
    if (raw_mode_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_mode_active = false;
    }
}

void enter_raw_mode() {
    if (raw_mode_tried) return;
    raw_mode_tried = true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
    termios raw = saved_termios;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        raw_mode_active = true;
        platform_at_exit(restore_terminal);
    }
}

} // namespace

void console_write(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

// Reads byte by byte from the descriptor, as the single-key reads do, so the
// two kinds of input can follow each other without one swallowing the
// other's bytes.
bool console_read_line(char* buffer, size_t capacity) {
    if (capacity == 0) return false;
    size_t n = 0;
    bool any = false;
    for (;;) {
        unsigned char c;
        if (read(STDIN_FILENO, &c, 1) != 1) {
            if (!any) return false;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (n + 1 < capacity) buffer[n++] = char(c);
    }
    buffer[n] = 0;
    return true;
}

bool console_key_ready() {
    enter_raw_mode();
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP)) != 0;
}

int console_read_key() {
    enter_raw_mode();
    unsigned char c;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    return n == 1 ? c : -1;
}

void platform_at_exit(void (*routine)()) {
    if (exit_routine_count < max_exit_routines) exit_routines[exit_routine_count++] = routine;
}

void platform_exit(int code) {
    while (exit_routine_count > 0) exit_routines[--exit_routine_count]();
    std::fflush(stdout);
    std::exit(code);
}
