// tarn-tool mdl-check: which of the engines' limits each model breaks, one
// line a limit, so a modder learns before a map fails to load.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "model/model_limits.h"
#include "tools/tool_commands.h"

namespace {

constexpr const char* check_usage = "[--original] NAME...";

// Exit codes: 0 every file keeps the limits of the class checked, 1 one
// breaks them, 2 a file cannot be read (which wins, so that a script never
// takes an unread file for a good one).
constexpr int check_clean = 0;
constexpr int check_broken = 1;
constexpr int check_unreadable = 2;

int run_mdl_check(int argc, char** argv) {
    bool original = false;
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--original") == 0) {
        original = true;
        ++first;
    }
    if (first >= argc) return tool_usage(argv[0], check_usage);
    const LimitClass checked = original ? limit_class_original : limit_class_current;

    tool_open_environment();
    int status = check_clean;
    for (int i = first; i < argc; ++i) {
        const char* name = argv[i];
        const char* failure = nullptr;
        Model* model = load_mdl(name, &failure);
        if (!model) {
            tool_fail(argv[0], name, "%s", failure);
            status = check_unreadable;
            continue;
        }
        ModelMeasures measures;
        model_measure(model, &measures);
        ModelProblem problems[model_problem_capacity];
        const int32_t count = model_check_limits(&measures, problems, model_problem_capacity);
        for (int32_t k = 0; k < count; ++k)
            std::printf("%s: %s (%s)\n", name, problems[k].text, limit_class_words(problems[k].refused_by));
        if (model_worst_limit(problems, count) >= checked && status == check_clean) status = check_broken;
        destroy_model(model);
    }
    std::fflush(stdout);
    tool_close_environment();
    return status;
}

const ToolCommand check_command{"mdl-check", check_usage, run_mdl_check};
const ToolCommandRegistration check_registration{check_command};

} // namespace
