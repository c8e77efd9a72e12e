/*
 * Removes one object from a model and keeps all references to object numbers in step. Vertices,
 * parents and the current object pass through the same renumbering, while the two per-object
 * arrays are shifted to close the gap. Numbers start at 1 and the arrays at 0, so object n sits at
 * index n - 1.
 */
#include "model/object_groups.h"

#include "core/memory.h"
#include "model/model.h"
#include "model/model_operations.h"

namespace {

// An object number after `removed` is gone: the later ones move down by one.
int32_t renumbered(int32_t object, int32_t removed, int32_t parent) {
    // With 2 removed and 1 as its parent, 2 becomes 1, 3 becomes 2 and 1 stays 1.
    if (object == removed) return parent;
    return object > removed ? object - 1 : object;
}

} // namespace

bool ungroup_object(Model* model, int32_t number) {
    if (!model || number < 1 || number > model->object_count) return false;
    const int32_t parent = model->objects[number - 1].parent;
    const int32_t count = model->object_count;

    for (int32_t v = 0; v < model->header.num_verts; ++v)
        model->vertex_object[v] = renumbered(model->vertex_object[v], number, parent);

    mem_free(model->objects[number - 1].name);
    mem_free(model->object_vertices[number - 1]);
    for (int32_t k = number; k < count; ++k) {
        model->objects[k - 1] = model->objects[k];
        model->object_vertices[k - 1] = model->object_vertices[k];
    }
    model->object_count = count - 1;
    for (int32_t k = 1; k <= model->object_count; ++k) {
        ModelObject& object = model->objects[k - 1];
        object.parent = renumbered(object.parent, number, parent);
        // Names are made from the numbers, so a moved object takes its new one.
        if (k >= number) {
            // The shift moved the name pointer along with the object, so the old name is released
            // here before its replacement is stored.
            mem_free(object.name);
            object.name = model_object_name(k);
        }
    }
    if (model->object_count == 0) {
        mem_free(model->objects);
        mem_free(model->object_vertices);
        model->objects = nullptr;
        model->object_vertices = nullptr;
    }
    select_object(model, renumbered(model->current_object, number, parent));
    return true;
}
