#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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
bool restore_registered = false;
volatile sig_atomic_t raw_mode_active = 0;
termios saved_termios;

// The alternate screen with a hidden cursor, and the way back to the
// user's own screen with the cursor and the colours as they were.
constexpr char screen_enter_text[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char screen_leave_text[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
volatile sig_atomic_t screen_active = 0;

void restore_terminal() {
    if (raw_mode_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_mode_active = 0;
    }
}

void leave_screen() {
    if (!screen_active) return;
    std::fflush(stdout);
    const ssize_t ignored = write(STDOUT_FILENO, screen_leave_text, sizeof screen_leave_text - 1);
    (void)ignored;
    screen_active = 0;
}

void restore_all() {
    leave_screen();
    restore_terminal();
}

// Ctrl-C and its kin still end the program while the terminal is raw; their
// default action would leave the user's shell without echo. The handler puts
// the terminal back and lets the signal do what it would have done.
constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void restore_terminal_on_signal(int signal_number) {
    // Only async-signal-safe calls here: write and tcsetattr.
    if (screen_active) {
        const ssize_t ignored = write(STDOUT_FILENO, screen_leave_text, sizeof screen_leave_text - 1);
        (void)ignored;
    }
    if (raw_mode_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    // SA_RESETHAND has made the action the default again; the signal raised
    // here is delivered, with that action, as the handler returns.
    raise(signal_number);
}

void catch_ending_signals() {
    for (int signal_number : ending_signals) {
        struct sigaction current;
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = restore_terminal_on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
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
        raw_mode_active = 1;
        if (!restore_registered) platform_at_exit(restore_all);
        restore_registered = true;
        catch_ending_signals();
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

bool console_screen_begin() {
    if (!isatty(STDOUT_FILENO)) return false;
    enter_raw_mode();
    if (raw_mode_active) {
        // Keys that would stop or suspend the program end the show instead.
        termios keys = saved_termios;
        keys.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    }
    if (!restore_registered) platform_at_exit(restore_all);
    restore_registered = true;
    catch_ending_signals();
    std::fflush(stdout);
    screen_active = 1;
    console_write(screen_enter_text, sizeof screen_enter_text - 1);
    return true;
}

void console_screen_end() {
    leave_screen();
    restore_terminal();
    // A later key read makes the terminal raw again.
    raw_mode_tried = false;
}

bool console_output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void console_discard_keys() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

bool console_screen_size(int* columns, int* rows) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    *columns = size.ws_col;
    *rows = size.ws_row;
    return true;
}

bool console_wait_key(int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&fd, 1, timeout_ms);
    return r > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void platform_at_exit(void (*routine)()) {
    if (exit_routine_count < max_exit_routines) exit_routines[exit_routine_count++] = routine;
}

void platform_fatal_start(const char* reason) {
    static const char help[] = "\nContact " TARN_SUPPORT_ADDRESS " for help\r\nBetter luck next time!\r\n";
    console_write(reason, std::strlen(reason));
    console_write("\r\n", 2);
    console_write(help, sizeof help - 1);
    platform_exit(255);
}

void platform_exit(int code) {
    while (exit_routine_count > 0) exit_routines[--exit_routine_count]();
    std::fflush(stdout);
    std::exit(code);
}
