// The Quake location step: the quakedir setting, or the console dialogue
// that asks for the location while the screen is still in text mode.
#include "files/quake_location.h"

#include <cstring>

#include "core/command_line.h"
#include "core/memory.h"
#include "core/startup.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "platform/console.h"

namespace {

// DOS buffered input with a 255-byte record: 254 characters and the Enter.
constexpr size_t line_capacity = 255;
constexpr const char* game_directory = "id1\\";

// Keys come one at a time from the terminal (raw when it is one). A CR that
// ended a line may be followed by the LF of a CR LF line end; that LF is part
// of the same Enter and must not answer the next question.
bool after_carriage_return = false;

int next_key() {
    int key = console_read_key();
    if (after_carriage_return && key == '\n') key = console_read_key();
    after_carriage_return = key == '\r';
    return key;
}

void echo(const char* text, size_t length) { console_write(text, length); }

// Reads a line the way DOS function 0Ah does: typing is echoed, backspace
// takes back a character, Enter ends the line and is not stored. False when
// the input ended before Enter.
bool read_location(char* line) {
    size_t n = 0;
    for (;;) {
        const int key = next_key();
        if (key < 0) return false;
        if (key == '\r' || key == '\n') break;
        if (key == 8 || key == 127) {
            if (n > 0) {
                --n;
                echo("\b \b", 3);
            }
            continue;
        }
        if (key < ' ' || n + 1 >= line_capacity) continue;
        line[n++] = char(key);
        const char c = char(key);
        echo(&c, 1);
    }
    line[n] = 0;
    return true;
}

// The typed location, a "\" unless it ends with one, then "id1\".
char* game_directory_of(const char* typed) {
    const size_t n = std::strlen(typed);
    const bool has_backslash = n > 0 && typed[n - 1] == '\\';
    const size_t total = n + (has_backslash ? 0 : 1) + std::strlen(game_directory);
    char* text = static_cast<char*>(mem_alloc(uint32_t(total + 1)));
    std::memcpy(text, typed, n);
    size_t at = n;
    if (!has_backslash) text[at++] = '\\';
    std::memcpy(text + at, game_directory, std::strlen(game_directory) + 1);
    return text;
}

enum class Answer { yes, no, abort };

Answer ask_continue() {
    for (;;) {
        con_print(quake_location_question_text);
        const int key = next_key();
        con_print("\r\n");
        if (key < 0) return Answer::abort; // no one is there to answer
        if (key == 'Y' || key == 'y') return Answer::yes;
        if (key == 'N' || key == 'n') return Answer::no;
        if (key == 'A' || key == 'a') return Answer::abort;
    }
}

// Asks until a location is accepted; false for Abort.
bool ask_for_location() {
    for (;;) {
        con_print("\r\n");
        con_print(quake_location_prompt_text);
        char line[line_capacity];
        const bool typed = read_location(line);
        con_print("\r\n");
        if (!typed) return false;
        mem_free(quakedir);
        quakedir = game_directory_of(line);

        close_quake_paks();
        open_quake_paks();
        if (pak0_archive) {
            con_print("\n");
            con_print(quake_location_accepted_text);
            // The location is settled; an input that ends here only skips
            // the pause.
            next_key();
            con_print("\r\n");
            return true;
        }
        con_print(quake_location_missing_text);
        switch (ask_continue()) {
        case Answer::yes:
            return true;
        case Answer::no:
            continue;
        case Answer::abort:
            return false;
        }
    }
}

} // namespace

bool locate_quake() {
    after_carriage_return = false;
    if (quakedir) {
        open_quake_paks();
    } else if (command_line.no_prompt) {
        // Started where no one can answer (a launcher): no Quake this run;
        // the desktop tells how to set quakedir.
    } else if (!ask_for_location()) {
        close_quake_paks();
        return false;
    }
    vhandle_table_create();
    return true;
}
