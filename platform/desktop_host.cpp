/*
 * Works out the desktop session, looks up programs on PATH, runs them with posix_spawn and keeps
 * temporary files for them. Both ways of starting a child go through spawn: host_run_capture holds
 * on to its child until it is collected, while host_start_detached enters the pid in a table that
 * host_reap_started clears as children end. Temporary copies stay on a linked list until
 * host_remove_temporary_copies, which is also registered as an exit routine. The session override,
 * the pid table and the list are plain globals without locks, so calls must not overlap between
 * threads.
 */
#include "platform/desktop_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

extern char** environ;

namespace {

// A flag of its own is needed because none is also a valid scripted answer.
bool session_scripted = false;
DesktopSession scripted_session = DesktopSession::none;

// A variable that is set but empty counts as not set.
bool set(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// The length leaves out the terminating zero, hence the strict comparison: a capacity of 5 takes
// at most 4 characters.
bool fits(size_t capacity, size_t length) { return length < capacity; }

// --- Spawning ------------------------------------------------------------

// The children get the signals' default actions and no blocked signals,
// whatever the program itself set up for the terminal's sake.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool ok;
};

void spawn_setup_begin(SpawnSetup* s, int output_fd) {
    s->ok = posix_spawnattr_init(&s->attributes) == 0;
    if (!s->ok) return;
    if (posix_spawn_file_actions_init(&s->actions) != 0) {
        posix_spawnattr_destroy(&s->attributes);
        s->ok = false;
        return;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    static const int defaulted[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD};
    for (int signal_number : defaulted) sigaddset(&defaults, signal_number);
    // Process group 0 makes the child the leader of a new group whose id is its own pid.
    // kill_and_reap relies on that when it signals -pid.
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    bool ok = posix_spawnattr_setflags(&s->attributes, flags) == 0 && posix_spawnattr_setpgroup(&s->attributes, 0) == 0 &&
              posix_spawnattr_setsigmask(&s->attributes, &none) == 0 &&
              posix_spawnattr_setsigdefault(&s->attributes, &defaults) == 0;
    ok = ok && posix_spawn_file_actions_addopen(&s->actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    // dup2 leaves descriptor 1 open across the exec even though the pipe itself was made
    // close-on-exec. Without a pipe, as for detached children, the output is dropped.
    if (output_fd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&s->actions, output_fd, 1) == 0;
    else
        ok = ok && posix_spawn_file_actions_addopen(&s->actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    ok = ok && posix_spawn_file_actions_addopen(&s->actions, 2, "/dev/null", O_WRONLY, 0) == 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // None of the program's files, sockets or pipes goes to the child.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&s->actions, 3) == 0;
#endif
    s->ok = ok;
}

void spawn_setup_end(SpawnSetup* s) {
    posix_spawn_file_actions_destroy(&s->actions);
    posix_spawnattr_destroy(&s->attributes);
}

bool spawn(const char* const* argv, int output_fd, pid_t* pid) {
    // posix_spawn does not search PATH, so a full path is demanded here; host_find_program
    // delivers one.
    if (!argv || !argv[0] || argv[0][0] != '/') return false;
    SpawnSetup s;
    spawn_setup_begin(&s, output_fd);
    if (!s.ok) return false;
    const int error = posix_spawn(pid, argv[0], &s.actions, &s.attributes, const_cast<char* const*>(argv), environ);
    spawn_setup_end(&s);
    return error == 0;
}

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Kills the child with its process group and collects it.
void kill_and_reap(pid_t pid) {
    // A negative pid addresses the whole group; the second call addresses the child itself. The
    // wait below blocks until the child is collected, starting over when a signal interrupts it.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

constexpr int max_started = 64;
pid_t started[max_started];
int started_count = 0;

// --- Temporary copies ----------------------------------------------------

struct KeptCopy {
    KeptCopy* next;
    char* file;
    char* folder;
};
KeptCopy* kept_copies = nullptr;
bool removal_registered = false;

void remove_copies_at_exit() { host_remove_temporary_copies(); }

// The folder is used only when it is a real folder (no link) of this user
// that no one else can read or enter.
bool private_folder(const char* path) {
    struct stat st;
    // A folder left by an earlier run is accepted here and judged by the checks below. lstat does
    // not follow a link, so a link fails S_ISDIR. Mode 0700 passes, while 0750 fails because 0750
    // & 077 leaves 050.
    if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
    if (lstat(path, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Backslashes separate parts as well as slashes: "a/b\c.txt" gives "c.txt", and "a/" gives "file".
// The result points into `name` or at a literal, so it must not be freed and lasts no longer than
// `name`.
const char* safe_file_name(const char* name) {
    const char* part = name ? name : "";
    for (const char* p = part; *p; ++p)
        if (*p == '/' || *p == '\\') part = p + 1;
    if (!*part || !std::strcmp(part, ".") || !std::strcmp(part, "..")) return "file";
    return part;
}

bool write_all(int fd, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // write may take fewer bytes than it was offered, so the rest is offered again from where
        // it stopped.
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

// --- Sessions --------------------------------------------------------------

DesktopSession desktop_session_from_environment() {
    const bool wayland = set("WAYLAND_DISPLAY"), x11 = set("DISPLAY");
    if (set("SDL_VIDEODRIVER")) {
        // SDL tries the names of the list in turn; the first decides here.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const size_t n = std::strcspn(driver, ",");
        // The length is compared along with the letters, so "x11,wayland" selects x11 but a longer
        // word that starts with x11 does not. A named driver without its display variable gives
        // none; the other display is not tried.
        if (n == 7 && !strncasecmp(driver, "wayland", 7)) return wayland ? DesktopSession::wayland : DesktopSession::none;
        if (n == 3 && !strncasecmp(driver, "x11", 3)) return x11 ? DesktopSession::x11 : DesktopSession::none;
        return DesktopSession::none;
    }
    if (wayland) return DesktopSession::wayland;
    if (x11) return DesktopSession::x11;
    return DesktopSession::none;
}

DesktopSession desktop_session() {
    return session_scripted ? scripted_session : desktop_session_from_environment();
}

void desktop_session_script(bool scripted, DesktopSession session) {
    session_scripted = scripted;
    scripted_session = scripted ? session : DesktopSession::none;
}

// --- Programs --------------------------------------------------------------

bool host_find_program(const char* name, char* path, size_t capacity) {
    if (!name || !*name || std::strchr(name, '/')) return false;
    const char* list = std::getenv("PATH");
    if (!list) return false;
    const size_t name_length = std::strlen(name);
    for (const char* p = list;;) {
        const char* end = std::strchr(p, ':');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        char candidate[4096];
        size_t length = 0;
        if (n == 0) {
            // An empty entry is the current directory; the child gets a
            // full path all the same.
            if (!getcwd(candidate, sizeof candidate)) candidate[0] = 0;
            length = std::strlen(candidate);
        } else if (n < sizeof candidate) {
            std::memcpy(candidate, p, n);
            length = n;
        }
        // Room is needed for the slash, the name and its terminating zero. An entry that is too
        // long is passed over and the search goes on.
        if (length > 0 && length + 1 + name_length < sizeof candidate) {
            candidate[length] = '/';
            std::memcpy(candidate + length + 1, name, name_length + 1);
            struct stat st;
            // A relative PATH entry fails the test for a leading slash and is skipped. The
            // regular-file test matters because access with X_OK also succeeds for folders that
            // can be entered.
            if (candidate[0] == '/' && stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0) {
                if (!fits(capacity, std::strlen(candidate))) return false;
                std::memcpy(path, candidate, std::strlen(candidate) + 1);
                return true;
            }
        }
        if (!end) return false;
        p = end + 1;
    }
}

bool host_clipboard_reader(char* path, size_t capacity, bool* is_wayland_reader) {
    const DesktopSession session = desktop_session();
    if (session == DesktopSession::none) return false;
    if (session == DesktopSession::wayland && host_find_program("wl-paste", path, capacity)) {
        if (is_wayland_reader) *is_wayland_reader = true;
        return true;
    }
    // Reached for X11, and for Wayland without wl-paste. The flag is written before the search, so
    // it means something only when the function returns true.
    if (is_wayland_reader) *is_wayland_reader = false;
    return host_find_program("xclip", path, capacity);
}

// Works in two phases under one deadline: read the pipe to its end, then wait for the exit. The
// caller gets data to free only with done; the other results leave `out` empty.
HostRunResult host_run_capture(const char* const* argv, uint32_t time_limit_ms, size_t max_bytes, HostCapture* out) {
    out->data = nullptr;
    out->size = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return HostRunResult::cannot_start;
    pid_t pid;
    const bool started_ok = spawn(argv, fds[1], &pid);
    // The program's own copy of the write end must go, or the read below would never see the end
    // of the output.
    close(fds[1]);
    if (!started_ok) {
        close(fds[0]);
        return HostRunResult::cannot_start;
    }
    const int64_t deadline = now_ms() + time_limit_ms;
    size_t capacity = 0;
    HostRunResult result = HostRunResult::done;
    bool ended = false;
    // Read until the end of its output or the time limit.
    while (!ended) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) {
            result = HostRunResult::timed_out;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        // The buffer starts at 65536 bytes and doubles when full, so read is never asked for zero
        // bytes, which would look like the end of the output.
        if (out->size == capacity) {
            const size_t grown = capacity ? capacity * 2 : 65536;
            void* bigger = std::realloc(out->data, grown);
            if (!bigger) {
                result = HostRunResult::cannot_start;
                break;
            }
            out->data = static_cast<uint8_t*>(bigger);
            capacity = grown;
        }
        const ssize_t n = read(fds[0], out->data + out->size, capacity - out->size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
        } else {
            out->size += size_t(n);
            // Exactly max_bytes is still accepted. The buffer may hold more than that for a
            // moment, but it is freed with the too_large result.
            if (out->size > max_bytes) {
                result = HostRunResult::too_large;
                break;
            }
        }
    }
    close(fds[0]);
    // Then wait for its exit, within the same limit.
    int status = 0;
    bool reaped = false;
    // A child can close its output and keep running, so the end of the pipe does not prove that it
    // exited. WNOHANG with short sleeps keeps the deadline in force here too.
    while (result == HostRunResult::done && !reaped) {
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            reaped = true;
        } else if (w < 0 && errno != EINTR) {
            result = HostRunResult::failed;
            reaped = true;
        } else if (now_ms() >= deadline) {
            result = HostRunResult::timed_out;
        } else {
            usleep(2000);
        }
    }
    // After a time-out, too much output or a failed allocation the child has not been collected
    // yet. A waitpid error sets reaped as well, so that no signal goes to a pid that may no longer
    // be this child's.
    if (!reaped) kill_and_reap(pid);
    if (result == HostRunResult::done && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result = HostRunResult::failed;
    if (result != HostRunResult::done) host_capture_free(out);
    return result;
}

void host_capture_free(HostCapture* capture) {
    std::free(capture->data);
    capture->data = nullptr;
    capture->size = 0;
}

bool host_start_detached(const char* const* argv) {
    // Collecting first frees the slots of ended children before the table is checked for being
    // full.
    host_reap_started();
    if (started_count == max_started) return false;
    pid_t pid;
    if (!spawn(argv, -1, &pid)) return false;
    started[started_count++] = pid;
    return true;
}

void host_reap_started() {
    for (int i = 0; i < started_count;) {
        int status;
        const pid_t w = waitpid(started[i], &status, WNOHANG);
        if (w == started[i] || (w < 0 && errno == ECHILD)) {
            // The last pid fills the gap and i stays put, so the moved pid is examined next.
            // Waiting for single pids rather than for any child leaves the one in host_run_capture
            // alone.
            started[i] = started[--started_count];
        } else {
            ++i;
        }
    }
}

int host_started_pending() { return started_count; }

// --- Temporary copies ------------------------------------------------------

bool host_temporary_folder(char* path, size_t capacity) {
    char folder[4096];
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int n;
    if (runtime && runtime[0] == '/') {
        n = std::snprintf(folder, sizeof folder, "%s/tarn", runtime);
    } else {
        const char* tmp = std::getenv("TMPDIR");
        if (!tmp || tmp[0] != '/') tmp = "/tmp";
        n = std::snprintf(folder, sizeof folder, "%s/tarn-%u", tmp, unsigned(geteuid()));
    }
    // snprintf returns the length it wanted to write, so a value at or above the buffer size means
    // the path was cut short.
    if (n <= 0 || size_t(n) >= sizeof folder || !fits(capacity, size_t(n))) return false;
    if (!private_folder(folder)) return false;
    std::memcpy(path, folder, size_t(n) + 1);
    return true;
}

bool host_temporary_copy(const char* name, const void* data, size_t size, char* path, size_t capacity) {
    char folder[4096];
    // The 16 bytes held back cover the suffix added next: 12 characters, with the terminating zero
    // already counted in the folder's own limit.
    if (!host_temporary_folder(folder, sizeof folder - 16)) return false;
    std::strcat(folder, "/drop-XXXXXX");
    // mkdtemp replaces the X's in place and makes a new folder, so copies with the same file name
    // do not collide.
    if (!mkdtemp(folder)) return false;
    const char* file_name = safe_file_name(name);
    char file[4096];
    const int n = std::snprintf(file, sizeof file, "%s/%s", folder, file_name);
    bool ok = n > 0 && size_t(n) < sizeof file && fits(capacity, size_t(n));
    int fd = -1;
    if (ok) fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    ok = ok && fd >= 0 && write_all(fd, data, size);
    // close can report a write error that came late, so its result counts. fd keeps its number
    // afterwards and tells the clean-up below that the file was created.
    if (fd >= 0 && close(fd) != 0) ok = false;
    KeptCopy* kept = ok ? static_cast<KeptCopy*>(std::malloc(sizeof(KeptCopy))) : nullptr;
    if (kept) {
        kept->file = strdup(file);
        kept->folder = strdup(folder);
    }
    if (!kept || !kept->file || !kept->folder) {
        if (kept) {
            std::free(kept->file);
            std::free(kept->folder);
            std::free(kept);
        }
        if (fd >= 0) unlink(file);
        rmdir(folder);
        return false;
    }
    kept->next = kept_copies;
    kept_copies = kept;
    // Registered once for the whole run, because the routine empties whatever list exists at exit
    // and the table of exit routines has limited room.
    if (!removal_registered) {
        platform_at_exit(remove_copies_at_exit);
        removal_registered = true;
    }
    std::memcpy(path, file, size_t(n) + 1);
    return true;
}

void host_remove_temporary_copies() {
    while (kept_copies) {
        KeptCopy* k = kept_copies;
        kept_copies = k->next;
        // The file goes first, since rmdir removes only an empty folder. The list head has already
        // moved on, so calling this again with nothing left does nothing.
        unlink(k->file);
        rmdir(k->folder);
        std::free(k->file);
        std::free(k->folder);
        std::free(k);
    }
}
