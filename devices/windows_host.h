// The desktop host: the services a graphical Linux session lends the
// program, in the place the Windows 95 host of a DOS box once had. When
// the host is there, the status panel offers the clipboard icon (the
// picture on the desktop's clipboard, graphics/clipboard_import.h) and the
// start icon (a dropped file opens in the desktop's default program).
#pragma once
#include <cstdint>

// 1 when the program runs with its window in a graphical session (X11 or
// Wayland; in a headless run only when the script asks for one with
// `host on`), the session's clipboard reader (xclip, or wl-paste) is on
// PATH, and the nowin95 setting is 0. Set once at start, after the
// settings are read.
extern uint8_t windows_present;
void detect_windows();

// Hands a file to the desktop's opener, xdg-open, found on PATH, with the
// file's full path as its one argument, without a shell and without
// waiting for it. A name the file layer finds inside a PAK archive is
// first copied to a temporary file of the same name in the program's
// private temporary folder (platform/desktop_host.h), removed when the
// program ends. False when there is no opener, the file cannot be read or
// the opener cannot be started; nothing is shown either way.
bool start_dropped_file(const char* path);

