// The image viewer: a window that shows one picture at its own size (one
// screen pixel per picture pixel), with scrollbars when the window is
// smaller than the picture. It opens on picture files (opening by type and
// drops on the desktop) and on clipboard pictures. The window owns the
// picture and frees it when it closes.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "gui/window.h"

struct GuiObject;

struct ImageViewer {
    Window window;
    Image* picture;    // owned; freed when the canvas is destroyed
    GuiObject* canvas; // the child that shows the picture

    static const GuiKind gui_kind;
};

// Rows of the window's client area above the canvas: the title bar and one
// row between it and the canvas.
constexpr int32_t image_viewer_canvas_top = title_bar_height + 1;

// A viewer on `picture`, which it takes over. The caption is the name, " - "
// and "Image Viewer", or "Image Viewer" alone without a name (the name is
// copied). With x1 = y1 = -1 the window opens at the cascade position; with
// x2 = y2 = -1 as well it is just large enough to show the whole picture
// with the canvas's bevel round it (and at least 64 wide, for the title
// bar's sake). The caller links the window
// (desktop_add) and refreshes it.
ImageViewer* open_image_viewer(Image* picture, const char* name, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The viewer every place that shows a picture opens: on `picture`, which it
// takes over, named after `path` (may be null), at the cascade position and
// just large enough for the picture; linked on the desktop and shown.
ImageViewer* image_viewer_show(Image* picture, const char* path);

// Where the canvas goes in a viewer's client rectangle (absolute, or
// relative to the client's top-left): the whole width, below the title bar
// and the row under it. Creation and every move or resize place it alike.
Rect image_viewer_canvas_rect(const Rect& client);
