// The settings of "TARN.INI", one program-wide variable per key: the
// thirteen of the program's DOS days and three for the window on a desktop.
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
// "WxH" (a screen of that size), "window" (the screen is the window's size
// divided by the scale) or null (vidmode decides). Read, never rewritten.
extern char* screen;
// Drawable pixels per screen pixel; 0 chooses the largest whole scale that
// fits. Read, never rewritten.
extern int32_t scale;
// The window's size as the user left it, "WxH"; rewritten only at exit.
extern char* windowsize;

constexpr const char* settings_file_name = "TARN.INI";

// Reads "TARN.INI" in the current directory; a missing file keeps defaults.
void settings_load();
// Rewrites "TARN.INI" keeping the user's lines; false when it could not be
// written (the old file is then left as it was). screen= and scale= lines
// stay as the user wrote them, and so does windowsize=.
bool settings_save();
// The rewrite at exit: only windowsize= gets its current value (its line,
// or a new one); every other line stays as the file has it now.
bool settings_save_at_exit();
// Releases the text values.
void settings_free();
