// Quake's 162 precomputed vertex normals, the directions a packed vertex's
// normal byte selects; three 16.16 components per entry.
#pragma once
#include "core/numeric.h"
#include "model/model.h"

extern const fixed16 normal_table[normal_count][3];
