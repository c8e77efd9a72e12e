#include "gui/tree_view.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/font.h"
#include "gui/listbox.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"

namespace {

TreeView* as_tree(GuiObject* obj) { return gui_cast<TreeView>(obj); }

// A change of a node's rows shows in each ancestor up to the first one
// that is collapsed: a collapsed node takes one row whatever lies below it.
void add_rows_to_ancestors(TreeNode* node, int32_t delta) {
    // The collapsed ancestor needs no update, since tree_node_expand adds up its children's rows
    // afresh when it opens.
    for (TreeNode* a = node->parent; a && a->expanded; a = a->parent) a->rows += delta;
}

void free_subtree(TreeNode* node) {
    for (TreeNode* c = node->first_child; c;) {
        // The link is read before the child holding it is freed.
        TreeNode* next = c->next;
        free_subtree(c);
        c = next;
    }
    mem_free(node->text);
    mem_free(node->data);
    mem_free(node);
}

void toggle(TreeNode* node) {
    if (node->expanded) tree_node_collapse(node);
    else tree_node_expand(node);
}

// Draws a chain of siblings from (x, y); each node's rows say where the
// next one starts, so chains and subtrees outside the clip are skipped
// without drawing (everything a node draws lies within its own rows).
void paint_chain(const TreeNode* node, int32_t x, int32_t y) {
    const int32_t fh = font_height;
    const int32_t half = fh / 2;
    const Rect& clip = draw_context.clip;
    for (; node; node = node->next) {
        if (y > clip.y2) return;
        const int64_t next_y64 = int64_t(y) + int64_t(node->rows) * fh;
        const int32_t next_y = next_y64 > INT32_MAX ? INT32_MAX : int32_t(next_y64);
        if (next_y - 1 >= clip.y1) {
            const Image* picture = node->selected ? node->icon_selected : node->icon;
            draw_hline(x + 4, x + 9, y + half, tree_line_colour);
            const int32_t picture_width = picture ? picture->width : 0;
            if (picture) blit_image(picture, x + tree_indent, y);
            if (node->text) {
                // The selected node's text stands on the selection bar, as a
                // list's selected row does; a marked one on the highlight.
                const int32_t text_x = x + tree_indent + picture_width + 1;
                if (node->selected) {
                    draw_selection_bar(text_x - 1, y, text_x + text_width(node->text), y + fh - 1);
                    set_text_colour(0);
                } else if (node->marked) {
                    fill_rect(text_x - 1, y, text_x + text_width(node->text), y + fh - 1,
                              gui_colour(gui_colour_highlight));
                }
                draw_text(node->text, text_x, y);
                if (node->selected) set_text_colour(14);
            }
            if (node->expandable && node->expanded) paint_chain(node->first_child, x + tree_indent, y + fh);
            draw_vline(x + 4, y, node->next ? next_y - 1 : y + half, tree_line_colour);
            if (node->expandable) {
                const Image* box = node->expanded ? picture_box_minus : picture_box_plus;
                if (box) blit_image(box, x + 1, y + (fh - box->height) / 2);
            }
        }
        y = next_y;
    }
}

void tree_paint(GuiObject* obj) {
    TreeView* tree = as_tree(obj);
    if (!tree->root) return;
    set_text_colour(14);
    // Painting starts at the root even when it is scrolled out above; paint_chain skips what lies
    // outside the clip.
    paint_chain(tree->root, obj->client.x1, obj->client.y1 - obj->scroll_y);
}

void tree_destroy(GuiObject* obj) {
    TreeView* tree = as_tree(obj);
    if (tree->root) tree_node_free(tree->root);
    tree->root = nullptr;
    tree->selected = nullptr;
}

// Presses, releases and clicks on a row: the box column toggles the node on
// a press, the picture and text select it; a double click anywhere on the
// row toggles it.
void pointer_on_row(TreeView* tree, int32_t message, int32_t x, int32_t y) {
    GuiObject* obj = &tree->base;
    const int32_t fh = font_height;
    if (fh <= 0) return;
    // Above the first row is no row (the division alone would make it row 0).
    const int32_t offset = y - obj->client.y1 + obj->scroll_y;
    if (offset < 0) return;
    int32_t depth = 0;
    // With a font height of 16, a client top of 10 and scroll_y 32, a press at y = 20 has offset
    // 42 and hits row 2.
    TreeNode* node = tree_node_at_row(tree, offset / fh, &depth);
    if (!node) return;
    // Position within the node's own columns: at depth 2, a press 25 pixels from the client's left
    // edge gives 5, which is in the box column.
    const int32_t h = x - obj->client.x1 - depth * tree_indent;
    bool toggled = false;
    if (message == msg_double_click) {
        toggle(node);
        toggled = true;
    } else if (h < 0) {
        // Left of the node's box: the column of its parent's lines.
    } else if (h < tree_indent) {
        if (message == msg_button_down) {
            toggle(node);
            toggled = true;
        }
    } else if (!node->selected) {
        tree_select(tree, node);
    }
    // The layout comes before the refresh, so that the scrollbar matches the new row count when
    // drawn.
    if (toggled) tree_layout(tree);
    refresh_if_shown(obj);
}

} // namespace

// Skips whole subtrees by their row counts. Take a root of 5 rows with children of 3 and 1: row 4
// lies within the root, so it becomes row 3 among the children; the first child's 3 rows are
// passed, leaving 0, the second child at level 1. A collapsed node has one row, so the walk does
// not enter its hidden children.
TreeNode* tree_node_at_row(TreeView* tree, int32_t row, int32_t* depth) {
    int32_t level = 0;
    TreeNode* node = tree->root;
    if (row < 0) node = nullptr;
    while (node && row != 0) {
        if (row < node->rows) {
            row -= 1;
            ++level;
            node = node->first_child;
        } else {
            row -= node->rows;
            node = node->next;
        }
    }
    if (depth) *depth = level;
    return node;
}

void tree_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t) {
    TreeView* tree = as_tree(obj);
    if (message == msg_button_down || message == msg_button_up || message == msg_click ||
        message == msg_double_click)
        pointer_on_row(tree, message, x, y);
    // Runs after the row was handled, so a press that selects a node already reports the new one.
    if (tree->on_change && tree->selected) tree->on_change(tree, tree->selected, message);
}

const GuiKind TreeView::gui_kind = {"tree", &GuiObject::gui_kind};

TreeView* tree_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TreeNode* root) {
    TreeView* tree = static_cast<TreeView*>(mem_alloc(sizeof(TreeView)));
    GuiObject* obj = &tree->base;
    object_init(obj, x1, y1, x2, y2);
    obj->kind = &TreeView::gui_kind;
    obj->colour = 0;
    obj->textured_fill = 0;
    obj->border = 1;
    obj->client = Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
    obj->want_vscroll = 1;
    obj->want_double_click = 1;
    obj->paint = tree_paint;
    obj->on_event = tree_event;
    obj->on_destroy = tree_destroy;
    tree->root = root;
    tree->selected = root;
    tree->on_change = nullptr;
    if (root) root->selected = 1;
    tree_layout(tree);
    return tree;
}

void tree_layout(TreeView* tree) {
    const int64_t height = tree->root ? int64_t(tree->root->rows) * font_height : 0;
    tree->base.content_height = height > INT32_MAX ? INT32_MAX : int32_t(height);
    layout_scrollbars(&tree->base);
}

TreeNode* tree_node_new(const char* text) {
    // Zeroed memory leaves the node collapsed, unselected and without links, icons, data or
    // on_expand.
    TreeNode* node = static_cast<TreeNode*>(mem_alloc_zeroed(sizeof(TreeNode)));
    node->rows = 1;
    if (text) {
        const size_t n = std::strlen(text);
        node->text = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
        std::memcpy(node->text, text, n + 1);
    }
    return node;
}

void tree_node_add_child(TreeNode* node, TreeNode* parent) {
    node->parent = parent;
    // The node becomes the end of the chain, so it must not still be linked among other siblings.
    node->next = nullptr;
    if (!parent->first_child) {
        parent->first_child = node;
        parent->expandable = 1;
        return;
    }
    TreeNode* last = parent->first_child;
    while (last->next) last = last->next;
    last->next = node;
}

void tree_node_expand(TreeNode* node) {
    // Expanding an open node again would count its children twice.
    if (!node->expandable || node->expanded) return;
    if (!node->first_child) {
        if (node->on_expand) node->on_expand(node);
        if (!node->first_child) {
            // From here on the node ignores toggling, and on_expand is not asked again unless
            // expandable is set anew.
            node->expandable = 0;
            return;
        }
    }
    // Children keep their own counts while hidden, so a subtree reopens as it was left. With three
    // children of 1, 1 and 4 rows the sum is 6 and the node goes from 1 row to 7.
    int32_t sum = 0;
    for (const TreeNode* c = node->first_child; c; c = c->next) sum += c->rows;
    node->expanded = 1;
    node->rows += sum;
    add_rows_to_ancestors(node, sum);
}

void tree_node_collapse(TreeNode* node) {
    // A node of 7 rows drops to 1 and its ancestors lose 6; on a collapsed node the change is 0. A
    // selected node inside stays selected though hidden.
    const int32_t n = node->rows;
    node->expanded = 0;
    node->rows = 1;
    add_rows_to_ancestors(node, -(n - 1));
}

void tree_node_free(TreeNode* node) {
    if (!node) return;
    add_rows_to_ancestors(node, -(node->rows - 1));
    free_subtree(node);
}

void tree_select(TreeView* tree, TreeNode* node) {
    // Only the old node's flag is cleared here, so at most one node is marked as long as selection
    // goes through this function.
    if (tree->selected && tree->selected != node) tree->selected->selected = 0;
    if (node) node->selected = 1;
    tree->selected = node;
}

int32_t tree_node_row(const TreeNode* node, int32_t* depth) {
    int32_t row = 0;
    *depth = 0;
    for (const TreeNode* n = node; n->parent; n = n->parent) {
        ++*depth;
        row += 1;
        for (const TreeNode* s = n->parent->first_child; s != n; s = s->next) row += s->rows;
    }
    return row;
}
