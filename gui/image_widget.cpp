#include "gui/image_widget.h"

#include "core/memory.h"

// The + 1 counts the last pixel: x1 = 0, x2 = 9 and w = 4 give 3, with three pixels free on either
// side.
void centre_in_rect(const Rect& r, int32_t w, int32_t h, int32_t* x, int32_t* y) {
    *x = (r.x1 + r.x2 - w + 1) >> 1;
    *y = (r.y1 + r.y2 - h + 1) >> 1;
}

namespace {

void image_widget_paint(GuiObject* obj) {
    const ImageWidget* widget = gui_cast<ImageWidget>(obj);
    if (!widget->image) return;
    int32_t x, y;
    centre_in_rect(obj->client, widget->image->width, widget->image->height, &x, &y);
    blit_image(widget->image, x, y);
}

} // namespace

const GuiKind ImageWidget::gui_kind = {"image widget", &GuiObject::gui_kind};

ImageWidget* image_widget_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Image* image) {
    ImageWidget* widget = static_cast<ImageWidget*>(mem_alloc(sizeof(ImageWidget)));
    object_init(&widget->base, x1, y1, x2, y2);
    widget->base.kind = &ImageWidget::gui_kind;
    widget->image = image;
    widget->base.paint = image_widget_paint;
    return widget;
}
