// tarn-tool: the companion command-line tool. Each sub-command drives one
// piece of the program's library from the shell.
#include <cstdio>
#include <cstring>

namespace {

struct SubCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

int run_help(int, char**);

const SubCommand sub_commands[] = {
    {"help", "help                      list the sub-commands", run_help},
};

int run_help(int, char**) {
    std::puts("usage: tarn-tool SUB-COMMAND [ARGUMENTS]");
    for (const SubCommand& c : sub_commands) std::printf("  tarn-tool %s\n", c.usage);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        run_help(argc, argv);
        return 1;
    }
    for (const SubCommand& c : sub_commands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tarn-tool: unknown sub-command %s (try tarn-tool help)\n", argv[1]);
    return 1;
}
