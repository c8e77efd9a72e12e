// Quake's PAK archives, read only: a 12-byte header ("PACK", directory
// offset, directory length), then the entry data, and a directory of 64-byte
// entries (a 56-byte NUL-padded name with "/" between its parts, the data's
// position and its length; all numbers little-endian 32-bit).
#pragma once
#include <cstdint>

#include "files/plain_files.h"

constexpr uint32_t pak_header_size = 12;
constexpr uint32_t pak_entry_size = 64;
constexpr uint32_t pak_name_size = 56;

// Packed like the file: heap blocks carry no alignment.
#pragma pack(push, 1)
struct PakEntry {
    char name[pak_name_size]; // NUL-terminated unless it fills all 56 bytes
    uint32_t position;        // of the data, from the start of the file
    uint32_t length;          // of the data in bytes
};

// One heap block: this record, then the directory it points to, ordered by
// data position, furthest into the file first.
struct PakArchive {
    FileHandle handle; // the archive file, open for reading
    uint32_t count;
    PakEntry* directory;
    uint16_t handles;  // virtual handles (files/file_access.h) reading an entry of it
};
#pragma pack(pop)
static_assert(sizeof(PakEntry) == pak_entry_size);

// How many virtual handles there can be at once (files/file_access.h).
constexpr int pak_most_handles = 256;

// The standard archives of the Quake game directory; null when not found.
extern PakArchive* pak0_archive;
extern PakArchive* pak1_archive;

// Opens an archive found as a plain file under the name or in the Quake game
// directory. Null when it cannot be opened, does not begin with "PACK", or
// is damaged: its directory or an entry reaches past the end of the file.
PakArchive* pak_open(const char* name);
// The same, telling why an archive is refused: `failure` (when not null)
// gets one of the texts below, or null on success.
PakArchive* pak_open_telling(const char* name, const char** failure);
constexpr const char* pak_failure_open = "Unable to open file";
constexpr const char* pak_failure_empty = "The PAK file is empty";
constexpr const char* pak_failure_not_pak = "Not a PAK file";
constexpr const char* pak_failure_directory = "The PAK file is damaged: its directory runs past the end of the file";
constexpr const char* pak_failure_entry = "The PAK file is damaged: an entry runs past the end of the file";
void pak_close(PakArchive* archive);
// The first entry in directory order whose name matches, ignoring letter
// case and taking "\" for "/".
bool pak_find_entry(const PakArchive* archive, const char* name, uint32_t* index);
// True when an entry name may be joined to a folder: split at "/" and "\",
// it is a relative path of plain parts. Otherwise false with `reason` set:
// the name is empty, starts with a separator, has a drive prefix ("X:"), has
// an empty, "." or ".." part, or holds a byte below 20h or equal to 7Fh.
// Archives with such names still read and list; TARN never writes one, nor
// makes a file from one.
bool pak_entry_name_is_plain(const char* name, const char** reason);
// Opens "pak0.pak" and "pak1.pak" into pak0_archive and pak1_archive.
void open_quake_paks();
// Closes the standard archives (they are null afterwards).
void close_quake_paks();
// After an archive was rewritten: the standard archives, when they are
// open, are opened afresh so that new reads see the new file. A virtual
// handle still reading an entry of an old one takes that record over and
// closes it with itself: its descriptor holds the old file, which the
// rename took out of the directory but left whole, so its offsets stay
// right until it is closed.
void reopen_quake_paks();
