#include "editor/model_exports.h"

#include <cstdio>
#include <cstring>

#include "editor/model_save.h"
#include "editor/model_window.h"
#include "editor/name_dialog.h"
#include "editor/notice.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_file.h"
#include "graphics/picture_formats.h"
#include "model/gltf_writer.h"

namespace {

constexpr int32_t path_capacity = 512;

// The dialog's first folder and name: where a Save would write the model,
// with the file's name part ending in `ending` instead of ".mdl".
void suggest(const ModelWindow* w, const char* ending, char* folder, char* name) {
    char path[path_capacity];
    bool relocated = false;
    if (!model_save_path(w->model, path, sizeof path, &relocated)) path[0] = 0;
    name_dialog_split(path, folder, name, path_capacity);
    char* dot = std::strrchr(name, '.');
    if (dot) *dot = 0;
    if (!name[0]) std::snprintf(name, path_capacity, "model");
    std::strncat(name, ending, size_t(path_capacity) - std::strlen(name) - 1);
}

bool ends_with(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i)
        if ((text[n - m + i] | 0x20) != (end[i] | 0x20)) return false;
    return true;
}

bool gltf_chosen(const char* path, void* context) {
    const ModelWindow* w = static_cast<const ModelWindow*>(context);
    if (!ends_with(path, ".glb") && !ends_with(path, ".gltf")) {
        notice_show_failure(path, "the name must end in .glb or .gltf");
        return false;
    }
    const GltfChoices choices{0, w->model->header.num_frames - 1, w->model->current_skin, gltf_name_is_binary(path)};
    char failure[picture_failure_max];
    if (gltf_write(path, w->model, choices, failure, sizeof failure)) return true;
    notice_show(failure);
    return false;
}

bool skin_export_chosen(const char* path, void* context) {
    const ModelWindow* w = static_cast<const ModelWindow*>(context);
    const PictureFormatId format = picture_format_of(path);
    if (format != PictureFormatId::png && format != PictureFormatId::bmp && format != PictureFormatId::pcx) {
        notice_show_failure(path, "the name must end in .png, .bmp or .pcx");
        return false;
    }
    const int32_t k = w->model->current_skin;
    if (k < 0 || k >= w->model->header.num_skins || !w->model->skins[k]) return true;
    char failure[picture_failure_max + 64];
    if (picture_write_named(path, w->model->skins[k], failure, sizeof failure)) return true;
    notice_show(failure);
    return false;
}

bool skin_import_chosen(const char* path, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    const char* failure = nullptr;
    Image* picture = decode_picture_file(path, &failure);
    if (!picture) {
        notice_show_failure(path, failure);
        return false;
    }
    model_window_replace_picture(w, w->model->current_skin, picture);
    return true;
}

} // namespace

void model_window_export_gltf(ModelWindow* w) {
    char folder[path_capacity], name[path_capacity];
    suggest(w, ".glb", folder, name);
    name_dialog_open("Export glTF", folder, name, gltf_chosen, w);
}

void model_window_export_skin(ModelWindow* w) {
    char folder[path_capacity], name[path_capacity];
    suggest(w, "_skin.png", folder, name);
    name_dialog_open("Export skin", folder, name, skin_export_chosen, w);
}

void model_window_import_skin(ModelWindow* w) {
    char folder[path_capacity], name[path_capacity];
    suggest(w, "_skin.png", folder, name);
    name_dialog_open_existing("Import skin", folder, name, skin_import_chosen, w);
}
