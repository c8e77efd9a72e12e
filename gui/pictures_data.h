// The compiled bytes of the built-in pictures, made by the build from
// gui/pictures/*.txt (tools/generators/make_pictures.cpp). Only
// gui/pictures.cpp reads them; everyone else uses gui/pictures.h.
#pragma once
#include <cstdint>

#include "devices/keyboard_mouse.h"
#include "graphics/image.h"

// Entry i holds the size and pixels of picture_table[i].
struct PictureSource {
    uint16_t width;
    uint16_t height;
    const uint8_t* pixels; // width × height palette indices, row by row from the top
};
extern const PictureSource picture_sources[];

// A pointer shape, its picture and hot spot.
struct PointerShapeSource {
    const char* name; // "arrow" for pointer_shape_arrow
    PointerShape* shape;
    Image** picture;
    uint16_t hot_x;
    uint16_t hot_y;
};
extern const PointerShapeSource pointer_shape_sources[];
extern const int pointer_shape_count;
