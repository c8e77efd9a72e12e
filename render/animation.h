// Animation playback: which frame a model shows, how the frame clock follows
// the program clock (devices/timer.h, 980 units a second), the blend of two
// frames while frame smoothing is on, "Spin model", and the model side of
// the playback buttons and of choosing an animation or a frame.
#pragma once
#include <cstdint>

#include "model/model.h"

// "Frame smoothing on/off", for every model; initially on.
extern uint8_t frame_smoothing;

// Once per pass for each model window, before its panes are projected.
void animation_tick(Model* model);

// The frame after / before q within the current animation, wrapping round.
int32_t next_frame(const Model* model, int32_t frame);
int32_t previous_frame(const Model* model, int32_t frame);

// A click on an animation in the tree: its first frame, and playback on.
void select_animation(Model* model, int32_t animation);
// A click on a frame in the tree: that frame, playback off.
void select_frame(Model* model, int32_t frame);

// The toolbar buttons.
void play_animation(Model* model);
void stop_animation(Model* model);
void step_frame_forward(Model* model);
void step_frame_back(Model* model);
void toggle_spin(Model* model);
void toggle_frame_smoothing(Model* model);
