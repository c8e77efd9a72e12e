// Writing Quake's PAK archives. Every change writes a whole new archive to
// a temporary file beside it and renames it over the old one, so that a
// full disk, a write error or a kill at any moment leaves the old archive
// as it was. A failure gives a sentence for the user with the reason.
//
// Adding never moves what is already there: the old data is copied as it
// lies and the new entries follow it, so a replaced entry leaves its old
// bytes behind, unreachable, until the archive is compacted.
#pragma once
#include <cstddef>
#include <cstdint>

// Longest entry name: the 56-byte name field keeps a terminating NUL.
constexpr uint32_t pak_name_max = 55;

// One file to put into an archive: its name there ("progs/player.mdl";
// "\" is taken for "/") and its bytes.
struct PakAddition {
    const char* name;
    const uint8_t* data;
    uint32_t size;
};

// Told how far a long rewrite has come: bytes written of the whole. The
// first report comes once the work has run pak_progress_delay_ms, later
// ones at most every pak_progress_interval_ms; quick work reports nothing.
struct PakProgress {
    void (*report)(void* context, uint64_t done, uint64_t total);
    void* context;
    uint32_t (*now_ms)(); // the clock in milliseconds; null: the host's steady clock
};
constexpr uint32_t pak_progress_delay_ms = 500;
constexpr uint32_t pak_progress_interval_ms = 100;

// Writes an empty archive (header only) at the path, over what is there.
bool pak_write_new(const char* path, char* failure, size_t failure_capacity);
// Adds the files to the archive at the path. A name already in it (letter
// case ignored, "\" taken for "/") is replaced: its entry keeps its place
// in the directory with the new contents, and later entries of the same
// name go. New names follow the old entries in the order given; of two
// additions with one name the later wins. Names are stored in lower case.
// An archive whose entries reach into its header or its directory is
// refused as damaged (it still reads): rewriting it would change bytes of
// entries that were not replaced.
bool pak_add(const char* path, const PakAddition* additions, uint32_t count, char* failure,
             size_t failure_capacity, const PakProgress* progress = nullptr);
// Rewrites the archive with the same entries in the same order and the same
// contents, with no byte that no entry reaches (entries that shared their
// data still share it).
bool pak_compact(const char* path, char* failure, size_t failure_capacity, const PakProgress* progress = nullptr);
// False, with the reason, when a name cannot go into an archive: empty,
// longer than pak_name_max characters, or not a plain relative path
// (pak_entry_name_is_plain).
bool pak_name_fits(const char* name, char* failure, size_t failure_capacity);
