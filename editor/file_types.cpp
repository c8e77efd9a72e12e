#include "editor/file_types.h"

// No file type has a window to open it in yet.
GuiObject* open_by_type(const char*) { return nullptr; }
