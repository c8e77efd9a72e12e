// Files dropped on the program's window from the desktop's file manager.
// They open as files dropped on the desktop do (editor/file_types.h
// open_by_type), except that a picture let go over something that takes
// dragged pictures (a model window's panes or tree) goes there, as a
// picture dragged from the browser would: a model window adds it as a
// new skin.
#pragma once
#include <cstdint>

struct GuiObject;

// The drop of the host path `path` at (x, y) on the screen.
void drop_file_at(const char* path, int32_t x, int32_t y);
// The object a pointer at (x, y) is over: the highest one under it that
// is shown and not mouse_transparent, within the client areas of its
// ancestors, as pointer dispatch finds it; null outside the desktop.
GuiObject* object_at(int32_t x, int32_t y);

// Makes the platform's drop events (platform/input_backend.h drop_file)
// come here, at the pointer's position; remove undoes it.
void host_drops_install();
void host_drops_remove();
