// The status line: a short-lived line of text above the palette bar that
// says where the program just wrote a file ("Screen saved as
// /home/me/tarnpic.gif"). It floats above everything and goes again after
// status_line_ms, or when the next one replaces it.
#pragma once
#include <cstdint>

struct Label;

constexpr uint32_t status_line_ms = 3000;

// Shows the text as it is (file names are not respelled).
void status_line_show(const char* text);
// Shows "WHAT DIR/NAME", DIR the current directory, where pictures go.
void status_line_wrote(const char* what, const char* name);
// The line showing now, or null.
const Label* status_line_label();
