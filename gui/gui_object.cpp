// The object tree: linking, moving, drawing with save-unders, the clip
// stack and destruction.
#include "gui/gui_object.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "gui/dispatch.h"
#include "gui/drag_drop.h"
#include "core/startup.h"
#include "platform/console.h"

GuiObject* desktop = nullptr;
GuiMovedRoutine layout_scrollbars_routine = nullptr;
GuiObject* focused_object = nullptr;
GuiObject* pointer_shape_owner = nullptr;

uint8_t gui_colour(uint32_t rgb) { return nearest_colour_rgb(rgb); }

// --- Clip stack -------------------------------------------------------------

namespace {

// The tree is shallow (desktop, window, panel, widget, ...), so a fixed
// stack is plenty; running past it is a fault of the program.
constexpr int32_t clip_stack_size = 128;
Rect clip_stack[clip_stack_size];
int32_t clip_stack_top = 0;

} // namespace

void clip_push_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (clip_stack_top >= clip_stack_size) {
        con_print("The interface's clip stack overflowed\r\n");
        platform_exit(255);
    }
    Rect& request = draw_context.clip_request;
    clip_stack[clip_stack_top++] = request;
    if (x1 > request.x1) request.x1 = x1;
    if (y1 > request.y1) request.y1 = y1;
    if (x2 < request.x2) request.x2 = x2;
    if (y2 < request.y2) request.y2 = y2;
    set_clip();
}

void clip_push_outer(const GuiObject* obj) { clip_push_rect(obj->outer.x1, obj->outer.y1, obj->outer.x2, obj->outer.y2); }

void clip_push_client(const GuiObject* obj) {
    clip_push_rect(obj->client.x1, obj->client.y1, obj->client.x2, obj->client.y2);
}

void clip_push_ancestors(const GuiObject* obj) {
    Rect r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (const GuiObject* p = obj->parent; p; p = p->parent) {
        const Rect& c = p->client;
        if (c.x1 > r.x1) r.x1 = c.x1;
        if (c.y1 > r.y1) r.y1 = c.y1;
        if (c.x2 < r.x2) r.x2 = c.x2;
        if (c.y2 < r.y2) r.y2 = c.y2;
    }
    clip_push_rect(r.x1, r.y1, r.x2, r.y2);
}

void clip_pop() {
    if (clip_stack_top == 0) return;
    draw_context.clip_request = clip_stack[--clip_stack_top];
    set_clip();
}

int32_t clip_depth() { return clip_stack_top; }

bool outside_clip(const Rect& r) {
    if (draw_context.clip_is_empty) return true;
    const Rect& c = draw_context.clip;
    return r.x2 < c.x1 || r.y2 < c.y1 || r.x1 > c.x2 || r.y1 > c.y2;
}

bool linked_to_desktop(const GuiObject* obj) {
    if (!desktop) return false;
    for (const GuiObject* o = obj; o; o = o->parent)
        if (o == desktop) return true;
    return false;
}

bool ancestors_shown(const GuiObject* obj) {
    if (!linked_to_desktop(obj)) return false;
    for (const GuiObject* p = obj->parent; p; p = p->parent)
        if (p->hidden) return false;
    return true;
}

// --- Creation and linking ---------------------------------------------------

void object_ignore_event(GuiObject*, int32_t, int32_t, int32_t, int32_t) {}

const GuiKind GuiObject::gui_kind = {"object", nullptr};

bool gui_is(const GuiObject* obj, const GuiKind& kind) {
    for (const GuiKind* k = obj->kind; k; k = k->base)
        if (k == &kind) return true;
    return false;
}

GuiObject* object_init(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::memset(static_cast<void*>(obj), 0, sizeof(GuiObject));
    obj->kind = &GuiObject::gui_kind;
    obj->outer = Rect{x1, y1, x2, y2};
    obj->client = obj->outer;
    obj->colour = 255;
    obj->textured_fill = 1;
    obj->on_event = object_ignore_event;
    return obj;
}

GuiObject* object_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GuiObject* obj = static_cast<GuiObject*>(mem_alloc(sizeof(GuiObject)));
    return object_init(obj, x1, y1, x2, y2);
}

namespace {

void shift_rect(Rect* r, int32_t dx, int32_t dy) {
    r->x1 += dx;
    r->x2 += dx;
    r->y1 += dy;
    r->y2 += dy;
}

void shift_subtree(GuiObject* obj, int32_t dx, int32_t dy) {
    shift_rect(&obj->outer, dx, dy);
    shift_rect(&obj->client, dx, dy);
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) shift_subtree(c, dx, dy);
}

GuiObject* last_child(const GuiObject* parent) {
    GuiObject* c = parent->first_child;
    if (!c) return nullptr;
    while (c->next_sibling) c = c->next_sibling;
    return c;
}

void link_after(GuiObject* child, GuiObject* parent, GuiObject* before) {
    child->parent = parent;
    child->prev_sibling = before;
    if (before) {
        child->next_sibling = before->next_sibling;
        if (before->next_sibling) before->next_sibling->prev_sibling = child;
        before->next_sibling = child;
    } else {
        child->next_sibling = parent->first_child;
        if (parent->first_child) parent->first_child->prev_sibling = child;
        parent->first_child = child;
    }
}

} // namespace

GuiObject* pointer_object = nullptr;

namespace {
bool is_pointer(const GuiObject* obj) { return obj != nullptr && obj == pointer_object; }
} // namespace

void add_child_bottom(GuiObject* child, GuiObject* parent) {
    shift_subtree(child, parent->client.x1, parent->client.y1);
    link_after(child, parent, nullptr);
}

void add_child_top(GuiObject* child, GuiObject* parent) {
    shift_subtree(child, parent->client.x1, parent->client.y1);
    GuiObject* last = last_child(parent);
    // Nothing is stacked above the pointer, or a tooltip opened under the
    // pointer would cover the pointer.
    if (child->on_top) {
        if (is_pointer(last) && !is_pointer(child)) last = last->prev_sibling;
        link_after(child, parent, last);
        return;
    }
    // Directly below the lowest sibling that stays on top.
    GuiObject* first_on_top = parent->first_child;
    while (first_on_top && !first_on_top->on_top) first_on_top = first_on_top->next_sibling;
    link_after(child, parent, first_on_top ? first_on_top->prev_sibling : last);
}

void desktop_add(GuiObject* child) { add_child_top(child, desktop); }

void unlink_object(GuiObject* obj) {
    GuiObject* parent = obj->parent;
    if (obj->prev_sibling) obj->prev_sibling->next_sibling = obj->next_sibling;
    else if (parent && parent->first_child == obj) parent->first_child = obj->next_sibling;
    if (obj->next_sibling) obj->next_sibling->prev_sibling = obj->prev_sibling;
    obj->next_sibling = obj->prev_sibling = nullptr;
}

void bring_to_front(GuiObject* obj) {
    GuiObject* parent = obj->parent;
    if (!parent) return;
    erase_object(obj);
    unlink_object(obj);
    // Linked again where it is: undo the shift add_child_top applies.
    shift_subtree(obj, -parent->client.x1, -parent->client.y1);
    add_child_top(obj, parent);
    refresh_object(obj);
}

// --- Drawing ------------------------------------------------------------------

namespace {

void draw_background(GuiObject* obj) {
    const Rect& r = obj->outer;
    if (obj->colour != 255) {
        if (obj->textured_fill && obj->colour != 0) {
            if (!animateplasma || !obj->animated_fill) {
                fill_plasma_rect(r.x1, r.y1, r.x2, r.y2, obj->colour);
            } else {
                mem_free(obj->plasma_image);
                obj->plasma_colour = obj->colour;
                obj->plasma_image = make_plasma(obj->colour, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
                if (obj->plasma_image) blit_image(obj->plasma_image, r.x1, r.y1);
            }
        } else {
            fill_rect(r.x1, r.y1, r.x2, r.y2, obj->colour);
        }
    }
    if (obj->border == 1 || obj->border == 2) {
        const uint8_t c =
            (obj->colour == 0 || obj->colour == 255) ? gui_colour(gui_colour_window) : obj->colour;
        if (obj->border == 2) {
            draw_bevel(r.x1, r.y1, r.x2, r.y2, c);
        } else {
            // Sunken: the corners swapped, so the dark edges come top and left.
            draw_bevel(r.x2, r.y2, r.x1, r.y1, c);
        }
    }
}

void grab_save_under(GuiObject* obj) {
    const int32_t w = obj->outer.x2 - obj->outer.x1 + 1;
    const int32_t h = obj->outer.y2 - obj->outer.y1 + 1;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return;
    Image* image = obj->save_image;
    if (!image || image->width != w || image->height != h) {
        mem_free(image);
        image = image_alloc(w, h);
        // A fresh copy starts transparent: what the clip keeps it from
        // grabbing is then never put back as stale bytes.
        std::memset(image->pixels, transparent_index, size_t(w) * size_t(h));
        obj->save_image = image;
    }
    grab_image(image, obj->outer.x1, obj->outer.y1);
}

} // namespace

void draw_object(GuiObject* obj) {
    if (obj->hidden || outside_clip(obj->outer)) return;
    if (obj->save_under) grab_save_under(obj);
    draw_background(obj);
    clip_push_client(obj);
    if (obj->paint) obj->paint(obj);
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) draw_object(c);
    clip_pop();
}

void restore_save_under(GuiObject* obj) {
    // Outside the clip it would put back nothing: not even the clip is set.
    if (obj->hidden || !obj->save_under || !obj->save_image || outside_clip(obj->outer)) return;
    clip_push_outer(obj);
    blit_image(obj->save_image, obj->outer.x1, obj->outer.y1);
    clip_pop();
}

namespace {

// The object and its ancestors below the root, the object first.
int32_t ancestor_chain(GuiObject* obj, GuiObject** chain) {
    int32_t depth = 0;
    for (GuiObject* o = obj; o->parent && depth < clip_stack_size; o = o->parent) chain[depth++] = o;
    return depth;
}

} // namespace

// What floats above an object is taken away from the highest down (the
// desktop's floating objects before a window's own, each level's highest
// sibling first), so each puts back what lay under it before the one below
// it does the same; it is drawn again from the lowest up.
void hide_above(GuiObject* obj) {
    clip_push_outer(obj);
    GuiObject* chain[clip_stack_size];
    const int32_t depth = ancestor_chain(obj, chain);
    for (int32_t i = depth - 1; i >= 0; --i) {
        // Only the siblings above are walked (not the whole list from its
        // start), so a repaint costs what lies above it, however many
        // windows lie below.
        GuiObject* o = chain[i];
        GuiObject* top = o;
        while (top->next_sibling) top = top->next_sibling;
        for (GuiObject* s = top; s != o; s = s->prev_sibling) restore_save_under(s);
    }
    clip_pop();
}

void redraw_above(GuiObject* obj) {
    clip_push_outer(obj);
    GuiObject* chain[clip_stack_size];
    const int32_t depth = ancestor_chain(obj, chain);
    for (int32_t i = 0; i < depth; ++i)
        for (GuiObject* s = chain[i]->next_sibling; s; s = s->next_sibling) draw_object(s);
    clip_pop();
}

// An object repaints itself outside a draw of the whole tree, so it is cut
// off at its ancestors' client areas here, as the tree draw would cut it.
void refresh_object(GuiObject* obj) {
    if (!ancestors_shown(obj)) return;
    clip_push_ancestors(obj);
    hide_above(obj);
    draw_object(obj);
    redraw_above(obj);
    clip_pop();
}

void erase_object(GuiObject* obj) {
    if (!ancestors_shown(obj)) return;
    clip_push_ancestors(obj);
    hide_above(obj);
    restore_save_under(obj);
    redraw_above(obj);
    clip_pop();
}

void repaint_object(GuiObject* obj) {
    if (!ancestors_shown(obj)) return;
    clip_push_ancestors(obj);
    hide_above(obj);
    restore_save_under(obj);
    draw_object(obj);
    redraw_above(obj);
    clip_pop();
}

// --- Geometry -------------------------------------------------------------------

void set_rect(GuiObject* obj, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    erase_object(obj);
    const int32_t dx = x1 - obj->outer.x1;
    const int32_t dy = y1 - obj->outer.y1;
    if (dx || dy) shift_subtree(obj, dx, dy);
    const int32_t gx = x2 - obj->outer.x2;
    const int32_t gy = y2 - obj->outer.y2;
    if (gx || gy) {
        obj->outer.x2 += gx;
        obj->outer.y2 += gy;
        obj->client.x2 += gx;
        obj->client.y2 += gy;
        if (layout_scrollbars_routine) layout_scrollbars_routine(obj);
    }
    refresh_object(obj);
    if (obj->on_moved) obj->on_moved(obj);
}

void move_by(GuiObject* obj, int32_t dx, int32_t dy) {
    const Rect& r = obj->outer;
    set_rect(obj, r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy);
}

// --- Destruction ------------------------------------------------------------------

namespace {

// The objects whose destruction is under way, outermost first. Their
// descendants need not be erased one by one: the outermost one's erase puts
// back what lay under all of it. Erasing each (every button of every window
// when the desktop goes, each redrawing the windows above it) made closing
// many windows grow with the square of their number.
constexpr int32_t destroy_nesting_max = 64;
GuiObject* destroying[destroy_nesting_max];
int32_t destroying_count = 0;

bool inside_a_destroyed_object(const GuiObject* obj) {
    for (const GuiObject* a = obj->parent; a; a = a->parent)
        for (int32_t i = 0; i < destroying_count; ++i)
            if (destroying[i] == a) return true;
    return false;
}

} // namespace

bool object_being_destroyed(const GuiObject* obj) {
    for (int32_t i = 0; i < destroying_count; ++i)
        if (destroying[i] == obj) return true;
    return destroying_count > 0 && inside_a_destroyed_object(obj);
}

void object_destroy(GuiObject* obj) {
    if (obj == focused_object) focused_object = nullptr;
    if (obj->tooltip_shown) tooltip_remove(obj);
    // Always the lowest child that is left: destroying one may also destroy
    // a later sibling (a tooltip on the desktop belongs to a descendant).
    const bool covered = destroying_count > 0 && inside_a_destroyed_object(obj);
    const bool tracked = !covered && destroying_count < destroy_nesting_max;
    if (tracked) destroying[destroying_count++] = obj;
    while (obj->first_child) object_destroy(obj->first_child);
    if (obj->on_destroy) obj->on_destroy(obj);
    if (tracked) --destroying_count;
    if (!covered) erase_object(obj);
    // Freed whatever the flags say now: an owner may have cleared one.
    mem_free(obj->save_image);
    mem_free(obj->plasma_image);
    // Nothing may keep pointing at a record that is gone.
    if (obj == pointer_shape_owner) pointer_shape_owner = nullptr;
    if (obj == drag_state.target) {
        drag_state.target = nullptr;
        drag_state.target_accepts = 0;
    }
    if (obj == pointer_object) pointer_object = nullptr;
    if (obj == desktop) desktop = nullptr;
    unlink_object(obj);
    mem_free(obj);
}
