// tarn-tool render: a model drawn by the program's renderer into a picture,
// the way a new 3D pane of that size would show it, and the drawing set-up
// the other sub-commands that draw models share (tools/tool_render.h).
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/video.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "model/model_operations.h"
#include "render/animation.h"
#include "render/lighting.h"
#include "render/lighting_modes.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"
#include "tools/tool_render.h"

namespace {

// Joined by the compiler as adjacent string literals, so TOOL_RENDER_OPTIONS_USAGE has to stay a
// literal macro.
constexpr const char* render_usage = "NAME OUT.(bmp|png|gif|pcx) " TOOL_RENDER_OPTIONS_USAGE;

// The largest picture side the tool makes.
constexpr int32_t largest_side = 8192;

// Sorts options from bare names by the leading "--", so the two may be mixed in any order; the
// first bare name is the model, the second the output. A third one, or a missing one, returns
// false and run_render answers with the usage. name and out must come in as null, since null marks
// them as not yet seen.
bool parse_arguments(int argc, char** argv, const char** name, const char** out, RenderOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] == '-') {
            if (!parse_render_option(a, o)) {
                tool_fail("render", nullptr, "bad option %s", a);
                return false;
            }
        } else if (!*name) {
            *name = a;
        } else if (!*out) {
            *out = a;
        } else {
            return false;
        }
    }
    return *name && *out;
}

} // namespace

// Reads an optional minus and then at most nine characters: "-12" gives -12, while "" and "-" are
// refused. The length limit keeps the magnitude at 999999999 or less, which fits int32_t with
// either sign. On failure *value is left as it was.
bool tool_parse_int(const char* text, int32_t* value) {
    const bool negative = *text == '-';
    if (negative) ++text;
    if (!*text || std::strlen(text) > 9) return false;
    uint32_t magnitude = 0;
    if (!parse_unsigned_decimal(text, &magnitude)) return false;
    *value = negative ? -int32_t(magnitude) : int32_t(magnitude);
    return true;
}

// Null means another option, while an empty string means the key came with nothing after "=". For
// the key "--skin", "--skin=2" gives "2" and "--skins=2" gives null, because "=" must follow the
// key at once. The result points into argument and is not a copy.
const char* tool_option_value(const char* argument, const char* key) {
    const size_t n = std::strlen(key);
    if (std::strncmp(argument, key, n) != 0 || argument[n] != '=') return nullptr;
    return argument + n + 1;
}

// Splits at the first "x": "640x480" copies "640" into first and reads "480" in place. The copy is
// needed because tool_parse_int takes a terminated string. Both sides must lie between 1 and
// largest_side; on failure *width or *height may already have been written.
bool tool_parse_size(const char* text, int32_t* width, int32_t* height) {
    const char* x = std::strchr(text, 'x');
    if (!x || x == text) return false;
    char first[16];
    const size_t n = size_t(x - text);
    if (n >= sizeof first) return false;
    std::memcpy(first, text, n);
    first[n] = 0;
    return tool_parse_int(first, width) && tool_parse_int(x + 1, height) && *width >= 1 && *height >= 1 &&
           *width <= largest_side && *height <= largest_side;
}

bool tool_parse_skin_choice(const char* text, int32_t* entry, int32_t* picture) {
    *picture = -1;
    const char* colon = std::strchr(text, ':');
    if (!colon) return tool_parse_int(text, entry) && *entry >= 0;
    char first[16];
    const size_t n = size_t(colon - text);
    if (n == 0 || n >= sizeof first) return false;
    std::memcpy(first, text, n);
    first[n] = 0;
    return tool_parse_int(first, entry) && *entry >= 0 && tool_parse_int(colon + 1, picture) && *picture >= 0;
}

int32_t tool_skin_count(const Model* model) {
    return model->skin_entry_count > 0 ? model->skin_entry_count : model->header.num_skins;
}

int32_t tool_skin_picture(const char* command, const char* name, const Model* model, int32_t entry, int32_t picture) {
    const int32_t k = picture < 0 ? 0 : picture;
    const int32_t found = model->skin_entry_count > 0 ? model_skin_picture(model, entry, k) : (k == 0 ? entry : -1);
    if (found < 0) {
        const int32_t count = model->skin_entry_count > 0 ? model->skin_entries[entry].picture_count : 1;
        tool_fail(command, name, "skin %d has %d picture%s, counted from 0", int(entry), int(count),
                  count == 1 ? "" : "s");
    }
    return found;
}

bool parse_render_option(const char* a, RenderOptions* o) {
    const char* v;
    if ((v = tool_option_value(a, "--size"))) return tool_parse_size(v, &o->width, &o->height);
    if ((v = tool_option_value(a, "--view")))
        return tool_parse_int(v, &o->view_kind) &&
               (o->view_kind == 0 || o->view_kind == 1 || o->view_kind == 2 || o->view_kind == 4);
    if ((v = tool_option_value(a, "--lighting")))
        return tool_parse_int(v, &o->lighting) && o->lighting >= 0 && o->lighting < lighting_mode_count;
    if ((v = tool_option_value(a, "--frame"))) return tool_parse_int(v, &o->frame) && o->frame >= 0;
    if ((v = tool_option_value(a, "--skin"))) return tool_parse_skin_choice(v, &o->skin, &o->skin_picture);
    if ((v = tool_option_value(a, "--object"))) return tool_parse_int(v, &o->object) && o->object >= 0;
    if ((v = tool_option_value(a, "--top")))
        return tool_parse_int(v, &o->top) && o->top >= 0 && o->top < player_colour_count;
    if ((v = tool_option_value(a, "--bottom")))
        return tool_parse_int(v, &o->bottom) && o->bottom >= 0 && o->bottom < player_colour_count;
    if ((v = tool_option_value(a, "--yaw"))) return (o->yaw_given = tool_parse_int(v, &o->yaw));
    if ((v = tool_option_value(a, "--pitch"))) return (o->pitch_given = tool_parse_int(v, &o->pitch));
    if ((v = tool_option_value(a, "--wireframe"))) {
        if (!std::strcmp(v, "only")) o->solid = false;
        else if (std::strcmp(v, "overlay")) return false;
        o->wireframe = true;
        return true;
    }
    if (!std::strcmp(a, "--markers")) return (o->markers = true);
    if (!std::strcmp(a, "--translucent")) return (o->translucent = true);
    return false;
}

void tool_drawing_begin() {
    load_palette();
    colour_tables_make();
    load_lighting_map();
}

// Undoes tool_drawing_begin in reverse order; the palette needs no release here.
void tool_drawing_end() {
    free_lighting_map();
    colour_tables_free();
}

bool apply_render_choices(const char* command, const char* name, Model* model, const RenderOptions& o) {
    if (o.object >= 0) {
        if (o.object > model->object_count) {
            tool_fail(command, name, "the model has %d objects", int(model->object_count));
            return false;
        }
        select_object(model, o.object);
    }
    if (o.skin >= 0) {
        if (o.skin >= tool_skin_count(model)) {
            tool_fail(command, name, "the model has %d skins", int(tool_skin_count(model)));
            return false;
        }
        const int32_t picture = tool_skin_picture(command, name, model, o.skin, o.skin_picture);
        if (picture < 0) return false;
        select_skin(model, picture);
    }
    if (o.top >= 0 || o.bottom >= 0) {
        if (o.top >= 0) model->top_colour = uint8_t(o.top);
        if (o.bottom >= 0) model->bottom_colour = uint8_t(o.bottom);
        translate_skin(model);
    }
    if (o.frame >= 0) {
        if (o.frame >= model->header.num_frames) {
            tool_fail(command, name, "the model has %d frames", int(model->header.num_frames));
            return false;
        }
        select_frame(model, o.frame);
    }
    if (o.yaw_given) model->yaw = o.yaw;
    if (o.pitch_given) model->pitch = o.pitch;
    model->needs_transform = 1;
    return true;
}

void tool_pane_init(PaneView* pane, Model* model, Image* target, const RenderOptions& o) {
    std::memset(target->pixels, 0, size_t(target->width) * size_t(target->height));
    select_image_target(target);
    pane_init(pane, 0, 0, o.width - 1, o.height - 1, uint8_t(o.view_kind), model);
    if (o.lighting >= 0) pane->lighting_mode = uint8_t(o.lighting);
    pane->show_solid = o.solid;
    pane->show_wireframe = o.wireframe;
    pane->show_vertex_markers = o.markers;
    pane->translucent = o.translucent;
}

Image* render_model_picture(Model* model, const RenderOptions& o) {
    // A model window runs one animation step before its panes are drawn.
    animation_tick(model);
    Image* buffer = image_alloc(o.width, o.height);
    PaneView pane;
    tool_pane_init(&pane, model, buffer, o);
    project_pane(&pane);
    draw_pane(&pane);
    pane_release(&pane);
    draw_context.target_pixels = nullptr;
    return buffer;
}

namespace {

/*
================
run_render

Loads the model through TARN.INI as the program does, with the colour
tables and the lighting map from their caches (or built), sets up one pane
of the picture's size at the origin as a new pane is set up, projects it,
draws it with draw_pane into a back buffer of that size and writes the
buffer in the format the output's extension names.
================
*/
int run_render(int argc, char** argv) {
    RenderOptions o;
    const char* name = nullptr;
    const char* out = nullptr;
    if (!parse_arguments(argc, argv, &name, &out, &o)) return tool_usage("render", render_usage);
    // Checked before the environment is opened, so this early return has nothing to close. Later
    // failures run on to the shared clean-up at the end.
    if (!tool_check_picture_name("render", out)) return 1;
    tool_open_environment();
    tool_drawing_begin();

    // Stays 1 until the picture has been written.
    int status = 1;
    const char* failure = nullptr;
    Model* model = load_mdl(name, &failure);
    if (!model) {
        tool_fail("render", name, "%s", failure);
    } else if (apply_render_choices("render", name, model, o)) {
        Image* picture = render_model_picture(model, o);
        if (tool_write_picture("render", out, picture)) status = 0;
        mem_free(picture);
    }
    destroy_model(model);
    tool_drawing_end();
    tool_close_environment();
    return status;
}

const ToolCommand render_command{"render", render_usage, run_render};
// Constructed at program start, which is how run_render becomes reachable; it stands below
// render_command because objects in one file are initialised in order.
ToolCommandRegistration render_registration{render_command};

} // namespace
