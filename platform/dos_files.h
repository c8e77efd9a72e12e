// The DOS file services (INT 21h functions 3Ch to 71A1h) provided on POSIX.
//
// Paths are the program's DOS-style paths: "\" and "/" both separate parts,
// "C:" is the root of the POSIX tree, "H:" the user's home directory (when
// that is not "/"; no other drive letter is mapped), a path without a drive
// is relative to the current directory, and a POSIX absolute path works as
// typed. Each part is matched exactly first and then
// without regard to letter case, so the DOS spellings of Quake's files find
// them on a case-sensitive disk. Handles are small numbers below 8000h; one
// transfer moves at most dosfs_transfer_limit bytes, as through the 4 KB
// conventional-memory buffer. Nothing here prints.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t dosfs_transfer_limit = 4096;
constexpr int dosfs_path_max = 255;

// Seek origins of function 42h.
constexpr uint8_t dosfs_seek_start = 0;
constexpr uint8_t dosfs_seek_current = 1;
constexpr uint8_t dosfs_seek_end = 2;

// The host path a DOS-style path stands for. A part that matches nothing
// keeps the spelling given: that is the name a new file gets, and an open
// of it simply fails. False for a path over 255 characters, an unmapped
// drive or an empty path.
bool dosfs_host_path(const char* path, char* host_path, size_t capacity);

// The drives there are, as their letters in order: "C", or "CH" when the
// home directory is a directory other than "/". Read afresh on every call
// ($HOME may change).
const char* dosfs_drive_letters();
// The same place as a path on those drives, with "\" between the parts:
// "H:\..." inside the home directory, "C:\..." elsewhere, and just "C:" or
// "H:" for the drive itself; the path need not exist. False when it is
// longer than `capacity` allows or cannot be resolved.
bool dosfs_drive_path(const char* path, char* drive_path, size_t capacity);

// 3D00h: open for reading.
bool dosfs_open_read(const char* path, uint16_t* handle);
// 3Ch: create or truncate, attributes 0.
bool dosfs_create(const char* path, uint16_t* handle);
// 5Bh: creates a new file; fails (errno EEXIST) when anything stands at
// the path, a link included, which is never followed.
bool dosfs_create_new(const char* path, uint16_t* handle);
// 3Fh: at most dosfs_transfer_limit bytes; *done may be less at the end.
bool dosfs_read(uint16_t handle, void* destination, uint32_t count, uint32_t* done);
// 40h: at most dosfs_transfer_limit bytes; *done < count on a full disk.
bool dosfs_write(uint16_t handle, const void* source, uint32_t count, uint32_t* done);
// 3Eh.
bool dosfs_close(uint16_t handle);
// 42h: the new position from the start; fails past 4 GiB or before 0.
bool dosfs_seek(uint16_t handle, uint8_t origin, int64_t distance, uint32_t* position);
// 68h: commit the file's data to the disk.
bool dosfs_commit(uint16_t handle);
// 5700h and 5701h: DOS time and date words of the modification time, in
// local time (time: hours << 11 | minutes << 5 | seconds / 2; date:
// (year - 1980) << 9 | month << 5 | day).
bool dosfs_get_datetime(uint16_t handle, uint16_t* time, uint16_t* date);
bool dosfs_set_datetime(uint16_t handle, uint16_t time, uint16_t date);
// 56h, except that an existing target is replaced in one step (the rename
// that safe writing relies on).
bool dosfs_rename(const char* from, const char* to);
// 41h.
bool dosfs_delete(const char* path);
// 4300h: the attribute byte of a file or directory.
bool dosfs_get_attributes(const char* path, uint8_t* attributes);
// Makes the folder and every missing folder above it; true when it exists
// as a folder afterwards.
bool dosfs_make_directories(const char* path);
// 71A0h: long-name volume information for a root such as "C:\".
bool dosfs_lfn_volume_info(const char* root);

// Directory search. One search at a time, as with DOS. `long_names` chooses
// 714Eh/714Fh (names as stored) or 4Eh/4Fh (only valid 8.3 names, upper
// case). Attributes: 10h directory, 01h no write permission, 02h hidden for
// names beginning with ".", 20h archive for files. As with DOS, entries that
// are hidden or directories are found only when the mask asks for them. The
// mask 08h alone in the root of a drive finds the drive's volume label, the
// only entry of that search: the host name (up to its first ".") for C:,
// "Home" for H:.
struct DosFindRecord {
    uint8_t attributes;
    uint32_t size;
    uint16_t time;
    uint16_t date;
    char name[256];
};
bool dosfs_find_first(const char* pattern, uint8_t attribute_mask, bool long_names, DosFindRecord* record);
bool dosfs_find_next(DosFindRecord* record);
// 71A1h: ends the search and releases what it holds.
void dosfs_find_close();

// Number of handles in use (for tests).
int dosfs_handles_in_use();
