// What the Linux desktop lends the program: which graphical session its
// window lives in, the desktop's own programs (the clipboard readers xclip
// and wl-paste, the opener xdg-open) found on PATH and run without a shell,
// and a private folder for temporary copies of files handed to them.
//
// Children are started with posix_spawn and an argument vector, in a
// process group of their own (so that a hanging one can be killed with
// everything it started, and Ctrl+C on the terminal does not reach them),
// with standard input and standard error on /dev/null and no other of the
// program's descriptors.
#pragma once
#include <cstddef>
#include <cstdint>

enum class DesktopSession : uint8_t {
    none,    // no graphical session (or a driver without a desktop: dummy, kmsdrm, ...)
    x11,     // xclip reads the clipboard
    wayland, // wl-paste reads it (xclip through XWayland when wl-paste is missing)
};

// The session the program's window opens in, from the environment:
// SDL_VIDEODRIVER when set (its first name: x11 or wayland, each only with
// its display variable), else Wayland when WAYLAND_DISPLAY is set, else X11
// when DISPLAY is set. A headless run has no session unless its script
// asked for one (desktop_session_script), and then it has that one.
DesktopSession desktop_session();
// The headless backend's answer: `scripted` replaces the environment's
// answer with `session` (none included); false gives it back.
void desktop_session_script(bool scripted, DesktopSession session);
// The environment's answer alone (for tests).
DesktopSession desktop_session_from_environment();

// The first executable regular file called `name` in the directories of
// PATH (an empty entry is the current directory), as a full path. False
// when there is none or it does not fit.
bool host_find_program(const char* name, char* path, size_t capacity);

// The desktop's clipboard reader for the session (xclip, or wl-paste then
// xclip), as a full path; false when none is found. *is_wayland_reader
// tells which of the two it is.
bool host_clipboard_reader(char* path, size_t capacity, bool* is_wayland_reader);

// Standard output of a program run to its end.
struct HostCapture {
    uint8_t* data; // malloc'ed by host_run_capture, freed by host_capture_free
    size_t size;
};
enum class HostRunResult : uint8_t {
    done,         // exited with status 0; data holds everything it wrote
    failed,       // exited with another status, or was ended by a signal
    timed_out,    // still running at the time limit: killed with its group
    too_large,    // wrote more than max_bytes: killed with its group
    cannot_start, // no such program, no pipe, no memory
};
// Runs argv[0] (a full path) with the argument vector argv (ended by null)
// and waits for it, at most time_limit_ms milliseconds in all.
HostRunResult host_run_capture(const char* const* argv, uint32_t time_limit_ms, size_t max_bytes, HostCapture* out);
void host_capture_free(HostCapture* capture);

// Starts argv[0] (a full path) and returns without waiting. The child is
// remembered and reaped by host_reap_started once it has ended, so none is
// left behind as a zombie.
bool host_start_detached(const char* const* argv);
// Collects the started children that have ended; cheap when none is left.
void host_reap_started();
// Started children not yet reaped.
int host_started_pending();

// A copy of `size` bytes under the file name `name` (its last path part; a
// name that is empty or "." or ".." becomes "file") in a folder of its own
// inside the program's private temporary folder: $XDG_RUNTIME_DIR/tarn, or
// $TMPDIR/tarn-UID (/tmp when TMPDIR is not set), made with mode 0700 and
// used only when it is a folder of this user that nobody else may enter.
// The full path goes to `path`. The copies are removed when the program
// ends (platform_exit), or by host_remove_temporary_copies.
bool host_temporary_copy(const char* name, const void* data, size_t size, char* path, size_t capacity);
void host_remove_temporary_copies();
// The private folder itself, made when missing; false when it cannot be
// made or is not safe to use.
bool host_temporary_folder(char* path, size_t capacity);
