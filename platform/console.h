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

// Routines run by platform_exit, newest first (terminal, window, ...).
void platform_at_exit(void (*routine)());
// Ends the program with the exit code after running the exit routines.
[[noreturn]] void platform_exit(int code);
