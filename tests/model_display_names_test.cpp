// Display names: Quake's in-game names for the abbreviated file names,
// otherwise the capitalised base name.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "model/display_names.h"

namespace {

// The model holds nothing but a file name, which is therefore all the naming can depend on. The
// result is copied before both strings are freed, so the tests can check for leaks.
std::string display_name_of(const char* file_name) {
    Model model{};
    model.file_name = mem_strdup(file_name);
    model_display_name(&model);
    std::string shown = model.display_name;
    mem_free(model.display_name);
    mem_free(model.file_name);
    return shown;
}

TEST(DisplayNames, UsesTheTableOrTheCapitalisedBaseName) {
    // The cases fix the rules: case is ignored in the lookup, both slashes end a folder, the base
    // name stops at its first dot ("my.test.mdl" gives "My"), and a key must match whole, so
    // "oldone2" is not "oldone".
    const struct {
        const char* file_name;
        const char* shown;
    } cases[] = {
        {"progs/oldone.mdl", "Shub-Niggurath"},
        {"OLDONE.MDL", "Shub-Niggurath"},
        {"C:\\QUAKE\\ID1\\progs\\oldone.mdl", "Shub-Niggurath"},
        {"armor.mdl", "Armour"},
        {"shambler.mdl", "Shambler"},
        {"v_shot.mdl", "V_shot"},
        {"my.test.mdl", "My"},
        {"2fort.mdl", "2fort"},
        {"_x.mdl", "_x"},
        {"oldone2.mdl", "Oldone2"},
        {"progs/HKnight.MDL", "Death Knight"},
        {"dir.with.dots/Zombie.mdl", "Zombie"},
        {"soldier", "Grunt Soldier"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(display_name_of(c.file_name), +c.shown) << c.file_name;
    EXPECT_TRUE(mem_all_released());
}

TEST(DisplayNames, EveryKeyGivesItsShownName) {
    for (const DisplayNameEntry& entry : display_name_table) {
        const std::string file = std::string("progs/") + entry.base_name + ".mdl";
        EXPECT_EQ(display_name_of(file.c_str()), +entry.shown_name);
    }
    // Pins both ends of the table, which also ties display_name_count to its real length.
    EXPECT_EQ(+display_name_table[0].base_name, std::string("oldone"));
    EXPECT_EQ(+display_name_table[display_name_count - 1].shown_name, std::string("Armour"));
}

} // namespace
