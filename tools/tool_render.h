// What the sub-commands that draw models share (render, record, thumbs):
// the render options, the set-up a model window makes before it draws, and
// one pane of a given size drawn into a picture of its own.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "model/model.h"
#include "render/pane.h"

struct RenderOptions {
    int32_t width = 640, height = 480;
    int32_t view_kind = view_kind_main;
    int32_t lighting = -1; // -1: as a new pane, from defaultlighting
    int32_t frame = -1;
    int32_t skin = -1;         // a skin entry, a skin group counted once
    int32_t skin_picture = -1; // the picture of a skin group (INDEX:PICTURE), -1 its first
    int32_t object = -1;
    int32_t top = -1, bottom = -1;
    bool yaw_given = false, pitch_given = false;
    int32_t yaw = 0, pitch = 0;
    bool wireframe = false, solid = true;
    bool markers = false, translucent = false;
};

// The options after NAME OUT in render's usage line.
#define TOOL_RENDER_OPTIONS_USAGE                                                                                   \
    "[--size=WxH] [--view=2|0|1|4] [--lighting=0|1|2] [--frame=N] [--yaw=A] [--pitch=A] [--skin=N[:P]] "                \
    "[--wireframe=only|overlay] [--object=N] [--markers] [--translucent] [--top=C] [--bottom=C]"

// A decimal with an optional minus sign, within 32 bits.
bool tool_parse_int(const char* text, int32_t* value);
// "--key=value": the value when the argument has that key, else null.
const char* tool_option_value(const char* argument, const char* key);
// "WxH", each side 1 to 8192.
bool tool_parse_size(const char* text, int32_t* width, int32_t* height);
// A skin as the user names it: "INDEX" (a skin, counted from 0, a skin group
// counted once) or "INDEX:PICTURE" (a picture of a skin group, from 0).
// *picture is -1 without one.
bool tool_parse_skin_choice(const char* text, int32_t* entry, int32_t* picture);
// The skins as the user counts them (a skin group counts once).
int32_t tool_skin_count(const Model* model);
// The picture number (index into the model's skins) of picture `picture`
// (-1: the first) of skin `entry`, which must be below tool_skin_count; -1
// after printing a failure of `command` when the skin has no such picture.
int32_t tool_skin_picture(const char* command, const char* name, const Model* model, int32_t entry, int32_t picture);
// One "--..." argument of render's; false when it is not one or its value
// is bad.
bool parse_render_option(const char* argument, RenderOptions* options);

// The palette, the colour tables and the lighting map, as at start-up
// (the environment must be open); undone by tool_drawing_end.
void tool_drawing_begin();
void tool_drawing_end();

// The choices a user makes in the model window before looking: the object,
// the skin, the player colours, the frame and the angles. False, with a
// failure of `command` printed, for one the model does not have.
bool apply_render_choices(const char* command, const char* name, Model* model, const RenderOptions& options);

// A pane of the options' size at the origin of `target` (which is that size
// and becomes the drawing target), set up as a new pane is, with the
// options' modes; the caller releases it with pane_release.
void tool_pane_init(PaneView* pane, Model* model, Image* target, const RenderOptions& options);

// The model drawn as a new pane of the options' size shows it, after the
// one animation step a model window runs first: a new picture (the caller
// frees it). Leaves no drawing target selected.
Image* render_model_picture(Model* model, const RenderOptions& options);
