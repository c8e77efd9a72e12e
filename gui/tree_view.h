// TreeView: a sunken black box showing a tree of nodes, one font line a
// row, each child indented 10 pixels under its parent and joined to its
// siblings by connector lines. A node that has (or may get)
// children shows a plus box while collapsed and a minus box while expanded;
// a press on the box or a double click on the row opens or closes it, a
// press on the picture or text selects the node. A vertical scrollbar comes
// when the shown rows do not fit.
//
// Nodes keep how many rows they take on screen, so that the row under the
// pointer and the content height are found without walking the whole tree.
// Children can be made on demand: a node marked expandable but without
// children calls its on_expand when first opened.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct TreeNode;
struct TreeView;

// Makes the children of a node that is being expanded and has none.
using TreeExpand = void (*)(TreeNode* node);
// Called after every message with the selected node and the message.
using TreeChange = void (*)(TreeView* tree, TreeNode* node, int32_t message);

struct TreeNode {
    uint8_t expanded;   // children are shown
    uint8_t selected;   // this node is the selected one
    uint8_t expandable; // has children, or may get them from on_expand
    uint8_t marked;     // drawn on the highlight bar (one of a run of chosen nodes)
    const Image* icon_selected; // shown while selected; not owned
    const Image* icon;          // shown otherwise; not owned
    char* text;  // owned
    void* data;  // owned (freed with mem_free); meaning given by the tree's user
    TreeNode* next; // next sibling
    TreeNode* first_child;
    TreeNode* parent;
    int32_t rows; // 1, plus the rows of the children while expanded
    TreeExpand on_expand; // optional
};

struct TreeView {
    GuiObject base;
    TreeNode* root;     // owned with the whole tree
    TreeNode* selected;
    TreeChange on_change; // optional

    static const GuiKind gui_kind;
};

// Colour of the connector lines (a palette index used directly).
constexpr uint8_t tree_line_colour = 0x17;
// Indentation of a level, and the width of the box column at its left.
constexpr int32_t tree_indent = 10;

// The root becomes the selected node; root may be null.
TreeView* tree_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TreeNode* root);
// A node with a copy of the text (text may be null), one row, nothing else.
TreeNode* tree_node_new(const char* text);
// Appends node to parent's children; a parent without children becomes
// expandable. Row counts stay as they are: add children to a collapsed
// node, or expand it afterwards.
void tree_node_add_child(TreeNode* node, TreeNode* parent);
// Shows the node's children, asking on_expand for them when it has none; a
// node that still has none loses its box. An expanded node stays as it is.
void tree_node_expand(TreeNode* node);
void tree_node_collapse(TreeNode* node);
// Frees the node with its whole subtree, texts and data. It does not take
// the node out of a parent's list: it is meant for a tree's root.
void tree_node_free(TreeNode* node);
// Makes node the selected one (node may be null: none). The caller
// refreshes the tree.
void tree_select(TreeView* tree, TreeNode* node);
// The content height from the root's rows, and the scrollbar for it (after
// the caller changed what the tree shows).
void tree_layout(TreeView* tree);

// The node shown on a row counted from the top of the content (row 0 is
// the root), and through `depth` its level (0 for the root); null when no
// node is there.
TreeNode* tree_node_at_row(TreeView* tree, int32_t row, int32_t* depth);

// The row a node is shown on, counted from the top of the content (the
// root is row 0), and through `depth` its level; its ancestors are taken as
// expanded.
int32_t tree_node_row(const TreeNode* node, int32_t* depth);

// The tree's own message handling, for users that chain to it.
void tree_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button);
