#include "gui/spelling.h"

#include <cstring>

#include "core/memory.h"
#include "files/settings.h"

const char spelling_table[] = "trousers\0pants\0"
                              "armour\0armor\0"
                              "colour\0color\0"
                              "centre\0center\0"
                              "";

namespace {

// Only the space and the carriage return separate words: a line feed or a
// bracket in front of a word keeps it from being converted.
bool is_separator(char c) { return c == ' ' || c == '\r'; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length of `word` when the text at `p` begins with it (letters A to Z
// folded to lower case), else 0.
size_t prefix_match(const char* p, const char* word) {
    size_t n = 0;
    for (; word[n]; ++n)
        if (fold(p[n]) != word[n]) return 0;
    return n;
}

// Finds the first British word of the table that begins the text at `p`;
// gives its length and the American word.
bool find_british(const char* p, size_t* british_length, const char** american) {
    for (const char* entry = spelling_table; *entry;) {
        const char* replacement = entry + std::strlen(entry) + 1;
        if (const size_t n = prefix_match(p, entry)) {
            *british_length = n;
            *american = replacement;
            return true;
        }
        entry = replacement + std::strlen(replacement) + 1;
    }
    return false;
}

// The most the copy can grow: every word a British one that is shorter
// than its American one would be. No American word is longer, so the copy
// is never longer than the text; the bound is checked all the same.
size_t longest_growth() {
    size_t growth = 0;
    for (const char* entry = spelling_table; *entry;) {
        const char* replacement = entry + std::strlen(entry) + 1;
        const size_t british = std::strlen(entry), american = std::strlen(replacement);
        if (american > british && american - british > growth) growth = american - british;
        entry = replacement + american + 1;
    }
    return growth;
}

} // namespace

/*
================
copy_with_spelling

Word by word. At a word's start the pairs are tried in table order; after a
replacement the rest of the word is tried again at once, as if a new word
began there, so "colourcolour" becomes "colorcolor" but "multicolour" is
left alone.
================
*/
char* copy_with_spelling(const char* text) {
    if (!text) return nullptr;
    if (!yankee) return mem_strdup(text);

    const size_t length = std::strlen(text);
    // Each replacement eats at least one letter, so there are at most
    // `length` of them.
    const size_t capacity = length + length * longest_growth() + 1;
    char* copy = static_cast<char*>(mem_alloc(uint32_t(capacity)));
    char* out = copy;
    const char* p = text;
    while (*p) {
        size_t british_length = 0;
        const char* american = nullptr;
        if (find_british(p, &british_length, &american)) {
            const size_t n = std::strlen(american);
            std::memcpy(out, american, n);
            out += n;
            p += british_length;
            if (*p && !is_separator(*p)) continue; // the word goes on: try again here
        } else {
            while (*p && !is_separator(*p)) *out++ = *p++;
        }
        while (is_separator(*p)) *out++ = *p++;
    }
    *out = 0;
    return copy;
}
