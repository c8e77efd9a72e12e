#include "editor/skin_painting.h"

#include "graphics/draw.h"
#include "model/model.h"
#include "model/model_operations.h"

Image* skin_to_edit(Model* model, int32_t* index) {
    *index = -1;
    const int32_t k = model->current_skin;
    Image* current = k >= 0 && k < model->header.num_skins && model->skins ? model->skins[k] : nullptr;
    if (current && (model->shown_skin == current ||
                    (model->translated_skin && model->shown_skin == model->translated_skin))) {
        *index = k;
        return current;
    }
    return model->shown_skin;
}

void draw_on_skin(Image* skin, int32_t xa, int32_t ya, int32_t xb, int32_t yb, uint8_t colour) {
    const DrawContext saved = draw_context;
    select_image_target(skin);
    draw_line(xa, ya, xb, yb, colour);
    select_back_buffer();
    draw_context = saved;
}

void mark_skin_edited(Model* model) {
    if (model->translated_skin && model->shown_skin == model->translated_skin) translate_skin(model);
    model->needs_transform = 1;
    model->skin_changed = 1;
    model->changed = 1;
}
