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
// first; every other key does nothing. False when no question is open.
bool notice_key(uint16_t key);
