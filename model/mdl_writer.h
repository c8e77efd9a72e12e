// Writing a Model back as an MDL version 6 file: fresh bounds, packing
// origin and scale, bounding radius and normal indices; frame groups and
// skin groups as groups, every other skin and frame as a single entry.
#pragma once
#include <cstdint>

#include "model/model.h"

// Writes the model under `name` (a plain file, never into an archive) via a
// temporary file beside it, which replaces the old file only when every
// byte was written. False when the file could not be written; the old file
// is then untouched. Refreshes the header's scale, scale_origin and
// bounding_radius and every frame's bounding box in the model.
bool save_mdl(const char* name, Model* model);

// The MDL bytes of the model in a new heap block (the caller frees it);
// the same refreshes as save_mdl. False (and *data null) when the model's
// counts cannot make a file.
bool mdl_encode(Model* model, uint8_t** data, uint32_t* size);

// The index of the normal-table entry with the largest dot product with
// (nx, ny, nz) (16.16); on equal products the later entry wins.
uint8_t mdl_normal_index(fixed16 nx, fixed16 ny, fixed16 nz);
