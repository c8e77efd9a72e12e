// Helpers of the file browser's scripted sessions: environment overrides,
// clicks on objects, tree nodes and list rows (scrolled into view first),
// and the windows and notices on the desktop.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/listbox.h"
#include "gui/scrollbar.h"
#include "gui/tree_view.h"
#include "gui/window.h"
#include "support/env_override.h"

inline std::string str(int32_t v) { return std::to_string(v); }

// A click that waits out the double-click time, so the next press starts
// afresh.
inline std::string click_at(int32_t x, int32_t y) {
    return "move " + str(x) + " " + str(y) + "\nwait 14\ndown left\nup left\nwait 300";
}

inline void collect(GuiObject* obj, std::vector<GuiObject*>* out) {
    out->push_back(obj);
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) collect(c, out);
}

inline std::vector<Window*> windows_titled(const std::string& part) {
    std::vector<Window*> found;
    if (!desktop) return found;
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling) {
        if (o->on_event != window_event && !browser_of(o)) continue;
        Window* w = reinterpret_cast<Window*>(o);
        if (w->title_label && w->title_label->text &&
            std::string(w->title_label->text).find(part) != std::string::npos)
            found.push_back(w);
    }
    return found;
}

inline std::vector<BrowserWindow*> browsers() {
    std::vector<BrowserWindow*> found;
    if (!desktop) return found;
    for (GuiObject* o = desktop->first_child; o; o = o->next_sibling)
        if (browser_of(o) == reinterpret_cast<BrowserWindow*>(o)) found.push_back(browser_of(o));
    return found;
}

// The texts of the notices on the desktop ("TARN" windows), in order.
inline std::vector<std::string> notice_texts() {
    std::vector<std::string> texts;
    for (Window* w : windows_titled("TARN")) {
        for (GuiObject* c = w->base.first_child; c; c = c->next_sibling) {
            const Label* label = reinterpret_cast<const Label*>(c);
            if (c != w->title_bar && c->mouse_transparent && label->text) texts.push_back(label->text);
        }
    }
    return texts;
}

// The button of a notice with the label, or null.
inline Button* notice_button(const std::string& text) {
    for (Window* w : windows_titled("TARN"))
        for (GuiObject* c = w->base.first_child; c; c = c->next_sibling) {
            Button* b = reinterpret_cast<Button*>(c);
            if (c != w->title_bar && !c->mouse_transparent && b->label.text && text == b->label.text) return b;
        }
    return nullptr;
}

inline std::string centre_click(const GuiObject* obj) {
    return click_at((obj->outer.x1 + obj->outer.x2) / 2, (obj->outer.y1 + obj->outer.y2) / 2);
}

inline TreeNode* node_with_path(TreeNode* node, const std::string& path) {
    for (; node; node = node->next) {
        if (node->data && path == static_cast<const char*>(node->data)) return node;
        if (TreeNode* found = node_with_path(node->first_child, path)) return found;
    }
    return nullptr;
}

inline int32_t row_of(const TreeNode* node, int32_t* depth) { return tree_node_row(node, depth); }

// Scrolls the object's vertical bar so that the content line at y (from
// the content top) is in view; returns its screen y.
inline int32_t bring_into_view(GuiObject* obj, int32_t y, int32_t height) {
    const int32_t view = obj->client.y2 - obj->client.y1 + 1;
    if (obj->vscrollbar && (y < obj->scroll_y || y + height > obj->scroll_y + view))
        scrollbar_step(reinterpret_cast<Scrollbar*>(obj->vscrollbar), y - view / 2 - obj->scroll_y);
    return obj->client.y1 + y - obj->scroll_y;
}

// A press on the node's text (which selects it and fills the list).
inline std::string click_node(TreeView* tree, const TreeNode* node) {
    int32_t depth = 0;
    const int32_t row = row_of(node, &depth);
    const int32_t y = bring_into_view(&tree->base, row * font_height, font_height);
    return click_at(tree->base.client.x1 + depth * tree_indent + tree_indent + 14, y + font_height / 2);
}

inline int32_t row_named(const FileList* list, const std::string& name) {
    for (int32_t row = 0; row < list->list.count; ++row)
        if (name == list->items[row].name) return row;
    return -1;
}

// The screen point in the middle of a row's text.
inline void row_point(FileList* list, int32_t row, int32_t* x, int32_t* y) {
    GuiObject* obj = &list->list.base;
    *y = bring_into_view(obj, row * listbox_row_height, listbox_row_height) + listbox_row_height / 2;
    *x = obj->client.x1 + 20;
}
