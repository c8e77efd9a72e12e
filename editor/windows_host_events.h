// The status panel's start icon as an interface object: what it does with
// the files dragged onto it (devices/windows_host.h starts them).
#pragma once
#include <cstdint>

struct GuiObject;

// The start icon's on_event: it accepts a dragged file (kind 0) and hands
// it to start_dropped_file when it is dropped; pictures (kind 1) and model
// items (kind 2) are not accepted. The icon keeps nothing of the drag.
void start_in_windows_events(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);
// The start icon's on_update: collects openers that have ended.
GuiObject* start_in_windows_update(GuiObject* obj);
