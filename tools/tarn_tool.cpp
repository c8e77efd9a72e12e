// tarn-tool: the companion command-line tool. Each sub-command drives one
// piece of the program's library from the shell.
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "model/mdl_writer.h"
#include "tools/tool_commands.h"

namespace {

// Dispatches a command line to one of the sub-commands registered by other source files. Their
// static ToolCommandRegistration objects add a pointer each to a fixed table during start-up, so
// the table is filled by the time main reads it. The main function compares its first argument
// with each name in turn, and the handler's result becomes the exit code.
constexpr int max_commands = 64;
const ToolCommand* commands[max_commands];
// Zero before any constructor runs, so registrations from other source files can append in
// whatever order they are initialised.
int command_count = 0;

void print_help(FILE* out) {
    std::fputs("usage: tarn-tool SUB-COMMAND [ARGUMENTS]\n", out);
    for (int i = 0; i < command_count; ++i) std::fprintf(out, "  tarn-tool %s %s\n", commands[i]->name, commands[i]->usage);
}

} // namespace

int tool_fail(const char* command, const char* file, const char* format, ...) {
    std::fprintf(stderr, "tarn-tool %s: ", command);
    if (file) std::fprintf(stderr, "%s: ", file);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    return 1;
}

bool tool_save_model(const char* command, const char* out, Model* model) {
    errno = 0;
    if (save_mdl(out, model)) return true;
    const int error = errno ? errno : EIO;
    tool_fail(command, out, "cannot save the model: %s", std::strerror(error));
    return false;
}

int tool_usage(const char* command, const char* arguments) {
    // Empty arguments drop the separating space as well, as for "tables".
    std::fprintf(stderr, "usage: tarn-tool %s%s%s\n", command, *arguments ? " " : "", arguments);
    return 1;
}

ToolCommandRegistration::ToolCommandRegistration(const ToolCommand& command) {
    if (command_count < max_commands) commands[command_count++] = &command;
}

int main(int argc, char** argv) {
    // A file-size limit makes a save fail and be reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        print_help(stderr);
        return 1;
    }
    if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        print_help(stdout);
        return 0;
    }
    // The handler sees its own name as argv[0]: "tarn-tool cat X" arrives with argc 2, not 3.
    for (int i = 0; i < command_count; ++i)
        if (!std::strcmp(argv[1], commands[i]->name)) return commands[i]->run(argc - 1, argv + 1);
    std::fprintf(stderr, "tarn-tool: unknown sub-command %s (try tarn-tool help)\n", argv[1]);
    return 1;
}
