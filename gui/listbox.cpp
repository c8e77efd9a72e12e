#include "gui/listbox.h"

#include "core/memory.h"
#include "files/settings.h"
#include "graphics/font.h"
#include "gui/gui_step.h"
#include "gui/scrollbar.h"

// The selection bar: a still plasma normally, a fresh one every time with
// animateplasma on, so that it moves from pass to pass.
void draw_selection_bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint8_t colour = gui_colour(gui_colour_highlight);
    if (!animateplasma) {
        fill_plasma_rect(x1, y1, x2, y2, colour);
        return;
    }
    // The image belongs to this call and is freed after the blit; when none can be made, the row's
    // content is still drawn, without a bar.
    Image* plasma = make_plasma(colour, x2 - x1 + 1, y2 - y1 + 1);
    if (!plasma) return;
    blit_image(plasma, x1, y1);
    mem_free(plasma);
}

namespace {

ListBox* as_list(GuiObject* obj) { return gui_cast<ListBox>(obj); }

// Only the rows in view are drawn: from the one the scroll offset falls in,
// as many as the client height holds plus the two cut at its edges.
void listbox_paint(GuiObject* obj) {
    ListBox* list = as_list(obj);
    if (!list->items || list->row_height <= 0) return;
    const int32_t rh = list->row_height;
    const Rect& c = obj->client;
    // With scroll_y = 20 and 14-pixel rows, first is 1 and drawing starts 6 pixels above the
    // client top.
    const int32_t first = obj->scroll_y / rh;
    int32_t y = c.y1 - obj->scroll_y % rh;
    int32_t rows = (c.y2 - c.y1 + 1) / rh + 2;
    if (rows > list->count - first) rows = list->count - first;
    for (int32_t row = first; row < first + rows; ++row, y += rh) {
        if (row < 0) continue;
        const bool selected = list->selected && list->selected[row];
        if (selected) draw_selection_bar(c.x1, y, c.x2, y + rh - 1);
        set_text_colour(selected ? 0 : 14);
        if (list->draw_item) {
            list->draw_item(list, row, c.x1, y);
        } else if (const char* text = list->items[row]) {
            draw_text(text, c.x1, y);
        }
    }
}

// With animateplasma on the selection bar moves, so every pass the row
// that carries it is drawn again by itself.
GuiObject* listbox_update(GuiObject* obj) {
    ListBox* list = as_list(obj);
    if (!animateplasma || !list->selected) return obj;
    int32_t set = 0, row = -1;
    for (int32_t i = 0; i < list->count; ++i) {
        if (!list->selected[i]) continue;
        ++set;
        row = i;
    }
    if (set == 0) return obj;
    // The selection bar's plasma moves.
    gui_want_frame();
    if (set > 1) {
        refresh_object(obj);
        return obj;
    }
    const Rect& c = obj->client;
    const int64_t top = int64_t(c.y1) + int64_t(row) * list->row_height - obj->scroll_y;
    const int64_t bottom = top + list->row_height - 1;
    if (bottom < c.y1 || top > c.y2) return obj;
    const int32_t right = obj->vscrollbar ? obj->vscrollbar->outer.x1 - 1 : c.x2;
    hide_above(obj);
    clip_push_client(obj);
    clip_push_rect(c.x1, int32_t(top), right, int32_t(bottom));
    listbox_paint(obj);
    clip_pop();
    clip_pop();
    redraw_above(obj);
    return obj;
}

void listbox_destroy(GuiObject* obj) {
    ListBox* list = as_list(obj);
    mem_free(list->selected);
    list->selected = nullptr;
}

} // namespace

void listbox_event(GuiObject* obj, int32_t message, int32_t, int32_t y, int32_t button) {
    ListBox* list = as_list(obj);
    const bool dragging = message == msg_pointer_moved && (obj->pressed_inside & int32_t(button_left)) &&
                          (button & int32_t(button_left));
    // A press at y = 75 with client.y1 = 50 and scroll_y = 20 gives 45 / 14, row 3. Selecting
    // comes first, so on_change is given the new row.
    if ((message == msg_button_down || dragging) && list->row_height > 0)
        listbox_select(list, (y - obj->client.y1 + obj->scroll_y) / list->row_height);
    if (list->on_change) list->on_change(list, list->current, message);
}

const GuiKind ListBox::gui_kind = {"list", &GuiObject::gui_kind};

ListBox* listbox_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ListBox* list = static_cast<ListBox*>(mem_alloc(sizeof(ListBox)));
    GuiObject* obj = &list->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &ListBox::gui_kind;
    obj->colour = 0;
    obj->textured_fill = 0;
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->want_vscroll = 1;
    obj->want_double_click = 1;
    obj->paint = listbox_paint;
    obj->on_event = listbox_event;
    obj->on_update = listbox_update;
    obj->on_destroy = listbox_destroy;
    list->current = -1;
    list->selected = nullptr;
    list->count = 0;
    list->items = nullptr;
    list->row_height = listbox_row_height;
    list->draw_item = nullptr;
    list->on_change = nullptr;
    return list;
}

void listbox_set_items(ListBox* list, const char* const* items) {
    // The bound in the loop keeps count times the row height within int32_t for content_height.
    int32_t count = 0;
    if (items)
        while (items[count] && count < INT32_MAX / listbox_row_height) ++count;
    mem_free(list->selected);
    list->selected = static_cast<uint8_t*>(mem_alloc_zeroed(uint32_t(count)));
    list->items = items;
    list->count = count;
    list->current = -1;
    list->base.content_height = count * list->row_height;
    layout_scrollbars(&list->base);
}

void listbox_select(ListBox* list, int32_t row) {
    // The unsigned comparison catches both ends at once: -1 becomes 4294967295, which is never
    // below the count.
    if (row == list->current || uint32_t(row) >= uint32_t(list->count)) return;
    if (list->current >= 0 && list->current < list->count) list->selected[list->current] = 0;
    list->current = row;
    list->selected[row] = 1;
    refresh_if_shown(&list->base);
}
