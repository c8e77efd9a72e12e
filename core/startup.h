// The program-wide hooks and texts that have no better home: the quit
// request, the quit guard and the key hook, the console print and the
// console texts. The entry, the main sequence and the main loop that read
// them are app/'s (app/main_sequence.h).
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

// Texts of the console (shown at start and at exit).
extern const char* const banner_text;
extern const char* const platform_line_text;
extern const char* const farewell_text;
extern const char* const leak_text;
