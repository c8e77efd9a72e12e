// The sub-commands of tarn-tool. Each source file tools/tool_*.cpp registers
// its sub-commands with a static ToolCommandRegistration.
#pragma once

struct ToolCommand {
    const char* name;
    const char* usage; // the arguments, for the help text
    // argv[0] is the sub-command's name; returns the exit code.
    int (*run)(int argc, char** argv);
};

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(const ToolCommand& command);
};

// Prints a failure of a sub-command as one line on standard error,
//   tarn-tool COMMAND: FILE: TEXT
// (without "FILE: " when file is null, for a failure no file is to blame for)
// and returns 1, the exit code of a failure.
int tool_fail(const char* command, const char* file, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Saves the model as `out`; on failure prints "cannot save the model: REASON"
// (the system's reason, as a model window's notice gives it) and returns
// false.
struct Model;
bool tool_save_model(const char* command, const char* out, Model* model);
// Prints "usage: tarn-tool COMMAND ARGUMENTS" on standard error; returns 1.
int tool_usage(const char* command, const char* arguments);

// Reads "TARN.INI" in the current directory and opens the Quake archives it
// names, as the program does at start (never rewriting the file); undone by
// tool_close_environment. Sub-commands that resolve names call it first.
bool tool_open_environment();
void tool_close_environment();
