#include "editor/file_types.h"

#include "editor/image_viewer.h"
#include "editor/model_window.h"
#include "editor/notice.h"
#include "files/file_access.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/gui_object.h"
#include "gui/pictures.h"
#include "model/mdl_loader.h"
#include "model/model.h"

ModelWindowOpener open_model_window = model_window_open;

namespace {

struct PictureRow {
    // The extension's letters as bytes, the first one highest: mdl is 6D646Ch, the two-letter qc
    // 7163h.
    uint32_t code;
    // Points at the global variable, not at the picture, so a lookup gives what the variable holds
    // at that moment.
    Image* const* picture;
};

// Tried in this order; what matches no row gets the generic file. PNG and
// TGA are pictures too (the skins of newer mods come as these).
const PictureRow picture_rows[] = {
    {ext_mdl, &picture_file_model},
    {ext_pak, &picture_archive_closed},
    {ext_pcx, &picture_file_image},
    {ext_bmp, &picture_file_image},
    {0x706E67, &picture_file_image}, // png
    {0x746761, &picture_file_image}, // tga
    {0x636667, &picture_file_text},  // cfg
    {0x747874, &picture_file_text},  // txt
    {0x7163, &picture_file_text},    // qc
    {0x626174, &picture_file_text},  // bat
    {0x7263, &picture_file_text},    // rc
    {ext_wav, &picture_file_sound},
    {ext_lmp, &picture_file_lump},
    {ext_wad, &picture_file_wad},
};

GuiObject* open_model(const char* path) {
    const char* failure = nullptr;
    Model* model = load_mdl(path, &failure);
    if (!model) {
        notice_show_failure(path, failure);
        return nullptr;
    }
    // Without an opener nobody would take the model over, so it is freed here.
    if (!open_model_window) {
        destroy_model(model);
        return nullptr;
    }
    return open_model_window(model, path);
}

GuiObject* open_picture(const char* path) {
    const char* failure = nullptr;
    Image* picture = decode_picture_file(path, &failure);
    if (!picture) {
        notice_show_failure(path, failure);
        return nullptr;
    }
    return &image_viewer_show(picture, path)->window.base;
}

} // namespace

const Image* file_picture(const char* name) {
    // A null name gets code 0, which no row has, and so the generic picture.
    const uint32_t code = name ? ext_code(name) : 0;
    for (const PictureRow& row : picture_rows)
        if (row.code == code) return *row.picture;
    return picture_file_generic;
}

bool is_openable(const char* name) {
    if (!name) return false;
    // Must stay the same test as in open_by_type, or files would be offered that do not open.
    return ext_code(name) == ext_mdl || picture_decoder_for(name) != nullptr;
}

GuiObject* open_by_type(const char* path) {
    if (!path) return nullptr;
    if (ext_code(path) == ext_mdl) return open_model(path);
    if (picture_decoder_for(path)) return open_picture(path);
    return nullptr;
}
