// The image viewer window and its canvas.
//
// The canvas is a plain object with a sunken bevel whose client area is
// exactly the picture's size at the default window size. It lies across
// the window's whole client width, from the row below the title bar's
// spacer to the client's bottom, both when the window is made and after
// every move or resize, so the default window shows the whole picture and
// no scrollbar, and a window resized back to that size looks as it did at
// the start. (The default window is one pixel wider and taller than the
// picture's size + 4 and + 20 for it: with the canvas inside the client
// area its bevel shows on all four sides.) A very narrow picture gets a
// wider window than that, wide enough for a usable title bar.

#include <cstring>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "editor/image_viewer.h"
#include "editor/desktop.h"
#include "graphics/draw.h"
#include "gui/gui_object.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"

namespace {

constexpr const char* viewer_title = "Image Viewer";
constexpr const char* caption_separator = " - ";
// Window outer size beyond the picture's: the frame (2 each side), the
// canvas's bevel (1 each side), and above it the title bar and its spacer.
constexpr int32_t extra_width = 2 * 2 + 2 * 1;
constexpr int32_t extra_height = 2 * 2 + 2 * 1 + image_viewer_canvas_top;
// A default window is never narrower than this, so the title bar keeps its
// icon, its three buttons and a little of the caption apart however narrow
// the picture is; the picture then sits at the canvas's left.
constexpr int32_t least_default_width = 64;

ImageViewer* viewer_of_canvas(GuiObject* canvas) { return gui_cast<ImageViewer>(canvas->parent); }

void fill_with_face(const GuiObject* window, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!window || window->colour == transparent_index) return;
    if (window->textured_fill && window->colour != 0) fill_plasma_rect(x1, y1, x2, y2, window->colour);
    else fill_rect(x1, y1, x2, y2, window->colour);
}

/*
================
canvas_paint

The canvas has no background of its own: transparent picture pixels, and
whatever of the client area the picture does not cover, show the window's
face. That face is drawn here again, so a canvas repainted alone (after a
scroll) leaves nothing of the picture's old place behind.
================
*/
void canvas_paint(GuiObject* canvas) {
    const Rect& c = canvas->client;
    const GuiObject* window = canvas->parent;
    fill_with_face(window, c.x1, c.y1, c.x2, c.y2);
    const ImageViewer* viewer = viewer_of_canvas(canvas);
    if (viewer && viewer->picture) blit_image(viewer->picture, c.x1 - canvas->scroll_x, c.y1 - canvas->scroll_y);
    // Where the two bars meet, the corner between their ends is face too.
    const GuiObject* h = canvas->hscrollbar;
    const GuiObject* v = canvas->vscrollbar;
    if (h && v) fill_with_face(window, h->outer.x2 + 1, v->outer.y2 + 1, c.x2, c.y2);
}

void restore_arrow(GuiObject* canvas) {
    if (pointer_shape_owner == canvas) set_pointer_shape(&pointer_shape_arrow);
}

void canvas_destroy(GuiObject* canvas) {
    restore_arrow(canvas);
    ImageViewer* viewer = viewer_of_canvas(canvas);
    if (!viewer) return;
    mem_free(viewer->picture);
    viewer->picture = nullptr;
    viewer->canvas = nullptr;
}

// Over the picture the pointer is a magnifier.
void canvas_event(GuiObject* canvas, int32_t message, int32_t, int32_t, int32_t) {
    if (message == msg_pointer_enter) {
        set_pointer_shape(&pointer_shape_magnifier);
        pointer_shape_owner = canvas;
    } else if (message == msg_pointer_leave) {
        restore_arrow(canvas);
    }
}

void viewer_resized(Window* window) {
    GuiObject* canvas = gui_cast<ImageViewer>(&window->base)->canvas;
    if (!canvas) return;
    const Rect r = image_viewer_canvas_rect(window->base.client);
    const Rect& o = canvas->outer;
    if (o.x1 == r.x1 && o.y1 == r.y1 && o.x2 == r.x2 && o.y2 == r.y2) return;
    place_object(canvas, r.x1, r.y1, r.x2, r.y2);
}

char* make_caption(const char* name) {
    const size_t name_length = name ? std::strlen(name) : 0;
    const size_t separator_length = name ? std::strlen(caption_separator) : 0;
    const size_t title_length = std::strlen(viewer_title);
    auto* caption = static_cast<char*>(mem_alloc(uint32_t(name_length + separator_length + title_length + 1)));
    char* at = caption;
    if (name) {
        std::memcpy(at, name, name_length);
        at += name_length;
        std::memcpy(at, caption_separator, separator_length);
        at += separator_length;
    }
    std::memcpy(at, viewer_title, title_length + 1);
    return caption;
}

} // namespace

Rect image_viewer_canvas_rect(const Rect& client) {
    return Rect{client.x1, client.y1 + image_viewer_canvas_top, client.x2, client.y2};
}

const GuiKind ImageViewer::gui_kind = {"image viewer", &Window::gui_kind};

ImageViewer* open_image_viewer(Image* picture, const char* name, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x2 == -1 && y2 == -1) {
        // At the cascade position x2 and y2 are the width and height - 1.
        const bool cascade = x1 == -1 && y1 == -1;
        const int32_t width = picture->width + extra_width;
        x2 = (cascade ? 0 : x1) + (width < least_default_width ? least_default_width : width) - 1;
        y2 = (cascade ? 0 : y1) + picture->height + extra_height - 1;
    }
    char* caption = make_caption(name);
    auto* viewer = static_cast<ImageViewer*>(mem_alloc(sizeof(ImageViewer)));
    viewer->picture = picture;
    viewer->canvas = nullptr;
    Window* window = window_init(&viewer->window, x1, y1, x2, y2, caption, picture_image_viewer);
    window->base.kind = &ImageViewer::gui_kind;
    mem_free(caption);
    window->on_resized = viewer_resized;

    // Made relative to the window's client area, as linking expects.
    const Rect& client = window->base.client;
    const Rect r = image_viewer_canvas_rect(Rect{0, 0, client.x2 - client.x1, client.y2 - client.y1});
    GuiObject* canvas = object_new(r.x1, r.y1, r.x2, r.y2);
    add_child_bottom(canvas, &window->base);
    canvas->client = Rect{canvas->outer.x1 + 1, canvas->outer.y1 + 1, canvas->outer.x2 - 1, canvas->outer.y2 - 1};
    canvas->border = 1;
    canvas->colour = transparent_index;
    canvas->want_hscroll = 1;
    canvas->want_vscroll = 1;
    canvas->paint = canvas_paint;
    canvas->on_destroy = canvas_destroy;
    canvas->on_event = canvas_event;
    canvas->content_width = picture->width;
    canvas->content_height = picture->height;
    viewer->canvas = canvas;
    layout_scrollbars(canvas);
    return viewer;
}

ImageViewer* image_viewer_show(Image* picture, const char* path) {
    ImageViewer* viewer = open_image_viewer(picture, path, -1, -1, -1, -1);
    desktop_add(&viewer->window.base);
    refresh_object(&viewer->window.base);
    return viewer;
}
