// The built-in pictures made into Image records from the bytes the build
// compiled in (gui/pictures_data.h).
#include "gui/pictures.h"

#include <cstring>

#include "core/memory.h"
#include "gui/pictures_data.h"

namespace {

bool is_built_in_shape(const PointerShape* shape) {
    for (int i = 0; i < pointer_shape_count; ++i)
        if (pointer_shape_sources[i].shape == shape) return true;
    return false;
}

} // namespace

/*
================
pictures_init
================
*/
void pictures_init() {
    pictures_free();
    for (int i = 0; i < picture_count; ++i) {
        const PictureSource& source = picture_sources[i];
        Image* image = image_alloc(source.width, source.height);
        std::memcpy(image->pixels, source.pixels, size_t(source.width) * source.height);
        *picture_table[i].picture = image;
    }
    for (int i = 0; i < pointer_shape_count; ++i) {
        const PointerShapeSource& source = pointer_shape_sources[i];
        source.shape->hot_x = source.hot_x;
        source.shape->hot_y = source.hot_y;
        source.shape->image_link = *source.picture;
        source.shape->image.width = 0;
        source.shape->image.height = 0;
    }
    set_pointer_shape(&pointer_shape_arrow);
}

/*
================
pictures_free

The pointer is put back to its state before pictures_init when it shows
one of our shapes, so that nothing is left pointing into freed pictures.
================
*/
void pictures_free() {
    if (is_built_in_shape(pointer_shape)) {
        pointer_shape = nullptr;
        pointer_image = nullptr;
        pointer_hot_x = 1;
        pointer_hot_y = 1;
    }
    for (int i = 0; i < pointer_shape_count; ++i) pointer_shape_sources[i].shape->image_link = nullptr;
    for (int i = 0; i < picture_count; ++i) {
        mem_free(*picture_table[i].picture);
        *picture_table[i].picture = nullptr;
    }
}

const Image* picture_named(const char* name) {
    for (int i = 0; i < picture_count; ++i)
        if (name && std::strcmp(picture_table[i].name, name) == 0) return *picture_table[i].picture;
    return nullptr;
}
