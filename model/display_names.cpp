// Display names. The keys are matched against the whole lower-cased base
// name only, so "oldone2" is not taken for "oldone".
#include "model/display_names.h"

#include <cstring>

#include "core/memory.h"
#include "files/file_access.h"

// Gives a model its readable name: the base name of its file is lowered, searched for in this
// table from the top, and replaced by the shown name on an exact match.
const DisplayNameEntry display_name_table[display_name_count] = {
    {"oldone", "Shub-Niggurath"},
    {"shalrath", "Vore"},
    {"soldier", "Grunt Soldier"},
    {"tarbaby", "Spawn"},
    {"demon", "Fiend"},
    {"dog", "Rottweiler"},
    {"fish", "Rotfish"},
    {"hknight", "Death Knight"},
    {"wizard", "Scrag"},
    {"boss", "Chthon"},
    {"invulner", "Pentagram"},
    {"invisibl", "Ring of shadows"},
    {"quaddama", "Quad damage"},
    {"armor", "Armour"},
};

void model_display_name(Model* model) {
    char* base = name_without_ext(model->file_name);
    for (char* p = base; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    }
    for (const DisplayNameEntry& entry : display_name_table) {
        if (std::strcmp(base, entry.base_name) == 0) {
            model->display_name = mem_strdup(entry.shown_name);
            mem_free(base);
            return;
        }
    }
    // Works on an ASCII letter alone; a name that is empty or starts with a digit stays as it is.
    if (base[0] >= 'a' && base[0] <= 'z') base[0] = char(base[0] - 'a' + 'A');
    // The model takes over base itself here, so it is freed on the matched path alone.
    model->display_name = base;
}
