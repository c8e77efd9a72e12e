// The modder's edits of a model's arrangement: renaming, deleting,
// duplicating and moving frames, making frame groups and skin groups and
// taking them apart, deleting and replacing skins, and the header fields a
// modder sets (flags, sync type, eye position, a group's durations).
//
// Frames are counted as single frames (frames[], as mdl-info lists them);
// skins as skin entries (a skin group is one entry). Every edit keeps the
// model whole: the animations are rebuilt from the names and groups as the
// loader builds them, the current frame and skin stay valid, and
// needs_transform (skin_changed for skins) is set. An edit that cannot be
// made returns false and changes nothing.
//
// Group intervals are cumulative end times; a group's frames each last the
// difference to the one before (the first, its own end time).
#pragma once
#include <cstdint>

#include "core/numeric.h"
#include "graphics/image.h"
#include "model/model.h"

// The latest end time a group's interval can hold: 16.16 reaches just below
// 32768 s. An edit that would end a frame or picture later is refused.
constexpr int64_t group_time_most = INT32_MAX;
// Whether `count` frames or pictures of `seconds` each fit in one group.
bool group_times_fit(int64_t count, fixed16 seconds);

// The default duration of a frame or picture put into a new group: 0.1 s.
constexpr fixed16 group_default_seconds = 6554;

// The header's flags, named as the game names their effects (one table for
// the tool's names, the properties window's boxes and the README).
struct ModelFlagEntry {
    int32_t bit;
    const char* tool_name; // tarn-tool's name
    const char* label;     // the properties window's text
};
constexpr int32_t model_flag_count = 8;
extern const ModelFlagEntry model_flag_table[model_flag_count];

// A frame's name: up to 16 bytes (longer texts are cut), NUL-padded.
bool frame_rename(Model* model, int32_t frame, const char* name);
// Removes a frame; never the model's last. A frame of a group leaves it
// (the later end times move back by its duration; an emptied group goes).
bool frame_delete(Model* model, int32_t frame);
// A copy of the frame right after it, in its group with its duration;
// refused when the copy breaks a limit of current source ports (the limits
// table, model/model_limits.h) or its group's times would not fit.
bool frame_duplicate(Model* model, int32_t frame);
// Takes frame `from` out and puts it back so that it becomes frame `to`.
// Put back strictly inside a group, it joins it; put back inside or at the
// edge of the group it came from, it stays in it; anywhere else it is a
// single frame (its group's times shrink by its duration).
bool frame_move(Model* model, int32_t from, int32_t to);
// A frame group of the single frames first..last (inclusive), each lasting
// `seconds` (above 0). False when any of them is in a group already.
bool frame_group_make(Model* model, int32_t first, int32_t last, fixed16 seconds);
// The group's frames become single frames again.
bool frame_group_split(Model* model, int32_t group);
// Frame k of the group lasts `seconds` (above 0); the later end times move.
bool frame_group_set_duration(Model* model, int32_t group, int32_t k, fixed16 seconds);
// How long frame k of the group lasts.
fixed16 frame_group_duration(const Model* model, int32_t group, int32_t k);

// Removes skin entry e (all its pictures); never the model's last.
bool skin_delete(Model* model, int32_t entry);
// A copy of skin entry e (all its pictures, a group with its times) right
// after it; refused when the copy breaks a limit of current source ports.
bool skin_duplicate(Model* model, int32_t entry);
// A skin group of the single skins first..last (entries, inclusive), each
// picture lasting `seconds`. False when any of them is a group already.
bool skin_group_make(Model* model, int32_t first, int32_t last, fixed16 seconds);
// The group's pictures become single skins.
bool skin_group_split(Model* model, int32_t entry);
// Picture p becomes a copy of the image, scaled to the skin size with the
// nearest texel when its size differs (*scaled then says so).
bool skin_replace_picture(Model* model, int32_t picture, const Image* image, bool* scaled);

void model_set_flags(Model* model, int32_t flags);
void model_set_sync_type(Model* model, int32_t sync_type);
// The eye position as IEEE single bits.
void model_set_eye(Model* model, const uint32_t eye[3]);
