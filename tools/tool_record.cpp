// tarn-tool record: a model's animation as the looping GIF a pane's Record
// GIF button writes, for a pane of the picture's size.
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "model/mdl_loader.h"
#include "render/animation.h"
#include "render/recording.h"
#include "render/view_transform.h"
#include "tools/tool_commands.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* record_usage = "NAME OUT.gif [--animation=N|NAME] " TOOL_RENDER_OPTIONS_USAGE;

struct RecordArguments {
    const char* name = nullptr;
    const char* out = nullptr;
    const char* animation = nullptr;
    RenderOptions options;
};

bool parse_arguments(int argc, char** argv, RecordArguments* r) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v;
        if ((v = tool_option_value(a, "--animation"))) {
            if (!*v) return tool_fail("record", nullptr, "bad option %s", a), false;
            r->animation = v;
        } else if (a[0] == '-' && a[1] == '-') {
            if (!parse_render_option(a, &r->options)) return tool_fail("record", nullptr, "bad option %s", a), false;
        } else if (!r->name) {
            r->name = a;
        } else if (!r->out) {
            r->out = a;
        } else {
            return false;
        }
    }
    return r->name && r->out;
}

// The animation named by its number (from 0, as mdl-info lists them) or by
// its name; -1, with a failure printed, for one the model does not have.
int32_t find_animation(const Model* model, const RecordArguments& r) {
    int32_t number;
    if (tool_parse_int(r.animation, &number)) {
        if (number >= 0 && number < model->animation_count) return number;
        tool_fail("record", r.name, "the model has %d animations", int(model->animation_count));
        return -1;
    }
    for (int32_t i = 0; i < model->animation_count; ++i)
        if (!strncasecmp(model->animations[i].name, r.animation, frame_name_length) &&
            std::strlen(r.animation) <= size_t(frame_name_length))
            return i;
    tool_fail("record", r.name, "the model has no animation %s", r.animation);
    return -1;
}

// The folder part of a path ("." for a bare name).
std::string folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, size_t(slash - path));
}

/*
================
record_into

The recording always writes its fixed file name in the current folder, so
it runs in a fresh folder beside the output, which the finished file is
then renamed out of: the output is replaced only by a whole recording, and
nothing else in the user's folder is touched.
================
*/
bool record_into(PaneView* pane, const RenderOptions& o, const char* out) {
    std::string scratch = folder_of(out);
    scratch += "/.tarn-record-XXXXXX";
    if (!mkdtemp(scratch.data())) return tool_fail("record", out, "cannot write here (%s)", std::strerror(errno)), false;
    const int home = open(".", O_RDONLY | O_DIRECTORY);
    // The output as seen from inside the scratch folder.
    std::string target;
    if (out[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here)) target.append(here);
        target.push_back('/');
    }
    target.append(out);
    bool ok = false;
    if (home >= 0 && chdir(scratch.c_str()) == 0) {
        const char* failure = nullptr;
        const Rect client{0, 0, o.width - 1, o.height - 1};
        if (!record_animation(pane, client, nullptr, &failure)) {
            tool_fail("record", out, "%s", failure);
        } else if (rename(recording_name, target.c_str()) != 0) {
            tool_fail("record", out, "cannot put the recording in place (%s)", std::strerror(errno));
        } else {
            ok = true;
        }
        unlink(recording_name);
        if (fchdir(home) != 0) {
            tool_fail("record", nullptr, "cannot return to the folder it ran in");
            ok = false;
        }
    } else {
        tool_fail("record", out, "cannot write here (%s)", std::strerror(errno));
    }
    if (home >= 0) close(home);
    rmdir(scratch.c_str());
    return ok;
}

int run_record(int argc, char** argv) {
    RecordArguments r;
    if (!parse_arguments(argc, argv, &r)) return tool_usage("record", record_usage);
    const char* ext = std::strrchr(r.out, '.');
    if (!ext || strcasecmp(ext, ".gif") != 0)
        return tool_fail("record", r.out, "a recording is a GIF (the name must end in .gif)");
    tool_open_environment();
    tool_drawing_begin();

    int status = 1;
    const char* failure = nullptr;
    Model* model = load_mdl(r.name, &failure);
    if (!model) {
        tool_fail("record", r.name, "%s", failure);
    } else if (apply_render_choices("record", r.name, model, r.options)) {
        const int32_t animation = r.animation ? find_animation(model, r) : model->current_animation;
        if (animation >= 0 || !r.animation) {
            if (r.animation) select_animation(model, animation);
            animation_tick(model);
            Image* buffer = image_alloc(r.options.width, r.options.height);
            PaneView pane;
            tool_pane_init(&pane, model, buffer, r.options);
            project_pane(&pane);
            if (record_into(&pane, r.options, r.out)) status = 0;
            pane_release(&pane);
            draw_context.target_pixels = nullptr;
            mem_free(buffer);
        }
    }
    destroy_model(model);
    tool_drawing_end();
    tool_close_environment();
    return status;
}

const ToolCommand record_command{"record", record_usage, run_record};
ToolCommandRegistration record_registration{record_command};

} // namespace
