/*
 * Runs a child process on a pseudo-terminal and checks that a program ended by SIGINT, SIGTERM or
 * SIGHUP leaves echo and line mode as it found them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/console.h"

namespace {

// A pseudo-terminal stands in for the user's terminal: the child reads keys
// from it (which makes it raw) and is then ended by a signal, as by Ctrl-C.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // A failure leaves slave at -1, which the test checks before using it.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const char* name = ptsname(master);
        if (name) slave = open(name, O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

TEST(ConsoleTerminal, AnEndingSignalGivesTheTerminalBackAsItWas) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        PseudoTerminal pty;
        ASSERT_GE(pty.slave, 0);
        termios before;
        ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
        // If echo were off to begin with, finding it unchanged afterwards would prove nothing.
        ASSERT_NE(before.c_lflag & ECHO, 0u);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(pty.slave, STDIN_FILENO);
            // Asking for a key is what switches the terminal to raw mode.
            console_key_ready();
            termios raw;
            // Exit code 3 means the terminal was not raw, 4 that the signal did not end the child.
            // _exit skips the exit handlers copied from the test program.
            if (tcgetattr(STDIN_FILENO, &raw) != 0 || (raw.c_lflag & (ECHO | ICANON)) != 0) _exit(3);
            raise(signal_number);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << ", exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal_number) << "the signal still ends the program";
        termios after;
        ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
        EXPECT_EQ(after.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON)) << "signal " << signal_number;
    }
}

} // namespace
