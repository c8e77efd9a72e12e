// The name dialog: a small window that asks where a file goes, with the
// folder and the file name in two edit fields above OK and Cancel. It is
// the one dialog for every "save under a name" of the program (Save as,
// exports), and for the name of a file to import. Before it tells its owner the name, it refuses a name inside
// an archive (or under anything that is not a folder) and an empty name,
// each with a notice, and asks before a file that is there is replaced.
#pragma once
#include <cstdint>

struct Window;

// Told the chosen path (the folder and the name joined); true closes the
// dialog, false keeps it open (the owner showed why). `context` is the
// owner's, passed through unchanged.
using NameDialogDone = bool (*)(const char* path, void* context);

// Opens the dialog centred on the screen with the title, the folder and
// the name filled in, the name field taking the keys (Enter is OK, ESC is
// Cancel, Tab goes to the other field). Linked to the desktop and drawn.
Window* name_dialog_open(const char* title, const char* folder, const char* name, NameDialogDone done,
                         void* context);
// The same for a file to be read (an import): the name must be that of a
// file that is there (a notice says so otherwise), and nothing is asked.
Window* name_dialog_open_existing(const char* title, const char* folder, const char* name, NameDialogDone done,
                                  void* context);
// Closes every open dialog whose owner is `context`, without telling it
// (the owner is going away).
void name_dialog_forget(void* context);

// Why `path` cannot be written as a file: an empty name, a folder there,
// or a part of the way that is a file (an archive: "inside the archive
// X"). Null when it may be written. The text is static.
const char* name_dialog_refusal(const char* path);

// The folder part of a path (before its last separator) and the name
// part, each copied into a buffer of `capacity` bytes.
void name_dialog_split(const char* path, char* folder, char* name, int32_t capacity);
