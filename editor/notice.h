// Notices: a small window titled "TARN" that tells the user about a failure
// (a file that cannot be read or written), centred on the screen above the
// other windows, closed by its OK button or its close button. A question is
// a notice with two buttons, the first of which does what was asked.
#pragma once
#include <cstdint>

struct Window;

// Opens a notice with the text (long texts are broken into lines at blanks
// to fit the screen); links it to the desktop and draws it.
Window* notice_show(const char* text);
// The same for "name: reason".
Window* notice_show_failure(const char* name, const char* reason);

// Run by the first button of a question with the question's data.
using NoticeAnswer = void (*)(const char* data);
// Opens a question: the text above two buttons labelled yes_label and
// no_label. The first runs on_yes with the data (the notice keeps a copy
// until it closes) and closes the notice; the second and the close button
// only close it. Linked to the desktop and drawn.
Window* notice_ask(const char* text, const char* yes_label, const char* no_label, NoticeAnswer on_yes,
                   const char* data);

// A notice for work that runs a while: the text above a bar that fills as
// the work goes, with no button (the work cannot be stopped). Linked to the
// desktop, drawn and presented at once, as every change to it is: the work
// runs on while no input is read.
Window* notice_progress_open(const char* text);
// The bar filled to done / total (full when total is 0), then presented.
void notice_progress_set(Window* notice, uint64_t done, uint64_t total);
// Takes the notice away now.
void notice_progress_close(Window* notice);

// Told which button of a choice was pressed (0 for the first), or -1 when
// the notice was closed another way; told once.
using NoticeChoice = void (*)(int32_t choice, void* context);
// Opens a notice with up to four buttons; each closes it after telling
// on_choice its number. Linked to the desktop and drawn.
Window* notice_choose(const char* text, const char* const* labels, int32_t count, NoticeChoice on_choice,
                      void* context);

// The question on top, if one is open: it takes the input until answered
// (the interface's input_owner).
Window* notice_question();
// The keys while a question is open: ESC is its last button, Enter its
// first; every other key does nothing. Enter also closes a plain notice
// that is the active window. False when neither took the key.
bool notice_key(uint16_t key);
