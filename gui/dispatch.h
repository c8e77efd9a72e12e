// Pointer dispatch: once per pass the mouse state becomes messages sent
// down the object tree (hover, enter and leave, presses, releases, clicks,
// double clicks, focus, tooltips and drops).
#pragma once
#include <cstdint>

#include "graphics/draw.h"

struct GuiObject;

constexpr int32_t tooltip_delay_ms = 500;
constexpr int32_t double_click_ms = 250;
constexpr int32_t tooltip_offset_y = 8;

// The visible area while dispatch descends the tree; gui_step sets it to the
// whole screen before each pass.
extern Rect dispatch_clip;

void dispatch_pointer(GuiObject* obj, int32_t x, int32_t y, uint32_t buttons);
// Removes the object's tooltip, if it shows one.
void tooltip_remove(GuiObject* obj);
// The object the last dispatch left hovered under obj (obj itself
// included), found by following child_hovered down; null when none is.
GuiObject* hovered_object(GuiObject* obj);
