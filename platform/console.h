// The text console: standard output for messages, standard input for the
// few questions the program asks before its screen opens.
#pragma once
#include <cstddef>
#include <cstdint>

void console_write(const char* text, size_t length);

// Reads one line (without its line end) into `buffer`; false at end of input.
bool console_read_line(char* buffer, size_t capacity);

// Single keystrokes from the terminal, for the time before the window opens.
// Puts a terminal into raw mode on first use and restores it at exit.
bool console_key_ready();
// Waits for a key; returns -1 at end of input.
int console_read_key();

// The terminal as a screen of its own (the farewell effect): the
// terminal's alternate screen with the cursor hidden, and keys one by one
// from standard input, Ctrl+C and Ctrl+Z among them (they arrive as keys
// instead of stopping the program). False, with nothing changed, when
// standard output is no terminal. The terminal is put back as it was by
// console_screen_end, by platform_exit, and when a signal ends the program.
bool console_screen_begin();
void console_screen_end();
// True when standard output is a terminal.
bool console_output_is_terminal();
// Throws away keys typed and not yet read (on a terminal).
void console_discard_keys();
// The terminal's size in character cells; false when it cannot be told.
bool console_screen_size(int* columns, int* rows);
// Waits at most timeout_ms for a key (or the end of input) on standard
// input; true when console_read_key will not wait.
bool console_wait_key(int timeout_ms);

// Where users write for help; the exit texts name it.
#define TARN_SUPPORT_ADDRESS "tarn@example.org"

// A start-up failure the program cannot go on from (no display, no memory
// for the screen): the platform's reason on a line of its own, then a line
// feed, where to ask for help and "Better luck next time!"; exit code 255.
[[noreturn]] void platform_fatal_start(const char* reason);

// Routines run by platform_exit, newest first (terminal, window, ...).
void platform_at_exit(void (*routine)());
// Ends the program with the exit code after running the exit routines.
[[noreturn]] void platform_exit(int code);
