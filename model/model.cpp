// Releasing a model, and the names of its objects. The release order is
// fixed: skins, frames, the per-vertex triangle lists, the objects, the
// per-vertex tables, then the remaining arrays and the names, and the
// record last.
#include "model/model.h"

#include <cstring>

#include "core/memory.h"

// Frees a Model and builds the text that names an object. Destruction works from the inside out:
// table entries, object names and animation intervals go before the arrays that hold them. The
// loop counts are read through a reference into the record itself, which is why the record has to
// go last. shown_skin and shown_vertices are not freed because they only alias images and vertices
// released here.
void destroy_model(Model* model) {
    if (model == nullptr) return;
    const MdlHeader& header = model->header;

    if (model->skins != nullptr) {
        for (int32_t i = 0; i < header.num_skins; ++i) mem_free(model->skins[i]);
    }
    if (model->frames != nullptr) {
        for (int32_t i = 0; i < header.num_frames; ++i) mem_free(model->frames[i]);
    }
    if (model->vertex_triangles != nullptr) {
        for (int32_t i = 0; i < header.num_verts; ++i) mem_free(model->vertex_triangles[i]);
    }
    mem_free(model->vertex_triangles);

    for (int32_t i = 0; i < model->object_count; ++i) {
        if (model->objects != nullptr) mem_free(model->objects[i].name);
        if (model->object_vertices != nullptr) mem_free(model->object_vertices[i]);
    }
    mem_free(model->object_vertices);
    mem_free(model->objects);

    mem_free(model->vertex_object);
    mem_free(model->vertex_in_scope);
    mem_free(model->vertex_flags);
    mem_free(model->skins);
    mem_free(model->translated_skin);
    mem_free(model->frames);
    mem_free(model->edges);
    mem_free(model->frame_infos);

    if (model->animations != nullptr) {
        for (int32_t i = 0; i < model->animation_count; ++i) mem_free(model->animations[i].intervals);
    }
    mem_free(model->animations);
    mem_free(model->triangles);
    mem_free(model->skin_vertices);
    mem_free(model->blend_vertices);
    mem_free(model->model_triangle_order);
    mem_free(model->display_name);
    mem_free(model->file_name);
    mem_free(model);
}

char* model_object_name(int32_t k) {
    char* digits = decimal_string(k);
    const size_t digit_count = std::strlen(digits);
    // Six letters, the digits and the terminator: k = 12 needs 6 + 2 + 1 = 9 bytes.
    char* name = static_cast<char*>(mem_alloc(uint32_t(6 + digit_count + 1)));
    std::memcpy(name, "Object", 6);
    // The extra byte copies the terminator along with the digits.
    std::memcpy(name + 6, digits, digit_count + 1);
    mem_free(digits);
    return name;
}
