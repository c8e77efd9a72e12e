// Pictures of the program itself: the S-key screenshot of the whole screen
// as "tarnpic.gif", and numbered BMP pictures of an area of the screen (a
// model window's 3D panes) as "mdlpic00.bmp", "mdlpic01.bmp", ...
//
// Both capture the back buffer as last composed and write through a
// temporary file; on failure they return false with the reason, "Cannot
// write tarnpic.gif: No space left on device", for a notice.
#pragma once
#include <cstdint>

#include "graphics/draw.h"

constexpr const char* screenshot_name = "tarnpic.gif";

// Writes the whole back buffer as one frame of "tarnpic.gif" in the current
// directory, replacing an older screenshot. `failure` (may be null) gets
// the reason when the result is false.
bool save_screenshot(const char** failure);

// Called by the main loop with the reason when an S-key screenshot fails;
// the interface sets it to show a notice. Null: the failure goes unshown.
extern void (*screenshot_failed)(const char* failure);
// Called by the main loop with the file's name when an S-key screenshot was
// written; the interface says where. Null: nothing is said.
extern void (*screenshot_saved)(const char* name);

// The counter of model pictures: 0 at every start, one more after each
// picture (a failed one included).
extern int32_t model_picture_counter;

// The name of model picture k: "mdlpic00.bmp" to "mdlpic99.bmp", then
// "mdlpic100.bmp", "mdlpic101.bmp", ... (`name` holds at least 24 bytes).
void model_picture_name(int32_t k, char* name);

// Writes the area (both corners inclusive; the part of it on the screen) of
// the back buffer as the next model picture. Names that already exist are
// skipped, so no earlier picture is ever replaced. `name` gets the name
// written (or tried), `failure` the reason when the result is false; both
// point to texts that live until the next call and may be null.
bool save_model_picture(Rect area, const char** name, const char** failure);
