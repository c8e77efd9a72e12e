// The program's spine: the entry, the main sequence, the main loop and the
// exit report, and the few program-wide variables that have no better home.
#pragma once
#include <cstdint>

extern uint8_t quit_requested;

void request_quit();
// Asked before the program ends by ESC, "Exit TARN" or the window closing;
// false keeps it running (the editor asks about unsaved changes first, and
// asks for the end again once they are answered). Empty: always true.
extern bool (*quit_guard)();
// Offered every key the main loop reads, with the shift flags of the
// moment (kbd_shift_flags); true when the interface used it (the editor's
// undo and redo), and the loop then does nothing more with it. Empty: the
// loop reads ESC and S alone.
extern bool (*key_hook)(uint16_t key, uint8_t shift_flags);
// Writes a text up to its first '$' or NUL.
void con_print(const char* text);

// Runs every start-up step; false when start-up had to stop (no mouse, or
// Abort at the Quake location prompt), with all memory already released.
bool main_sequence();
// The model word of command_line (the last argument that is no option), if
// any, becomes defaultmodel.
void parse_command_line();
// One pass of the main loop; false when the loop ends.
bool main_loop_pass();
// The pass after its input is pumped: the keys, the interface's step and
// the end; false when the loop ends.
bool main_loop_step();

// The whole program: arguments, banner, main sequence, exit report.
// Returns the exit code.
int program_main(int argc, char** argv);

// Texts of the console (shown at start and at exit).
extern const char* const banner_text;
extern const char* const platform_line_text;
extern const char* const farewell_text;
extern const char* const leak_text;
