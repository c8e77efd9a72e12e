// Notices: a small window titled "TARN" that tells the user about a failure
// (a file that cannot be read or written), centred on the screen above the
// other windows, closed by its OK button or its close button.
#pragma once

struct Window;

// Opens a notice with the text (long texts are broken into lines at blanks
// to fit the screen); links it to the desktop and draws it.
Window* notice_show(const char* text);
// The same for "name: reason".
Window* notice_show_failure(const char* name, const char* reason);
