// American spellings: with the `yankee` setting on, the texts that labels
// take (tooltips, captions, the frame-rate display) have four British words
// replaced by their American counterparts.
#pragma once

// Pairs of zero-terminated words, British first, American second, in the
// order they are tried, ended by an empty word. All lower case.
extern const char spelling_table[];

// A new heap copy of the text (the caller frees it). With `yankee` at 0 it
// is an exact copy; otherwise each word (begun at the start of the text and
// after every run of spaces and carriage returns) that begins with a British
// word, in any letter case, has that part replaced by the American word.
// Null gives null.
char* copy_with_spelling(const char* text);
