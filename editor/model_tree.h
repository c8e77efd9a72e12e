// The model tree of a model window: the model's skins, its animations with
// their frames, and its objects, each node carrying what it stands for.
#pragma once
#include <cstdint>

struct Model;
struct TreeNode;
struct TreeView;

enum : int32_t {
    model_item_skin = 1,
    model_item_animation = 2,
    model_item_frame = 3,
    model_item_skin_group = 4, // index: the skin entry
    model_item_objects = 5, // index: the object number, 0 for the "Objects" node
};

// The data of every node but the root.
struct ModelTreeItem {
    Model* model; // not owned
    int32_t kind;
    int32_t index;
};

// Rebuilds the tree's contents for the model (the old nodes are freed), with
// the root, "Skins", "Animations" and "Objects" expanded.
void model_tree_fill(TreeView* tree, Model* model);
// What a press on a node with data does: choose that skin, animation, frame
// or object.
void model_tree_choose(const ModelTreeItem* item);
// The node of object `number` (0: the "Objects" node), or null.
TreeNode* model_tree_object_node(TreeView* tree, int32_t number);
// The entry (as the game counts skins) that a skin or skin group node
// stands for, or -1 for another node.
int32_t model_tree_skin_entry(const ModelTreeItem* item);
// Marks the nodes of frames first..last (kind model_item_frame) or of skin
// entries first..last (kind model_item_skin) with the highlight bar, and no
// others; kind 0 marks none. The caller refreshes the tree.
void model_tree_mark(TreeView* tree, int32_t kind, int32_t first, int32_t last);
// The node of frame f, or null.
TreeNode* model_tree_frame_node(TreeView* tree, int32_t frame);
// Adds the node of a new object under its parent's node and lays the tree out.
void model_tree_add_object(TreeView* tree, Model* model, int32_t number);
