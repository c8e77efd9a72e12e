// The drawn mouse pointer: a 16 × 16 floating object that follows the mouse
// every pass, with the drag icon beside it while something is dragged.
#pragma once

#include "gui/gui_object.h"

constexpr int32_t pointer_object_size = 16;

// Made at the mouse position; the caller links it with desktop_add. It is
// remembered in pointer_object.
GuiObject* pointer_object_new();
