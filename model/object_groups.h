// Taking a group apart again: the inverse of group_vertices.
#pragma once
#include <cstdint>

struct Model;

// Object `number` (1 .. object_count) is removed: its vertices and its child
// objects return to its parent, the objects after it close up (each renamed
// after its new number), and the current object follows (to the parent when
// it was the removed one). False when there is no such object.
bool ungroup_object(Model* model, int32_t number);
