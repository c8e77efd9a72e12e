// The desktop's trash on a POSIX host, laid out as freedesktop.org's
// desktops share it: a file is moved (renamed, never copied and removed) into
// the trash's "files" folder, and beside it an "info" folder gets a
// NAME.trashinfo that records where the file came from and when, so that a
// file manager can put it back.
//
// The trash is the home trash, $XDG_DATA_HOME/Trash (~/.local/share/Trash
// when that is not set), when the file lies on the same file system;
// otherwise the trash at the top of the file system the file is on:
// TOP/.Trash/UID when the administrator made TOP/.Trash (sticky, no link),
// else TOP/.Trash-UID. A name that is taken in the trash gets ".2", ".3",
// ... before its extension.
#pragma once
#include <cstddef>

// Moves the file a DOS-style path names (platform/dos_files.h) to the
// trash. False, with a reason for the user, when it is no plain file or
// link, no trash can be made, or the move fails; the file is then where it
// was.
bool trash_file(const char* path, const char** failure);

// The home trash's folder for the current environment (for tests).
bool trash_home_folder(char* folder, size_t capacity);
