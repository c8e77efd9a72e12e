// "TARN.INI": read once at start, rewritten once after the Quake location
// step, in the place files/user_places.h chose (its folder made then). The rewrite keeps every line the user wrote and replaces only the
// values of known keys, then appends the known keys that were missing. At
// exit the same rewrite gives windowsize= the window's size and nothing else.
#include "files/settings.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "files/file_access.h"
#include "files/user_places.h"

namespace {

enum class SettingKind : uint8_t { text, number };
// When a key's value goes into the file: at the rewrite after start-up, at
// the rewrite at exit, or never (the file keeps the user's text).
enum class SettingWrite : uint8_t { at_start, at_exit, never };

struct SettingRow {
    const char* key; // lower case
    SettingKind kind;
    char** text;
    int32_t* number;
    SettingWrite written;
    bool pending; // not yet written during a rewrite
};

// The order of the file's appended keys.
SettingRow settings_table[] = {
    {"quakedir", SettingKind::text, &quakedir, nullptr, SettingWrite::at_start, false},
    {"defaultmodel", SettingKind::text, &defaultmodel, nullptr, SettingWrite::at_start, false},
    {"vidmode", SettingKind::number, nullptr, &vidmode, SettingWrite::at_start, false},
    {"yankee", SettingKind::number, nullptr, &yankee, SettingWrite::at_start, false},
    {"reversepanning", SettingKind::number, nullptr, &reversepanning, SettingWrite::at_start, false},
    {"reversepitch", SettingKind::number, nullptr, &reversepitch, SettingWrite::at_start, false},
    {"tmodeshambler", SettingKind::number, nullptr, &tmodeshambler, SettingWrite::at_start, false},
    {"animateplasma", SettingKind::number, nullptr, &animateplasma, SettingWrite::at_start, false},
    {"startinonepane", SettingKind::number, nullptr, &startinonepane, SettingWrite::at_start, false},
    {"defaultlighting", SettingKind::number, nullptr, &defaultlighting, SettingWrite::at_start, false},
    {"notransculling", SettingKind::number, nullptr, &notransculling, SettingWrite::at_start, false},
    {"nolfns", SettingKind::number, nullptr, &nolfns, SettingWrite::at_start, false},
    {"nowin95", SettingKind::number, nullptr, &nowin95, SettingWrite::at_start, false},
    {"screen", SettingKind::text, &screen, nullptr, SettingWrite::never, false},
    {"scale", SettingKind::number, nullptr, &scale, SettingWrite::never, false},
    {"windowsize", SettingKind::text, &windowsize, nullptr, SettingWrite::at_exit, false},
};

bool is_line_end(uint8_t c) { return c == '\r' || c == '\n'; }
bool ends_value(uint8_t c) { return c == '\r' || c == '\n' || c == ';'; }

// One piece of the text: either filler to keep as it is (blanks, line
// breaks, comments, lines without "="), or an entry "key=value".
struct Piece {
    bool entry;
    uint32_t start;       // of the piece
    uint32_t equals;      // of the "=" (entries)
    uint32_t value_start; // just after the "=" (entries)
    uint32_t end;         // one past the piece
};

// Blanks and line breaks between entries, a comment to its line's end, a
// line without "=" up to its line break; otherwise the key up to the first
// "=" and the value up to the first CR, LF or ";".
Piece next_piece(const uint8_t* text, uint32_t size, uint32_t at) {
    Piece piece = {false, at, 0, 0, at};
    uint32_t i = at;
    if (text[i] == ' ' || is_line_end(text[i])) {
        while (i < size && (text[i] == ' ' || is_line_end(text[i]))) ++i;
        piece.end = i;
        return piece;
    }
    while (i < size && text[i] != '=' && !ends_value(text[i])) ++i;
    if (i < size && text[i] == ';') {
        while (i < size && !is_line_end(text[i])) ++i;
        piece.end = i;
        return piece;
    }
    if (i >= size || is_line_end(text[i])) {
        piece.end = i;
        return piece;
    }
    piece.entry = true;
    piece.equals = i;
    piece.value_start = i + 1;
    i = piece.value_start;
    while (i < size && !ends_value(text[i])) ++i;
    piece.end = i;
    return piece;
}

SettingRow* find_row(const uint8_t* key, uint32_t length) {
    for (SettingRow& row : settings_table) {
        if (std::strlen(row.key) != length) continue;
        uint32_t k = 0;
        while (k < length) {
            const uint8_t c = (key[k] >= 'A' && key[k] <= 'Z') ? uint8_t(key[k] + 32) : key[k];
            if (c != uint8_t(row.key[k])) break;
            ++k;
        }
        if (k == length) return &row;
    }
    return nullptr;
}

char* copy_of(const uint8_t* text, uint32_t length) {
    char* copy = static_cast<char*>(mem_alloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The leading decimal digits of a value (trailing garbage keeps them). A
// value has no sign, so it can only run past the top: there it is held at
// the largest number the setting's 32 bits take instead of wrapping.
int32_t clamped_number(const char* text) {
    int64_t value = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
        if (value <= INT32_MAX) value = value * 10 + (*c - '0');
    if (value > INT32_MAX) return INT32_MAX;
    return int32_t(value);
}

void apply(SettingRow* row, const uint8_t* value, uint32_t length) {
    char* copy = copy_of(value, length);
    if (row->kind == SettingKind::text) {
        mem_free(*row->text);
        *row->text = copy;
        return;
    }
    *row->number = clamped_number(copy);
    mem_free(copy);
}

bool is_set(const SettingRow& row) {
    return row.kind == SettingKind::text ? *row.text != nullptr : *row.number != 0;
}

// The value as it goes into the file. A number read as a large unsigned
// value is written back the same way rather than as 0.
bool write_value(SafeWrite* writer, const SettingRow& row) {
    if (row.kind == SettingKind::text) {
        const char* text = *row.text ? *row.text : "";
        return safe_write(writer, text, uint32_t(std::strlen(text)));
    }
    if (*row.number >= 0) {
        char* digits = decimal_string(*row.number);
        const bool ok = safe_write(writer, digits, uint32_t(std::strlen(digits)));
        mem_free(digits);
        return ok;
    }
    char digits[12];
    int n = 0;
    for (uint32_t v = uint32_t(*row.number); v; v /= 10) digits[n++] = char('0' + v % 10);
    char ordered[12];
    for (int i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    return safe_write(writer, ordered, uint32_t(n));
}

// Keys that this rewrite does not write keep their text as it is.
bool copy_old_text(SafeWrite* writer, const uint8_t* text, uint32_t size, SettingWrite which) {
    bool ok = true;
    uint32_t at = 0;
    while (ok && at < size) {
        const Piece piece = next_piece(text, size, at);
        SettingRow* row = piece.entry ? find_row(text + piece.start, piece.equals - piece.start) : nullptr;
        if (!row || row->written != which) {
            ok = safe_write(writer, text + piece.start, piece.end - piece.start);
        } else {
            // The key keeps the spelling the user gave it.
            ok = safe_write(writer, text + piece.start, piece.value_start - piece.start) && write_value(writer, *row);
            row->pending = false;
        }
        at = piece.end;
    }
    return ok;
}

// The line end the file itself uses, told by its first one: CR LF, LF or a
// lone CR; CR LF for a file without any.
const char* line_end_of(const uint8_t* text, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        if (text[i] == '\n') return "\n";
        if (text[i] == '\r') return i + 1 < size && text[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\r\n";
}

bool append_missing(SafeWrite* writer, const uint8_t* text, uint32_t size) {
    bool ok = true;
    bool on_new_line = size == 0 || is_line_end(text[size - 1]);
    const char* line_end = line_end_of(text, size);
    const uint32_t line_end_size = uint32_t(std::strlen(line_end));
    for (const SettingRow& row : settings_table) {
        if (!ok) break;
        if (!row.pending || !is_set(row)) continue;
        if (!on_new_line) ok = safe_write(writer, line_end, line_end_size);
        on_new_line = true;
        ok = ok && safe_write(writer, row.key, uint32_t(std::strlen(row.key))) && safe_write(writer, "=", 1) &&
             write_value(writer, row) && safe_write(writer, line_end, line_end_size);
    }
    return ok;
}

} // namespace

void settings_load() {
    uint8_t* text;
    uint32_t size;
    if (!vf_load_whole(settings_file_path(), &text, &size)) return;
    uint32_t at = 0;
    while (at < size) {
        const Piece piece = next_piece(text, size, at);
        if (piece.entry) {
            SettingRow* row = find_row(text + piece.start, piece.equals - piece.start);
            if (row) apply(row, text + piece.value_start, piece.end - piece.value_start);
        }
        at = piece.end;
    }
    mem_free(text);
}

namespace {

// Rewrites the file with the current values of the rows written `which`.
bool settings_rewrite(SettingWrite which) {
    for (SettingRow& row : settings_table) row.pending = row.written == which;
    uint8_t* text;
    uint32_t size;
    vf_load_whole(settings_file_path(), &text, &size);

    SafeWrite writer;
    if (!settings_folder_make() || !safe_write_begin(&writer, settings_file_path())) {
        mem_free(text);
        return false;
    }
    const bool ok = copy_old_text(&writer, text, size, which) && append_missing(&writer, text, size);
    mem_free(text);
    if (!ok) {
        safe_write_abort(&writer);
        return false;
    }
    return safe_write_commit(&writer);
}

} // namespace

bool settings_save() { return settings_rewrite(SettingWrite::at_start); }

bool settings_save_at_exit() { return settings_rewrite(SettingWrite::at_exit); }

void settings_free() {
    mem_free(screen);
    screen = nullptr;
    mem_free(windowsize);
    windowsize = nullptr;
    mem_free(quakedir);
    quakedir = nullptr;
    mem_free(defaultmodel);
    defaultmodel = nullptr;
}
