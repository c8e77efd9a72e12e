// Opening files by their type, as the browser, the desktop and the command
// line do.
#pragma once

struct GuiObject;

// Opens the file in the window its type calls for and links that window to
// the desktop; the window, or null when the file was not opened.
GuiObject* open_by_type(const char* path);
