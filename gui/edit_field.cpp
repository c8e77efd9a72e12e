#include "gui/edit_field.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/font.h"

EditField* edit_field_active = nullptr;

namespace {

constexpr uint8_t field_face = 15;   // white
constexpr uint8_t field_cursor = 0;  // black
constexpr int32_t field_inset = 3;

int32_t length_of(const EditField* f) { return int32_t(std::strlen(f->text)); }

// The width of bytes [from, to) of the text.
int32_t span_width(const EditField* f, int32_t from, int32_t to) {
    int32_t w = 0;
    for (int32_t i = from; i < to; ++i) w += glyph_width(uint8_t(f->text[i]));
    return w;
}

// The first byte drawn moves so that the cursor stays inside the field.
void keep_cursor_shown(EditField* f) {
    const int32_t room = f->base.client.x2 - f->base.client.x1 + 1 - 2 * field_inset;
    if (f->first_shown > f->cursor) f->first_shown = f->cursor;
    while (f->first_shown < f->cursor && span_width(f, f->first_shown, f->cursor) > room) ++f->first_shown;
}

void field_paint(GuiObject* obj) {
    EditField* f = gui_cast<EditField>(obj);
    const Rect& c = obj->client;
    fill_rect(c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1, field_face);
    keep_cursor_shown(f);
    const int32_t y = (c.y1 + c.y2 + 1 - font_height) / 2;
    int32_t x = c.x1 + field_inset;
    clip_push_rect(c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1);
    set_text_colour(text_colour_black);
    const int32_t n = length_of(f);
    int32_t cursor_x = x;
    for (int32_t i = f->first_shown; i < n && x <= c.x2; ++i) {
        if (i == f->cursor) cursor_x = x;
        // Codes below 20h would change the colour or break the line.
        const uint8_t code = uint8_t(f->text[i]) < 0x20 ? uint8_t('?') : uint8_t(f->text[i]);
        x = draw_glyph(code, x, y);
    }
    if (f->cursor >= n) cursor_x = x;
    if (edit_field_active == f) draw_vline(cursor_x, y, y + font_height - 1, field_cursor);
    clip_pop();
}

void field_event(GuiObject* obj, int32_t message, int32_t x, int32_t, int32_t) {
    EditField* f = gui_cast<EditField>(obj);
    if (message != msg_button_down) return;
    // The cursor goes to the byte nearest the press.
    int32_t at = obj->client.x1 + field_inset, i = f->first_shown;
    const int32_t n = length_of(f);
    while (i < n) {
        const int32_t w = glyph_width(uint8_t(f->text[i]));
        if (x < at + w / 2) break;
        at += w;
        ++i;
    }
    f->cursor = i;
    edit_field_activate(f);
}

void field_destroy(GuiObject* obj) {
    if (edit_field_active == gui_cast<EditField>(obj)) edit_field_active = nullptr;
}

void finish(EditField* f, bool confirmed) {
    edit_field_active = nullptr;
    refresh_object(&f->base);
    if (f->on_done) f->on_done(f, confirmed);
}

} // namespace

EditField* edit_field_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* text, int32_t capacity) {
    EditField* f = static_cast<EditField*>(mem_alloc(sizeof(EditField)));
    std::memset(static_cast<void*>(f), 0, sizeof *f);
    object_init(&f->base, x1, y1, x2, y2);
    f->base.kind = &EditField::gui_kind;
    f->base.colour = 255;
    f->base.border = 1;
    f->base.paint = field_paint;
    f->base.on_event = field_event;
    f->base.on_destroy = field_destroy;
    f->capacity = capacity < 1 ? 1 : capacity > edit_field_largest ? edit_field_largest : capacity;
    edit_field_set_text(f, text);
    return f;
}

void edit_field_set_text(EditField* f, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > size_t(f->capacity)) n = size_t(f->capacity);
    if (n) std::memcpy(f->text, text, n);
    f->text[n] = 0;
    f->cursor = int32_t(n);
    f->first_shown = 0;
}

void edit_field_activate(EditField* f) {
    EditField* before = edit_field_active;
    edit_field_active = f;
    if (before && before != f) refresh_object(&before->base);
    refresh_object(&f->base);
}

void edit_field_deactivate(EditField* f) {
    if (edit_field_active != f) return;
    edit_field_active = nullptr;
    refresh_object(&f->base);
}

bool edit_field_key(uint16_t key) {
    EditField* f = edit_field_active;
    if (!f) return false;
    const int32_t n = length_of(f);
    const uint8_t c = uint8_t(key);
    if (key == key_enter || c == '\r') {
        finish(f, true);
        return true;
    }
    if (key == key_escape || c == 0x1B) {
        finish(f, false);
        return true;
    }
    if (c == '\t' && f->next_field) {
        edit_field_activate(f->next_field);
        return true;
    }
    if (key == key_backspace) {
        if (f->cursor > 0) {
            std::memmove(f->text + f->cursor - 1, f->text + f->cursor, size_t(n - f->cursor + 1));
            --f->cursor;
        }
    } else if (key == key_delete) {
        if (f->cursor < n) std::memmove(f->text + f->cursor, f->text + f->cursor + 1, size_t(n - f->cursor));
    } else if (key == key_left) {
        if (f->cursor > 0) --f->cursor;
    } else if (key == key_right) {
        if (f->cursor < n) ++f->cursor;
    } else if (key == key_home) {
        f->cursor = 0;
    } else if (key == key_end) {
        f->cursor = n;
    } else if (c >= 0x20 && c != 0x7F) {
        // A printable character goes in at the cursor while there is room;
        // control keys and keys without a character are taken and ignored.
        if (n < f->capacity) {
            std::memmove(f->text + f->cursor + 1, f->text + f->cursor, size_t(n - f->cursor + 1));
            f->text[f->cursor++] = char(c);
        }
    }
    refresh_object(&f->base);
    return true;
}

const GuiKind EditField::gui_kind = {"edit field", &GuiObject::gui_kind};
