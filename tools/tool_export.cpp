// tarn-tool gltf-export and obj-export: a model out to today's 3D tools, as
// glTF 2.0 (every frame, as morph targets with the animations) or as one
// frame of Wavefront OBJ.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/numeric.h"
#include "devices/video.h"
#include "graphics/picture_file.h"
#include "model/gltf_writer.h"
#include "model/mdl_loader.h"
#include "model/obj_writer.h"
#include "tools/tool_commands.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* gltf_usage = "NAME OUT.(gltf|glb) [--frames=all|N|A-B] [--skin=N[:P]]";
constexpr const char* obj_usage = "NAME FRAME OUT.obj [--skin=N[:P]]";

bool ends_with(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n > m && !strcasecmp(text + n - m, end);
}

// A frame number from 0.
bool parse_number(const char* text, int32_t* value) { return tool_parse_int(text, value) && *value >= 0; }

// "all", "N" or "A-B"; -1 as the last frame stands for the model's last.
bool parse_frames(const char* text, int32_t* first, int32_t* last) {
    if (!std::strcmp(text, "all")) {
        *first = 0;
        *last = -1;
        return true;
    }
    const char* dash = std::strchr(text, '-');
    if (!dash) return parse_number(text, first) && (*last = *first, true);
    char head[16];
    const size_t n = size_t(dash - text);
    if (n == 0 || n >= sizeof head) return false;
    std::memcpy(head, text, n);
    head[n] = 0;
    return parse_number(head, first) && parse_number(dash + 1, last) && *first <= *last;
}

// The model through TARN.INI with the game's palette, as skin-export reads
// it; null after printing why.
Model* load_model(const char* command, const char* name) {
    tool_open_environment();
    load_palette();
    const char* failure = nullptr;
    Model* model = load_mdl(name, &failure);
    if (!model) tool_fail(command, name, "%s", failure);
    return model;
}

// A skin as the game counts them (a skin group is one skin), and a picture
// of it (P of N:P, the first without it), as skin-export takes it.
struct SkinChoice {
    int32_t entry = 0;
    int32_t picture = -1;
};

bool parse_skin(const char* text, SkinChoice* skin) { return tool_parse_skin_choice(text, &skin->entry, &skin->picture); }

// The picture number of the chosen skin, or -1 after printing why.
int32_t skin_picture(const char* command, const char* name, const Model* model, SkinChoice skin) {
    const int32_t skins = tool_skin_count(model);
    if (skin.entry < skins) return tool_skin_picture(command, name, model, skin.entry, skin.picture);
    tool_fail(command, name, "skin %d is not in the model (it has %d skins, counted from 0)", int(skin.entry),
              int(skins));
    return -1;
}

bool check_frame(const char* command, const char* name, const Model* model, int32_t frame) {
    if (frame < model->header.num_frames) return true;
    tool_fail(command, name, "frame %d is not in the model (it has %d frames, counted from 0)", int(frame),
              int(model->header.num_frames));
    return false;
}

int run_gltf_export(int argc, char** argv) {
    const char* name = nullptr;
    const char* out = nullptr;
    int32_t first = 0, last = -1;
    SkinChoice skin;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v;
        if ((v = tool_option_value(a, "--frames"))) {
            if (!parse_frames(v, &first, &last)) return tool_usage("gltf-export", gltf_usage);
        } else if ((v = tool_option_value(a, "--skin"))) {
            if (!parse_skin(v, &skin)) return tool_usage("gltf-export", gltf_usage);
        } else if (a[0] == '-' && a[1] == '-') {
            return tool_usage("gltf-export", gltf_usage);
        } else if (!name) {
            name = a;
        } else if (!out) {
            out = a;
        } else {
            return tool_usage("gltf-export", gltf_usage);
        }
    }
    if (!name || !out) return tool_usage("gltf-export", gltf_usage);
    if (!ends_with(out, ".gltf") && !ends_with(out, ".glb"))
        return tool_fail("gltf-export", out, "the name must end in .gltf or .glb");

    int status = 1;
    Model* model = load_model("gltf-export", name);
    const int32_t picture = model ? skin_picture("gltf-export", name, model, skin) : -1;
    if (picture >= 0 && check_frame("gltf-export", name, model, first) &&
        (last < 0 || check_frame("gltf-export", name, model, last))) {
        const GltfChoices choices{first, last < 0 ? model->header.num_frames - 1 : last, picture,
                                  gltf_name_is_binary(out)};
        char failure[picture_failure_max];
        if (gltf_write(out, model, choices, failure, sizeof failure)) status = 0;
        else tool_fail("gltf-export", nullptr, "%s", failure);
    }
    destroy_model(model);
    tool_close_environment();
    return status;
}

int run_obj_export(int argc, char** argv) {
    const char* words[3] = {};
    int count = 0;
    int32_t frame = 0;
    SkinChoice skin;
    for (int i = 1; i < argc; ++i) {
        const char* v;
        if ((v = tool_option_value(argv[i], "--skin"))) {
            if (!parse_skin(v, &skin)) return tool_usage("obj-export", obj_usage);
        } else if ((argv[i][0] == '-' && argv[i][1] == '-') || count == 3) {
            return tool_usage("obj-export", obj_usage);
        } else {
            words[count++] = argv[i];
        }
    }
    if (count != 3 || !parse_number(words[1], &frame)) return tool_usage("obj-export", obj_usage);
    const char* name = words[0];
    const char* out = words[2];
    if (!obj_name_fits(out)) return tool_fail("obj-export", out, "the name must end in .obj");

    int status = 1;
    Model* model = load_model("obj-export", name);
    const int32_t picture = model ? skin_picture("obj-export", name, model, skin) : -1;
    if (picture >= 0 && check_frame("obj-export", name, model, frame)) {
        char failure[picture_failure_max];
        if (obj_write(out, model, frame, picture, failure, sizeof failure)) status = 0;
        else tool_fail("obj-export", nullptr, "%s", failure);
    }
    destroy_model(model);
    tool_close_environment();
    return status;
}

const ToolCommand gltf_command{"gltf-export", gltf_usage, run_gltf_export};
const ToolCommand obj_command{"obj-export", obj_usage, run_obj_export};
ToolCommandRegistration gltf_registration{gltf_command};
ToolCommandRegistration obj_registration{obj_command};

} // namespace
