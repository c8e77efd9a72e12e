// tarn-tool render: a model drawn by the program's renderer into a picture,
// the way a new 3D pane of that size would show it.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/video.h"
#include "graphics/bmp_writer.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "model/model_operations.h"
#include "render/animation.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "tools/tool_commands.h"

namespace {

constexpr const char* render_usage =
    "NAME OUT.bmp [--size=WxH] [--view=2|0|1|4] [--lighting=0|1|2] [--frame=N] [--yaw=A] [--pitch=A] "
    "[--skin=N] [--wireframe=only|overlay] [--object=N] [--markers] [--translucent] [--top=C] [--bottom=C]";

// The largest picture side the tool makes.
constexpr int32_t largest_side = 8192;

struct RenderOptions {
    const char* name = nullptr;
    const char* out = nullptr;
    int32_t width = 640, height = 480;
    int32_t view_kind = view_kind_main;
    int32_t lighting = -1;     // -1: as a new pane, from defaultlighting
    int32_t frame = -1;
    int32_t skin = -1;
    int32_t object = -1;
    int32_t top = -1, bottom = -1;
    bool yaw_given = false, pitch_given = false;
    int32_t yaw = 0, pitch = 0;
    bool wireframe = false, solid = true;
    bool markers = false, translucent = false;
};

// A decimal with an optional minus sign, within 32 bits.
bool parse_int(const char* text, int32_t* value) {
    const bool negative = *text == '-';
    if (negative) ++text;
    if (!*text || std::strlen(text) > 9) return false;
    uint32_t magnitude = 0;
    if (!parse_unsigned_decimal(text, &magnitude)) return false;
    *value = negative ? -int32_t(magnitude) : int32_t(magnitude);
    return true;
}

// "--key=value": the value when the argument has that key.
const char* value_of(const char* argument, const char* key) {
    const size_t n = std::strlen(key);
    if (std::strncmp(argument, key, n) != 0 || argument[n] != '=') return nullptr;
    return argument + n + 1;
}

bool parse_size(const char* text, int32_t* width, int32_t* height) {
    const char* x = std::strchr(text, 'x');
    if (!x || x == text) return false;
    char first[16];
    const size_t n = size_t(x - text);
    if (n >= sizeof first) return false;
    std::memcpy(first, text, n);
    first[n] = 0;
    return parse_int(first, width) && parse_int(x + 1, height) && *width >= 1 && *height >= 1 &&
           *width <= largest_side && *height <= largest_side;
}

bool parse_option(const char* a, RenderOptions* o) {
    const char* v;
    if ((v = value_of(a, "--size"))) return parse_size(v, &o->width, &o->height);
    if ((v = value_of(a, "--view")))
        return parse_int(v, &o->view_kind) &&
               (o->view_kind == 0 || o->view_kind == 1 || o->view_kind == 2 || o->view_kind == 4);
    if ((v = value_of(a, "--lighting"))) return parse_int(v, &o->lighting) && o->lighting >= 0 && o->lighting <= 2;
    if ((v = value_of(a, "--frame"))) return parse_int(v, &o->frame) && o->frame >= 0;
    if ((v = value_of(a, "--skin"))) return parse_int(v, &o->skin) && o->skin >= 0;
    if ((v = value_of(a, "--object"))) return parse_int(v, &o->object) && o->object >= 0;
    if ((v = value_of(a, "--top"))) return parse_int(v, &o->top) && o->top >= 0 && o->top < player_colour_count;
    if ((v = value_of(a, "--bottom")))
        return parse_int(v, &o->bottom) && o->bottom >= 0 && o->bottom < player_colour_count;
    if ((v = value_of(a, "--yaw"))) return (o->yaw_given = parse_int(v, &o->yaw));
    if ((v = value_of(a, "--pitch"))) return (o->pitch_given = parse_int(v, &o->pitch));
    if ((v = value_of(a, "--wireframe"))) {
        if (!std::strcmp(v, "only")) o->solid = false;
        else if (std::strcmp(v, "overlay")) return false;
        o->wireframe = true;
        return true;
    }
    if (!std::strcmp(a, "--markers")) return (o->markers = true);
    if (!std::strcmp(a, "--translucent")) return (o->translucent = true);
    return false;
}

bool parse_arguments(int argc, char** argv, RenderOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] == '-') {
            if (!parse_option(a, o)) {
                tool_fail("render", nullptr, "bad option %s", a);
                return false;
            }
        } else if (!o->name) {
            o->name = a;
        } else if (!o->out) {
            o->out = a;
        } else {
            return false;
        }
    }
    return o->name && o->out;
}

// The choices a user makes in the model window before looking: the object
// (as a click in the tree), the skin, the player colours, the frame and the
// angles. False, with a message, for one the model does not have.
bool apply_choices(Model* model, const RenderOptions& o) {
    if (o.object >= 0) {
        if (o.object > model->object_count) {
            tool_fail("render", o.name, "the model has %d objects", int(model->object_count));
            return false;
        }
        select_object(model, o.object);
    }
    if (o.skin >= 0) {
        if (o.skin >= model->header.num_skins) {
            tool_fail("render", o.name, "the model has %d skins", int(model->header.num_skins));
            return false;
        }
        select_skin(model, o.skin);
    }
    if (o.top >= 0 || o.bottom >= 0) {
        if (o.top >= 0) model->top_colour = uint8_t(o.top);
        if (o.bottom >= 0) model->bottom_colour = uint8_t(o.bottom);
        translate_skin(model);
    }
    if (o.frame >= 0) {
        if (o.frame >= model->header.num_frames) {
            tool_fail("render", o.name, "the model has %d frames", int(model->header.num_frames));
            return false;
        }
        select_frame(model, o.frame);
    }
    if (o.yaw_given) model->yaw = o.yaw;
    if (o.pitch_given) model->pitch = o.pitch;
    model->needs_transform = 1;
    return true;
}

/*
================
run_render

Loads the model through TARN.INI as the program does, with the colour
tables and the lighting map from their caches (or built), sets up one pane
of the picture's size at the origin as a new pane is set up, projects it,
draws it with draw_pane into a back buffer of that size and writes the
buffer as an 8-bit BMP file.
================
*/
int run_render(int argc, char** argv) {
    RenderOptions o;
    if (!parse_arguments(argc, argv, &o)) {
        return tool_usage("render", render_usage);
    }
    tool_open_environment();
    load_palette();
    colour_tables_make();
    load_lighting_map();

    int status = 1;
    const char* failure = nullptr;
    Model* model = load_mdl(o.name, &failure);
    if (!model) {
        tool_fail("render", o.name, "%s", failure);
    } else if (apply_choices(model, o)) {
        // A model window runs one animation step before its panes are drawn.
        animation_tick(model);
        Image* buffer = image_alloc(o.width, o.height);
        std::memset(buffer->pixels, 0, size_t(o.width) * size_t(o.height));
        select_image_target(buffer);

        Pane pane;
        pane_init(&pane, 0, 0, o.width - 1, o.height - 1, uint8_t(o.view_kind), model);
        if (o.lighting >= 0) pane.lighting_mode = uint8_t(o.lighting);
        pane.show_solid = o.solid;
        pane.show_wireframe = o.wireframe;
        pane.show_vertex_markers = o.markers;
        pane.translucent = o.translucent;
        project_pane(&pane);
        draw_pane(&pane);

        if (bmp_write(o.out, buffer)) status = 0;
        else tool_fail("render", o.out, "cannot write the picture");
        pane_release(&pane);
        draw_context.target_pixels = nullptr;
        mem_free(buffer);
    }
    destroy_model(model);
    free_lighting_map();
    colour_tables_free();
    tool_close_environment();
    return status;
}

const ToolCommand render_command{"render", render_usage, run_render};
ToolCommandRegistration render_registration{render_command};

} // namespace
