// One frame of a model as Wavefront OBJ, the plainest mesh format 3D tools
// read: NAME.obj with positions, texture coordinates and normals (the mesh
// and axes of model/export_mesh.h), NAME.mtl beside it naming the skin, and
// the skin as NAME.png (opaque, as the game draws it).
#pragma once
#include <cstdint>

#include "model/model.h"

// True for a name ending in .obj (any letter case).
bool obj_name_fits(const char* path);

// Writes the three files; `path` ends in .obj and the other two take its
// name with .mtl and .png. Each goes through a temporary file beside it
// (no file is ever left partial, an old one stays until its new one is
// whole), the .obj last. False, with a text for the user in `failure`
// (capacity bytes), when any of them could not be written.
bool obj_write(const char* path, const Model* model, int32_t frame, int32_t skin, char* failure, uint32_t capacity);
