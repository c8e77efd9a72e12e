// The thirteen settings of "TARN.INI", one program-wide variable per key.
#pragma once
#include <cstdint>

extern char* quakedir;     // the Quake game directory, ending with a backslash
extern char* defaultmodel; // opened when the desktop is created
extern int32_t vidmode;
extern int32_t yankee;
extern int32_t reversepanning;
extern int32_t reversepitch;
extern int32_t tmodeshambler;
extern int32_t animateplasma;
extern int32_t startinonepane;
extern int32_t defaultlighting;
extern int32_t notransculling;
extern int32_t nolfns;
extern int32_t nowin95;

constexpr const char* settings_file_name = "TARN.INI";

// Reads "TARN.INI" in the current directory; a missing file keeps defaults.
void settings_load();
// Rewrites "TARN.INI" keeping the user's lines; false when it could not be
// written (the old file is then left as it was).
bool settings_save();
// Releases the text values.
void settings_free();
