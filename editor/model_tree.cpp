#include "editor/model_tree.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "gui/pictures.h"
#include "gui/tree_view.h"
#include "model/model.h"
#include "model/model_operations.h"
#include "render/animation.h"

namespace {

TreeNode* node(const char* text, const Image* icon, const Image* icon_selected) {
    TreeNode* n = tree_node_new(text);
    n->icon = icon;
    n->icon_selected = icon_selected;
    return n;
}

// The item is allocated for this node alone, but its model pointer is borrowed, so the node must
// not be used for choosing once the model is gone.
void attach_item(TreeNode* n, Model* model, int32_t kind, int32_t index) {
    ModelTreeItem* item = static_cast<ModelTreeItem*>(mem_alloc(sizeof(ModelTreeItem)));
    *item = ModelTreeItem{model, kind, index};
    n->data = item;
}

// Names in the model are up to 16 characters, not always terminated.
void copy_name(char (&out)[frame_name_length + 1], const char* name) {
    // strnlen stops at the field's end when there is no terminator; `out` has one character more
    // than the field for the one added here.
    const size_t n = strnlen(name, frame_name_length);
    std::memcpy(out, name, n);
    out[n] = 0;
}

TreeNode* frame_node(Model* model, int32_t frame) {
    char name[frame_name_length + 1];
    copy_name(name, model->frame_infos[frame].name);
    TreeNode* n = node(name, picture_frame, picture_frame);
    attach_item(n, model, model_item_frame, frame);
    return n;
}

// Searches depth first through n, its later siblings and their children. The kind is compared too,
// because a skin or a frame can have the same index as an object.
TreeNode* find_object(TreeNode* n, int32_t number) {
    for (; n; n = n->next) {
        const ModelTreeItem* item = static_cast<const ModelTreeItem*>(n->data);
        if (item && item->kind == model_item_objects && item->index == number) return n;
        if (TreeNode* found = find_object(n->first_child, number)) return found;
    }
    return nullptr;
}

TreeNode* object_node(Model* model, int32_t number) {
    // Object numbers start at 1 and the array at 0, so object 3 is objects[2].
    TreeNode* n = node(model->objects[number - 1].name, picture_model, picture_object);
    attach_item(n, model, model_item_objects, number);
    return n;
}

} // namespace

void model_tree_fill(TreeView* tree, Model* model) {
    tree_node_free(tree->root);
    tree->root = nullptr;
    tree->selected = nullptr;

    TreeNode* root = node(model->display_name, picture_model, picture_model);
    TreeNode* skins = node("Skins", picture_skin, picture_skin);
    tree_node_add_child(skins, root);
    // One node a skin as the game counts them: a skin group's node holds its
    // pictures (a press on the group shows its first picture). A model without
    // skin entries counts every picture as a single skin.
    const int32_t entries = model->skin_entry_count > 0 ? model->skin_entry_count : model->header.num_skins;
    for (int32_t e = 0; e < entries; ++e) {
        const SkinEntry entry = model->skin_entry_count > 0 ? model->skin_entries[e] : SkinEntry{e, 1, 0, nullptr};
        char text[24];
        std::snprintf(text, sizeof text, "Skin%d", int(e + 1));
        if (!entry.is_group) {
            TreeNode* n = node(text, picture_skin, picture_skin);
            attach_item(n, model, model_item_skin, entry.first_picture);
            tree_node_add_child(n, skins);
            continue;
        }
        TreeNode* group = node(text, picture_animation_timed, picture_animation_timed);
        attach_item(group, model, model_item_skin_group, e);
        tree_node_add_child(group, skins);
        for (int32_t k = 0; k < entry.picture_count; ++k) {
            std::snprintf(text, sizeof text, "Picture%d", int(k + 1));
            TreeNode* n = node(text, picture_skin, picture_skin);
            attach_item(n, model, model_item_skin, entry.first_picture + k);
            tree_node_add_child(n, group);
        }
        tree_node_expand(group);
    }

    TreeNode* animations = node("Animations", picture_animation, picture_animation);
    int32_t groups_shown = 0;
    tree_node_add_child(animations, root);
    for (int32_t a = 0; a < model->animation_count; ++a) {
        const Animation& animation = model->animations[a];
        if (animation.frame_count == 1) {
            tree_node_add_child(frame_node(model, animation.first_frame), animations);
            continue;
        }
        char name[frame_name_length + 1];
        copy_name(name, animation.name);
        const bool timed = animation.intervals != nullptr;
        // A frame group has no name of its own: it is shown by its number.
        if (!name[0] && timed) std::snprintf(name, sizeof name, "Group%d", int(++groups_shown));
        TreeNode* n = timed ? node(name, picture_animation_timed, picture_animation_timed)
                            : node(name, picture_animation, picture_animation_open);
        attach_item(n, model, model_item_animation, a);
        tree_node_add_child(n, animations);
        for (int32_t k = 0; k < animation.frame_count; ++k)
            tree_node_add_child(frame_node(model, animation.first_frame + k), n);
    }

    TreeNode* objects = node("Objects", picture_model, picture_model);
    attach_item(objects, model, model_item_objects, 0);
    tree_node_add_child(objects, root);
    for (int32_t k = 1; k <= model->object_count; ++k) {
        TreeNode* parent = find_object(objects, model->objects[k - 1].parent);
        tree_node_add_child(object_node(model, k), parent ? parent : objects);
    }

    // Children before the root, so the root counts their shown rows.
    tree_node_expand(skins);
    tree_node_expand(animations);
    tree_node_expand(objects);
    tree_node_expand(root);
    tree->root = root;
    tree_select(tree, root);
    tree_layout(tree);
}

void model_tree_choose(const ModelTreeItem* item) {
    if (!item || !item->model) return;
    switch (item->kind) {
    case model_item_skin:
        select_skin(item->model, item->index);
        break;
    case model_item_skin_group:
        select_skin(item->model, item->model->skin_entries[item->index].first_picture);
        break;
    case model_item_animation:
        select_animation(item->model, item->index);
        break;
    case model_item_frame:
        select_frame(item->model, item->index);
        break;
    case model_item_objects:
        select_object(item->model, item->index);
        break;
    default:
        break;
    }
}

TreeNode* model_tree_object_node(TreeView* tree, int32_t number) {
    return tree->root ? find_object(tree->root->first_child, number) : nullptr;
}

void model_tree_add_object(TreeView* tree, Model* model, int32_t number) {
    TreeNode* parent = model_tree_object_node(tree, model->objects[number - 1].parent);
    if (!parent) return;
    TreeNode* n = object_node(model, number);
    // Read before the child is added, because the open and the closed parent need different row
    // handling below.
    const bool shown = parent->expanded;
    tree_node_add_child(n, parent);
    // An open parent shows its new child at once: its rows grow by one.
    if (shown) {
        for (TreeNode* p = parent; p; p = p->parent) ++p->rows;
    } else {
        tree_node_expand(parent);
    }
    tree_layout(tree);
}

int32_t model_tree_skin_entry(const ModelTreeItem* item) {
    if (!item) return -1;
    if (item->kind == model_item_skin_group) return item->index;
    if (item->kind == model_item_skin) return model_skin_entry(item->model, item->index);
    return -1;
}

namespace {

void mark_chain(TreeNode* n, int32_t kind, int32_t first, int32_t last) {
    for (; n; n = n->next) {
        const ModelTreeItem* item = static_cast<const ModelTreeItem*>(n->data);
        bool marked = false;
        if (item && kind == model_item_frame && item->kind == model_item_frame)
            marked = item->index >= first && item->index <= last;
        // A skin entry's own node is marked (a group's pictures are not).
        if (item && kind == model_item_skin && n->parent && !n->parent->data) {
            const int32_t e = model_tree_skin_entry(item);
            marked = e >= first && e <= last;
        }
        n->marked = marked ? 1 : 0;
        // A marked node is shown: the animations (or groups) holding it open.
        if (marked)
            for (TreeNode* p = n->parent; p; p = p->parent) tree_node_expand(p);
        mark_chain(n->first_child, kind, first, last);
    }
}

TreeNode* find_frame(TreeNode* n, int32_t frame) {
    for (; n; n = n->next) {
        const ModelTreeItem* item = static_cast<const ModelTreeItem*>(n->data);
        if (item && item->kind == model_item_frame && item->index == frame) return n;
        if (TreeNode* found = find_frame(n->first_child, frame)) return found;
    }
    return nullptr;
}

} // namespace

void model_tree_mark(TreeView* tree, int32_t kind, int32_t first, int32_t last) {
    mark_chain(tree->root, kind, first, last);
    tree_layout(tree);
}

TreeNode* model_tree_frame_node(TreeView* tree, int32_t frame) { return find_frame(tree->root, frame); }
