// The names models are shown under: Quake's in-game names for the monsters
// and items whose file names are abbreviations, otherwise the file's base
// name, capitalised.
#pragma once
#include "model/model.h"

struct DisplayNameEntry {
    const char* base_name;   // lower case, as the DOS file name in progs
    const char* shown_name;
};

constexpr int32_t display_name_count = 14;
extern const DisplayNameEntry display_name_table[display_name_count];

// Sets model->display_name (a new string owned by the model) from
// model->file_name, which must be set.
void model_display_name(Model* model);
