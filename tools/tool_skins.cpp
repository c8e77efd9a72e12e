// tarn-tool skin-export and skin-import: a model's skin out as a picture
// any paint program opens, and a picture back in as that skin, so that a
// skin exported and imported unchanged gives the same model file.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/video.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model_operations.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* export_usage = "NAME INDEX[:N] OUT.(bmp|png|pcx|gif)";
constexpr const char* import_usage = "NAME INDEX[:N] PICTURE OUT.mdl [--scale]";

// A skin from 0, as render's --skin takes it: INDEX, or INDEX:PICTURE for a
// picture of a skin group.
struct SkinChoice {
    int32_t entry;
    int32_t picture;
};

bool parse_index(const char* text, SkinChoice* choice) {
    return tool_parse_skin_choice(text, &choice->entry, &choice->picture);
}

// The model with the palette of the game's files, as the program sees it,
// and the number of the chosen picture; null after printing why. The caller
// ends the environment.
Model* load_with_skin(const char* command, const char* name, SkinChoice choice, int32_t* picture) {
    tool_open_environment();
    load_palette();
    const char* failure = nullptr;
    Model* model = load_mdl(name, &failure);
    if (!model) {
        tool_fail(command, name, "%s", failure);
        return nullptr;
    }
    const int32_t skins = tool_skin_count(model);
    if (choice.entry >= skins) {
        tool_fail(command, name, "skin %d is not in the model (it has %d skins, counted from 0)", int(choice.entry),
                  int(skins));
    } else if ((*picture = tool_skin_picture(command, name, model, choice.entry, choice.picture)) >= 0) {
        return model;
    }
    destroy_model(model);
    return nullptr;
}

int run_skin_export(int argc, char** argv) {
    SkinChoice choice;
    int32_t index = 0;
    if (argc != 4 || !parse_index(argv[2], &choice)) return tool_usage("skin-export", export_usage);
    if (!tool_check_picture_name("skin-export", argv[3])) return 1;
    Model* model = load_with_skin("skin-export", argv[1], choice, &index);
    const bool ok = model && tool_write_picture("skin-export", argv[3], model->skins[index]);
    // Only PNG keeps colour 255 (as transparency): the other formats come
    // back with its nearest colour, so the user is told before painting.
    if (ok && !picture_format_for(argv[3])->keeps_transparency) {
        const Image* skin = model->skins[index];
        if (std::memchr(skin->pixels, transparent_index, size_t(skin->width) * skin->height))
            std::fprintf(stderr,
                         "tarn-tool skin-export: %s: note: the skin uses colour 255, which only a .png brings back\n",
                         argv[3]);
    }
    destroy_model(model);
    tool_close_environment();
    return ok ? 0 : 1;
}

/*
================
run_skin_import

The picture is read as a picture dropped on a model window is, its colours
matched to the palette. Unlike a dropped skin, which is added and so is
scaled to the skins' size, a replacement of another size is refused unless
--scale asks for it (then scaled the same way, nearest texel): without
asking it is almost always the wrong file, and scaling would quietly spoil
a painted skin.
================
*/
int run_skin_import(int argc, char** argv) {
    SkinChoice choice;
    int32_t index = 0;
    const char* words[4] = {};
    int count = 0;
    bool scale = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale")) scale = true;
        else if (count < 4 && !(argv[i][0] == '-' && argv[i][1] == '-')) words[count++] = argv[i];
        else return tool_usage("skin-import", import_usage);
    }
    if (count != 4 || !parse_index(words[1], &choice)) return tool_usage("skin-import", import_usage);
    const char* name = words[0];
    const char* picture_name = words[2];
    const char* out = words[3];
    Model* model = load_with_skin("skin-import", name, choice, &index);
    if (!model) {
        tool_close_environment();
        return 1;
    }
    const char* failure = nullptr;
    Image* picture = decode_picture_file(picture_name, &failure);
    int status = 1;
    const int32_t width = model->header.skin_width, height = model->header.skin_height;
    if (picture && scale && (picture->width != width || picture->height != height)) {
        Image* scaled = scale_skin_nearest(picture, width, height);
        std::fprintf(stderr, "tarn-tool skin-import: %s: note: the picture is %d x %d, scaled to the skin's %d x %d\n",
                     picture_name, int(picture->width), int(picture->height), int(width), int(height));
        mem_free(picture);
        picture = scaled;
    }
    if (!picture) {
        tool_fail("skin-import", picture_name, "%s", failure);
    } else if (picture->width != model->header.skin_width || picture->height != model->header.skin_height) {
        tool_fail("skin-import", picture_name, "the picture is %d x %d, the model's skins are %d x %d", int(picture->width),
                  int(picture->height), int(model->header.skin_width), int(model->header.skin_height));
    } else {
        Image* old = model->skins[index];
        model->skins[index] = picture;
        picture = old;
        select_skin(model, model->current_skin);
        if (tool_save_model("skin-import", out, model)) status = 0;
    }
    mem_free(picture);
    destroy_model(model);
    tool_close_environment();
    return status;
}

const ToolCommand export_command{"skin-export", export_usage, run_skin_export};
const ToolCommand import_command{"skin-import", import_usage, run_skin_import};
ToolCommandRegistration export_registration{export_command};
ToolCommandRegistration import_registration{import_command};

} // namespace
