#include "editor/model_window.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "editor/model_exports.h"
#include "editor/model_save.h"
#include "editor/model_tree.h"
#include "editor/model_properties.h"
#include "editor/name_dialog.h"
#include "editor/notice.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "editor/skin_view.h"
#include "editor/status_line.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "graphics/screenshot.h"
#include "gui/gui_step.h"
#include "gui/button.h"
#include "gui/edit_field.h"
#include "graphics/font.h"
#include "gui/dispatch.h"
#include "gui/drag_drop.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/splitter.h"
#include "gui/toolbar.h"
#include "gui/tree_view.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/model.h"
#include "model/model_limits.h"
#include "model/model_operations.h"
#include "model/object_groups.h"
#include "platform/input_backend.h"
#include "render/animation.h"

namespace {

// Every open model window, for the questions before the end.
constexpr int32_t max_model_windows = 256;
// Entries from 0 to open_window_count - 1 are in use. Their order is not fixed, since forget moves
// the last one.
ModelWindow* open_windows[max_model_windows];
int32_t open_window_count = 0;

void remember(ModelWindow* w) {
    if (open_window_count < max_model_windows) open_windows[open_window_count++] = w;
}

void forget(ModelWindow* w) {
    for (int32_t i = 0; i < open_window_count; ++i)
        if (open_windows[i] == w) {
            // The last entry fills the gap: taking A out of A, B, C leaves C, B.
            open_windows[i] = open_windows[--open_window_count];
            return;
        }
}

ModelWindow* as_model_window(GuiObject* obj) {
    return gui_is(obj, ModelWindow::gui_kind) ? gui_cast<ModelWindow>(obj) : nullptr;
}

// The model window an object of it belongs to.
ModelWindow* window_of(GuiObject* obj) {
    // The search starts with the object itself, so the window's own base is found too. Null means
    // that no ancestor is a remembered model window.
    for (GuiObject* o = obj; o; o = o->parent)
        if (ModelWindow* w = as_model_window(o)) return w;
    return nullptr;
}

// Toolbar actions find their window as the button's parent's parent.
ModelWindow* window_of_button(Button* button) { return window_of(&button->label.base); }

GuiObject* obj_of(Button* b) { return &b->label.base; }

// --- Captions ---------------------------------------------------------------

// `renamed`: the model's name changed (Save as), so the caption is made
// afresh even when the mark stays.
void update_caption(ModelWindow* w, bool renamed = false) {
    const bool marked = w->model->changed != 0;
    if (!renamed && marked == (w->caption_marked != 0)) return;
    w->caption_marked = marked;
    const char* name = w->model->display_name ? w->model->display_name : "";
    const size_t n = std::strlen(name);
    char* caption = static_cast<char*>(mem_alloc(uint32_t(n + 3)));
    std::memcpy(caption, name, n);
    std::memcpy(caption + n, marked ? " *" : "", marked ? 3 : 1);
    window_set_caption(&w->window, caption);
    mem_free(caption);
}

// --- Layout -----------------------------------------------------------------

void layout(Window* window) {
    ModelWindow* w = gui_cast<ModelWindow>(&window->base);
    const Rect c = window->base.client;
    splitter_set_area(w->splitter, c.x1, c.y1 + model_window_editor_top, c.x2, c.y2);
    // The tree's buttons take its top row; the tree goes on below them.
    GuiObject* tree = &w->model_tree->base;
    w->tree_tools->base.hidden = tree->hidden;
    if (!tree->hidden) {
        const Rect t = tree->outer;
        set_rect(&w->tree_tools->base, t.x1, t.y1, t.x2, t.y1 + toolbar_row_height - 1);
        set_rect(tree, t.x1, t.y1 + toolbar_row_height + 1, t.x2, t.y2);
    }
    set_rect(&w->toolbar_3d->base, c.x1, c.y1 + 17, c.x2 - 17, c.y1 + 32);
    set_rect(&w->toolbar_skin->base, c.x1, c.y1 + 17, c.x2 - 17, c.y1 + 32);
    set_rect(obj_of(w->tree_button), c.x2 - 16, c.y1 + 17, c.x2 - 1, c.y1 + 32);
    // The skin editor's status line fills the rest of its toolbar's row.
    const Toolbar* bar = w->toolbar_skin;
    const int32_t x1 = bar->button_count ? obj_of(bar->buttons[bar->button_count - 1])->outer.x2 + 12 : c.x1;
    set_rect(&w->skin_status->base, x1, c.y1 + 17, c.x2 - 20 > x1 ? c.x2 - 20 : x1, c.y1 + 32);
}

void relayout_tree(ModelWindow* w) {
    layout(&w->window);
    repaint_object(&w->window.base);
}

void show_tree(ModelWindow* w, bool shown) {
    // The hidden flag comes first, so that the layout that follows works with the tree's new
    // state.
    w->model_tree->base.hidden = shown ? 0 : 1;
    relayout_tree(w);
}

// --- Editors ----------------------------------------------------------------

void switch_editor(ModelWindow* w, bool to_skin, Button* pressed) {
    tooltip_remove(obj_of(pressed));
    w->quad_view->base.hidden = to_skin ? 1 : 0;
    w->toolbar_3d->base.hidden = to_skin ? 1 : 0;
    w->skin_view->base.hidden = to_skin ? 0 : 1;
    w->toolbar_skin->base.hidden = to_skin ? 0 : 1;
    w->skin_status->base.hidden = to_skin ? 0 : 1;
    w->splitter->left = to_skin ? &w->skin_view->base : &w->quad_view->base;
    if (to_skin) {
        w->skin_view->picture = w->model->shown_skin;
    } else {
        w->model->needs_transform = 1;
    }
    layout(&w->window);
    repaint_object(&w->window.base);
}

// --- Toolbar actions --------------------------------------------------------

void to_skin_editor(Button* b) { switch_editor(window_of_button(b), true, b); }
void to_3d_editor(Button* b) { switch_editor(window_of_button(b), false, b); }
void save_action(Button* b);
void save_as_action(Button* b) { model_window_save_as(window_of_button(b)); }
void export_gltf_action(Button* b) { model_window_export_gltf(window_of_button(b)); }
void export_skin_action(Button* b) { model_window_export_skin(window_of_button(b)); }
void import_skin_action(Button* b) { model_window_import_skin(window_of_button(b)); }
void properties_action(Button* b) { model_properties_open(window_of_button(b)); }
void previous_frame_action(Button* b) { step_frame_back(window_of_button(b)->model); }
void stop_action(Button* b) { stop_animation(window_of_button(b)->model); }
void play_action(Button* b) { play_animation(window_of_button(b)->model); }
void next_frame_action(Button* b) { step_frame_forward(window_of_button(b)->model); }
void spin_action(Button* b) { toggle_spin(window_of_button(b)->model); }
void smoothing_action(Button* b) { toggle_frame_smoothing(window_of_button(b)->model); }
void one_pane_action(Button* b) { quad_view_one_pane(window_of_button(b)->quad_view); }
void four_panes_action(Button* b) { quad_view_four_panes(window_of_button(b)->quad_view); }
void reset_views_action(Button* b) { quad_view_reset_views(window_of_button(b)->quad_view); }
void armour_action(Button* b) { change_top_colour(window_of_button(b)->model); }
void trousers_action(Button* b) { change_bottom_colour(window_of_button(b)->model); }

void take_piccy_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    const char* name = nullptr;
    const char* failure = nullptr;
    if (save_model_picture(w->quad_view->base.outer, &name, &failure))
        status_line_wrote("Panes saved as", name);
    else
        notice_show(failure);
}

void end_rename(ModelWindow* w);

void refill_tree(ModelWindow* w) {
    // A name being typed belongs to a node that goes: it is dropped.
    end_rename(w);
    model_tree_fill(w->model_tree, w->model);
    // The chosen run stays marked (the actions set it anew first).
    model_tree_mark(w->model_tree, w->run_kind, w->run_first, w->run_last);
    refresh_object(&w->model_tree->base);
}

void group_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    history_begin(w->history, w->model, edit_kind_group);
    const int32_t number = group_vertices(w->model);
    // The step is closed before the result is looked at, so that history_begin has its history_end
    // even when nothing was grouped.
    history_end(w->history, w->model);
    if (number == 0) return;
    // One added node is enough here; a refill would also close the branches the user has opened.
    model_tree_add_object(w->model_tree, w->model, number);
    refresh_object(&w->model_tree->base);
}

// Ungroup takes the current object apart again (its vertices and sub-objects
// go back to its parent); with the whole model current there is nothing to do.
void ungroup_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    if (w->model->current_object == 0) return;
    history_begin(w->history, w->model, edit_kind_ungroup);
    // Taking an object apart can change the parents of others, so success rebuilds the whole tree
    // instead of removing one node.
    const bool taken_apart = ungroup_object(w->model, w->model->current_object);
    history_end(w->history, w->model);
    if (taken_apart) refill_tree(w);
}

// --- The engines' limits -------------------------------------------------------
// Resample and Reduce are judged by what they would newly break: one that
// current source ports would refuse is not done (a notice says why); one
// that only the original engines would refuse is asked about first. Save
// asks only when current source ports would refuse the model.

bool still_open(const ModelWindow* w);

void run_skin_operation(ModelWindow* w, EditKind kind) {
    const bool resample = kind == edit_kind_resample_skins;
    history_begin(w->history, w->model, kind);
    if (resample ? resample_skins(w->model) : reduce_skins(w->model)) w->model->changed = 1;
    history_end(w->history, w->model);
}

// The problems of a list in one text: "a; b".
void join_problems(const ModelProblem* problems, int32_t count, char* text, size_t size) {
    text[0] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s%s", i ? "; " : "", problems[i].text);
    }
}

void resample_go_ahead(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && still_open(w)) run_skin_operation(w, edit_kind_resample_skins);
}

void reduce_go_ahead(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && still_open(w)) run_skin_operation(w, edit_kind_reduce_skins);
}

void checked_skin_operation(ModelWindow* w, EditKind kind) {
    const bool resample = kind == edit_kind_resample_skins;
    ModelMeasures after;
    model_measure(w->model, &after);
    after.skin_width = resample ? after.skin_width * 2 : after.skin_width / 2;
    after.skin_height = resample ? after.skin_height * 2 : after.skin_height / 2;
    ModelProblem problems[model_problem_capacity];
    const int32_t count = model_new_limit_problems(w->model, &after, problems, model_problem_capacity);
    const LimitClass worst = model_worst_limit(problems, count);
    if (worst == limit_class_none) {
        run_skin_operation(w, kind);
        return;
    }
    char listed[400], text[600];
    join_problems(problems, count, listed, sizeof listed);
    const char* verb = resample ? "Resampling" : "Reducing";
    if (worst == limit_class_current) {
        std::snprintf(text, sizeof text, "%s the skins would give %s, which current source ports refuse. The skins are left as they are.",
                      verb, listed);
        notice_show(text);
        return;
    }
    std::snprintf(text, sizeof text, "%s the skins gives %s, which the original Quake engines refuse.", verb, listed);
    const char* const labels[] = {"Go ahead", "Cancel"};
    notice_choose(text, labels, 2, resample ? resample_go_ahead : reduce_go_ahead, w);
}

void resample_action(Button* b) { checked_skin_operation(window_of_button(b), edit_kind_resample_skins); }
void reduce_action(Button* b) { checked_skin_operation(window_of_button(b), edit_kind_reduce_skins); }

void save_anyway(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && still_open(w)) model_window_save(w);
}

void save_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    ModelMeasures measures;
    model_measure(w->model, &measures);
    ModelProblem problems[model_problem_capacity];
    int32_t count = model_check_limits(&measures, problems, model_problem_capacity);
    // Only what current source ports refuse is asked about; the original
    // engines' limits are mdl-check's to list.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (problems[i].refused_by == limit_class_current) problems[kept++] = problems[i];
    count = kept;
    if (count == 0) {
        model_window_save(w);
        return;
    }
    char listed[400], text[600];
    join_problems(problems, count, listed, sizeof listed);
    std::snprintf(text, sizeof text, "%s has %s, which current source ports refuse: Quake will not load it.",
                  w->model->display_name ? w->model->display_name : "The model", listed);
    const char* const labels[] = {"Save anyway", "Cancel"};
    notice_choose(text, labels, 2, save_anyway, w);
}

// The skin editor steps through the pictures of a skin group; painting then
// paints the picture shown.
void previous_picture_action(Button* b) { step_skin_picture(window_of_button(b)->model, -1); }
void next_picture_action(Button* b) { step_skin_picture(window_of_button(b)->model, 1); }

void skin_vertices_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    w->skin_view->show_vertices = b->toggled;
    w->model->skin_changed = 1;
}

void skin_mesh_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    w->skin_view->show_mesh = b->toggled;
    w->model->skin_changed = 1;
}

void pin_action(Button* b) {
    ModelWindow* w = window_of_button(b);
    w->tree_pinned = b->toggled;
    // Drops a hide that is still pending. Pinning shows the tree at once and unpinning hides it at
    // once, without the grace time.
    w->hide_time = 0;
    show_tree(w, b->toggled != 0);
}

Toolbar* toolbar_3d_new() {
    const ToolbarEntry entries[] = {
        toolbar_icon_entry(picture_skin_editor, to_skin_editor, "Switch to skin editor"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_save, save_action, "Save (Ctrl+S)"),
        toolbar_icon_entry(picture_save_as, save_as_action, "Save as... (Ctrl+Shift+S)"),
        toolbar_icon_entry(picture_export_gltf, export_gltf_action, "Export glTF..."),
        toolbar_icon_entry(picture_model_properties, properties_action, "Model properties (Alt+Enter)"),
        toolbar_gap_entry(),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_previous_frame, previous_frame_action, "Previous Frame (Left)"),
        toolbar_icon_entry(picture_stop, stop_action, "Stop animation (Space)"),
        toolbar_icon_entry(picture_play, play_action, "Play animation (Space)"),
        toolbar_icon_entry(picture_next_frame, next_frame_action, "Next Frame (Right)"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_spin, spin_action, "Spin model", toolbar_toggle),
        toolbar_icon_entry(picture_animation_speed, nullptr, "Animation speed", toolbar_disabled),
        toolbar_icon_entry(picture_smoothing, smoothing_action, "Frame smoothing on/off",
                           frame_smoothing ? toolbar_toggle | toolbar_toggled_on : toolbar_toggle),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_reset_view, reset_views_action, "Reset views (Home)"),
        toolbar_icon_entry(picture_one_pane, one_pane_action, "One pane"),
        toolbar_icon_entry(picture_four_panes, four_panes_action, "Four panes"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_armour_colour, armour_action, "Change armour colour"),
        toolbar_icon_entry(picture_trousers_colour, trousers_action, "Change trousers colour"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_take_piccy, take_piccy_action, "Take piccy"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_group, group_action, "Group"),
        toolbar_icon_entry(picture_ungroup, ungroup_action, "Ungroup"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_resample_skins, resample_action, "Resample skins"),
        toolbar_icon_entry(picture_reduce_skins, reduce_action, "Reduce skins"),
        toolbar_end_entry(),
    };
    return toolbar_new(2, 17, -1, 32, entries);
}

Toolbar* toolbar_skin_new() {
    const ToolbarEntry entries[] = {
        toolbar_icon_entry(picture_editor_3d, to_3d_editor, "Switch to 3D editor"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_save, save_action, "Save (Ctrl+S)"),
        toolbar_icon_entry(picture_save_as, save_as_action, "Save as... (Ctrl+Shift+S)"),
        toolbar_icon_entry(picture_export_skin, export_skin_action, "Export skin..."),
        toolbar_icon_entry(picture_import_skin, import_skin_action, "Import skin..."),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_vertices, skin_vertices_action, "Show/hide vertices", toolbar_toggle),
        toolbar_icon_entry(picture_mesh, skin_mesh_action, "Show/hide mesh", toolbar_toggle),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_previous_frame, previous_picture_action, "Previous picture of the skin group"),
        toolbar_icon_entry(picture_next_frame, next_picture_action, "Next picture of the skin group"),
        toolbar_end_entry(),
    };
    return toolbar_new(2, 17, -1, 32, entries);
}

// --- The tree's buttons --------------------------------------------------------

void tree_rename_action(Button* b) { model_window_rename(window_of_button(b)); }
void tree_delete_action(Button* b) { model_window_delete(window_of_button(b)); }
void tree_duplicate_action(Button* b) { model_window_duplicate(window_of_button(b)); }
void tree_group_action(Button* b) { model_window_group(window_of_button(b)); }
void tree_ungroup_action(Button* b) { model_window_ungroup(window_of_button(b)); }

Toolbar* tree_tools_new() {
    const ToolbarEntry entries[] = {
        toolbar_icon_entry(picture_tree_rename, tree_rename_action, "Rename"),
        toolbar_icon_entry(picture_tree_delete, tree_delete_action, "Delete"),
        toolbar_icon_entry(picture_tree_duplicate, tree_duplicate_action, "Duplicate"),
        toolbar_icon_entry(picture_tree_group, tree_group_action, "Group"),
        toolbar_icon_entry(picture_tree_ungroup, tree_ungroup_action, "Ungroup"),
        toolbar_end_entry(),
    };
    return toolbar_new(0, 0, -1, toolbar_row_height - 1, entries);
}

// --- The tree's showing and hiding ------------------------------------------

void note_enter(ModelWindow* w, GuiObject* source) {
    // The object entered last is the one whose leaving counts. A hide_time of 0 means that no hide
    // is pending.
    w->hover_source = source;
    w->hide_time = 0;
}

void note_leave(ModelWindow* w, GuiObject* source) {
    // When the pointer goes from the tree button to the tree and the tree's enter comes first, the
    // button's late leave no longer matches and starts no countdown.
    if (w->hover_source == source) w->hide_time = int32_t(clock_ms());
}

void hover_rule(ModelWindow* w, GuiObject* source, int32_t message) {
    // A drag counts like the bare pointer, so the tree stays open while something is carried over
    // it.
    if (message == msg_pointer_enter || message == msg_drag_enter) note_enter(w, source);
    else if (message == msg_pointer_leave || message == msg_drag_leave) note_leave(w, source);
}

void tree_button_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t button) {
    // The usual button behaviour runs first, because this handler replaces button_event; the
    // border it may have set is taken off again below.
    button_event(obj, message, x, y, button);
    ModelWindow* w = window_of(obj);
    if (!w) return;
    // The unpinned tree button is drawn flat.
    if (obj->border == 2) {
        obj->border = 0;
        refresh_object(obj);
    }
    if (message == msg_pointer_enter || message == msg_drag_enter) {
        // Hovering opens the tree only when it is unpinned and hidden; a pinned tree is left to
        // pin_action.
        if (!w->tree_pinned && w->model_tree->base.hidden) {
            w->hover_source = obj;
            w->hide_time = 0;
            show_tree(w, true);
        }
    } else if (message == msg_pointer_leave || message == msg_drag_leave) {
        note_leave(w, obj);
    }
}

void splitter_hover_event(GuiObject* obj, int32_t message, int32_t x, int32_t y, int32_t buttons) {
    // This handler stands in place of splitter_event and so has to pass the message on.
    splitter_event(obj, message, x, y, buttons);
    ModelWindow* w = window_of(obj);
    // While the splitter is held down, enters and leaves are ignored, so that dragging it does not
    // start the countdown for hiding the tree.
    if (w && !(obj->pressed_inside & 1)) hover_rule(w, obj, message);
}

bool pointer_over(const GuiObject* obj) {
    // The tree itself may not be hovered while the pointer is on one of its children, so both
    // flags count.
    if (obj->hovered || obj->child_hovered) return true;
    return false;
}

// Beside the tree hiding, the caption follows the model's unsaved changes.
GuiObject* model_window_update(GuiObject* obj) {
    ModelWindow* w = gui_cast<ModelWindow>(obj);
    update_caption(w);
    if (w->tree_pinned || w->hide_time == 0 || pointer_over(&w->model_tree->base) ||
        pointer_over(&w->tree_tools->base) || w->rename_field)
        return obj;
    if (int32_t(clock_ms()) - w->hide_time > model_window_tree_grace_ms) {
        w->hide_time = 0;
        show_tree(w, false);
    } else {
        gui_want_pass_at(uint32_t(w->hide_time + model_window_tree_grace_ms + 1));
    }
    return obj;
}

// --- Pictures dropped as new skins ------------------------------------------

// The rule for the tree and the panes: a dragged picture is accepted, and
// dropped it becomes the model's last skin.
// The item of the tree node under the pointer, or null.
const ModelTreeItem* item_under_pointer(TreeView* tree) {
    GuiObject* obj = &tree->base;
    const int32_t offset = obj->last_y - obj->client.y1 + obj->scroll_y;
    if (offset < 0 || font_height <= 0) return nullptr;
    TreeNode* n = tree_node_at_row(tree, offset / font_height, nullptr);
    return n ? static_cast<const ModelTreeItem*>(n->data) : nullptr;
}

// The picture a drop on the tree replaces: a skin's, a skin group picture's,
// or for a skin group's own node the picture of it shown (else its first);
// -1 when the pointer is over no skin.
int32_t picture_under_pointer(ModelWindow* w) {
    const ModelTreeItem* item = item_under_pointer(w->model_tree);
    if (!item) return -1;
    if (item->kind == model_item_skin) return item->index;
    if (item->kind != model_item_skin_group) return -1;
    const SkinEntry& entry = w->model->skin_entries[item->index];
    const int32_t shown = w->model->current_skin;
    return shown >= entry.first_picture && shown < entry.first_picture + entry.picture_count ? shown : entry.first_picture;
}


void picture_drop_rule(GuiObject* receiver, int32_t message) {
    ModelWindow* w = window_of(receiver);
    if (!w) return;
    if (message == msg_drop && drag_state.kind == drag_kind_picture && drag_state.payload &&
        receiver == &w->model_tree->base) {
        const int32_t picture = picture_under_pointer(w);
        if (picture >= 0) {
            Image* image = static_cast<Image*>(drag_state.payload);
            drag_state.payload = nullptr;
            model_window_replace_picture(w, picture, image);
            return;
        }
    }
    if (message == msg_drag_enter && drag_state.kind == drag_kind_picture) {
        drag_accept(receiver);
        w->drop_receiver = receiver;
    } else if (message == msg_drop && drag_state.kind == drag_kind_picture && drag_state.payload) {
        Image* picture = static_cast<Image*>(drag_state.payload);
        drag_state.payload = nullptr;
        history_begin(w->history, w->model, edit_kind_new_skin);
        add_skin(w->model, picture);
        select_skin(w->model, w->model->header.num_skins - 1);
        w->model->changed = 1;
        history_end(w->history, w->model);
        refill_tree(w);
    } else if (message == msg_drag_leave) {
        if (drag_state.target == receiver) drag_release_target(receiver);
        if (drag_state.kind == drag_kind_picture) select_skin(w->model, w->model->current_skin);
    }
}

const Image* item_picture(const ModelTreeItem* item) {
    switch (item->kind) {
    case model_item_skin:
        return picture_skin;
    case model_item_animation:
        return picture_animation;
    case model_item_frame:
        return picture_frame;
    default:
        return picture_model;
    }
}

// --- The run of chosen frames or skins ------------------------------------------

void mark_run(ModelWindow* w) {
    model_tree_mark(w->model_tree, w->run_kind, w->run_first, w->run_last);
    refresh_object(&w->model_tree->base);
}

void clear_run(ModelWindow* w) {
    w->run_kind = 0;
    w->run_first = w->run_last = w->run_anchor = -1;
}

// A press chooses the node's frame or skin; with Shift it extends the run
// from where it began.
void choose_run(ModelWindow* w, const ModelTreeItem* item) {
    int32_t kind = 0, index = -1;
    // A frame group's own node (its timed animation) chooses the group's
    // frames, so Ungroup, Delete and Duplicate act on the group pressed.
    if (item->kind == model_item_animation && item->model && item->index >= 0 &&
        item->index < item->model->animation_count) {
        const Animation& a = item->model->animations[item->index];
        if (a.intervals && a.frame_count > 0) {
            w->run_kind = model_item_frame;
            w->run_anchor = w->run_first = a.first_frame;
            w->run_last = a.first_frame + a.frame_count - 1;
            mark_run(w);
            return;
        }
    }
    if (item->kind == model_item_frame) {
        kind = model_item_frame;
        index = item->index;
    } else if (model_tree_skin_entry(item) >= 0) {
        kind = model_item_skin;
        index = model_tree_skin_entry(item);
    }
    const bool extend = (kbd_shift_flags() & shift_flags_shift) && kind != 0 && kind == w->run_kind;
    if (!extend) {
        w->run_kind = kind;
        w->run_anchor = index;
    }
    w->run_first = index < w->run_anchor ? index : w->run_anchor;
    w->run_last = index < w->run_anchor ? w->run_anchor : index;
    mark_run(w);
}

// The frame a drop on the tree lands on: the frame node under the pointer
// (an animation's node: its first frame), or -1.
int32_t frame_under_pointer(TreeView* tree) {
    const ModelTreeItem* item = item_under_pointer(tree);
    if (!item) return -1;
    if (item->kind == model_item_frame) return item->index;
    if (item->kind == model_item_animation) return item->model->animations[item->index].first_frame;
    return -1;
}

// A frame dragged within the tree is moved to the frame it is let go on.
void frame_drop_rule(ModelWindow* w, TreeView* tree, int32_t message) {
    GuiObject* obj = &tree->base;
    if (drag_state.kind != drag_kind_tree_item || w->dragged_frame < 0) return;
    if (message == msg_drag_enter) {
        drag_accept(obj);
    } else if (message == msg_drag_leave) {
        if (drag_state.target == obj) drag_release_target(obj);
    } else if (message == msg_drop) {
        const int32_t from = w->dragged_frame, to = frame_under_pointer(tree);
        w->dragged_frame = -1;
        if (to < 0 || to == from) return;
        history_begin(w->history, w->model, edit_kind_frames);
        frame_move(w->model, from, to);
        history_end(w->history, w->model);
        refill_tree(w);
        w->run_kind = model_item_frame;
        w->run_first = w->run_last = w->run_anchor = to;
        mark_run(w);
    }
}

void tree_change(TreeView* tree, TreeNode* node, int32_t message) {
    GuiObject* obj = &tree->base;
    ModelWindow* w = window_of(obj);
    if (!w) return;
    picture_drop_rule(obj, message);
    frame_drop_rule(w, tree, message);
    hover_rule(w, obj, message);
    // A drop may have filled the tree afresh: the node given is gone then.
    if (message == msg_drop) node = tree->selected;
    const ModelTreeItem* item = node ? static_cast<const ModelTreeItem*>(node->data) : nullptr;
    if (!item) return;
    if (message == msg_pointer_moved && obj->pressed_inside && !drag_state.active) {
        w->dragged_frame = item->kind == model_item_frame ? item->index : -1;
        drag_start(item_picture(item), drag_kind_tree_item, nullptr, nullptr);
    } else if (message == msg_button_down) {
        // A press elsewhere in the tree drops a name being typed.
        end_rename(w);
        model_tree_choose(item);
        choose_run(w, item);
    } else if (message == msg_double_click && item->kind == model_item_frame) {
        model_window_rename(w);
    }
}

// --- Undo and redo ------------------------------------------------------------

// The key words of the keys (Ctrl+letter, as the keyboard reports them).
constexpr uint16_t key_ctrl_y = 0x1519;
constexpr uint16_t key_ctrl_z = 0x2C1A;
constexpr uint16_t key_ctrl_s = 0x1F13;
constexpr uint16_t key_space = 0x3920;

// Exchanges the newest step in force (undo) or the next undone one (redo)
// with the model. The history refreshes what the model derives from the
// step; the window refills the tree after steps that add or remove its
// nodes, gives the skin editor the skin now shown (a skin taken back is
// no longer the model's) and puts the caption in step with the saved mark.
bool step_history(ModelWindow* w, bool undo) {
    EditHistory* history = w->history;
    if (!history) return false;
    // An edit still being made is over first, and is the one taken back.
    history_end(history, w->model);
    const int32_t at = undo ? history->done_count - 1 : history->done_count;
    if (at < 0 || at >= history->step_count) return false;
    const EditKind kind = history->steps[at]->kind;
    const bool done = undo ? history_undo(history, w->model) : history_redo(history, w->model);
    const bool rearranged = kind == edit_kind_frames || kind == edit_kind_skins || kind == edit_kind_properties;
    if (done && rearranged) {
        w->run_kind = 0;
        w->run_first = w->run_last = w->run_anchor = -1;
    }
    if (done && (kind == edit_kind_group || kind == edit_kind_ungroup || kind == edit_kind_new_skin || rearranged))
        refill_tree(w);
    w->skin_view->picture = w->model->shown_skin;
    w->model->skin_changed = 1;
    w->model->needs_transform = 1;
    update_caption(w);
    return done;
}

// --- Unsaved changes --------------------------------------------------------
// Closing a changed model's window, or ending the program while any model
// is changed, asks first: Save, Discard or Cancel, one question a model.

bool question_open = false;

// Compares the pointer without following it, because the window may have been destroyed while its
// question was on the screen.
bool still_open(const ModelWindow* w) {
    for (int32_t i = 0; i < open_window_count; ++i)
        if (open_windows[i] == w) return true;
    return false;
}

// `discarded` means that the question has been answered for this window, though the model may
// still be marked as changed.
bool unsaved(const ModelWindow* w) { return w->model && w->model->changed && !w->discarded; }

void ask_about(ModelWindow* w, NoticeChoice on_choice) {
    char text[300];
    // A long name is cut to fit the 300 bytes.
    std::snprintf(text, sizeof text, "%s has unsaved changes.",
                  w->model->display_name ? w->model->display_name : "The model");
    const char* const labels[] = {"Save", "Discard", "Cancel"};
    // Set before the notice appears and cleared first thing in either answer, so that one question
    // stands at a time.
    question_open = true;
    notice_choose(text, labels, 3, on_choice, w);
}

// The answer for one window's close button.
void close_choice(int32_t choice, void* context) {
    question_open = false;
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (!still_open(w)) return;
    // A failed save leaves the window open with its changes; model_window_save has already shown
    // the reason.
    if (choice == 0 && !model_window_save(w)) return;
    if (choice == 0 || choice == 1) {
        // The close request comes through model_window_close_query again, and this flag makes it
        // pass without a second question.
        w->discarded = 1;
        window_close_request(&w->window);
    }
}

bool model_window_close_query(Window* window) {
    ModelWindow* w = gui_cast<ModelWindow>(&window->base);
    if (!unsaved(w)) return true;
    if (!question_open) ask_about(w, close_choice);
    return false;
}

// The answer while the program is ending: each answered model lets the end
// go on to the next question; Cancel (or a failed save) stops it.
void quit_choice(int32_t choice, void* context) {
    question_open = false;
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (still_open(w)) {
        // Choices follow the order of the labels: 0 saves, 1 discards, and anything else calls the
        // end off.
        const bool go_on = (choice == 0 && model_window_save(w)) || choice == 1;
        if (!go_on) {
            // The end is called off: what was dropped on the way is kept.
            for (int32_t i = 0; i < open_window_count; ++i) open_windows[i]->discarded = 0;
            return;
        }
        // Lets model_windows_may_quit step over this window, so the next question is about another
        // changed model.
        w->discarded = 1;
    }
    // Also reached when the window is already gone, since it then no longer stands in the way of
    // the end.
    request_quit();
}

// --- Life ---------------------------------------------------------------------

void model_window_destroy(GuiObject* obj) {
    ModelWindow* w = gui_cast<ModelWindow>(obj);
    window_destroy(obj);
    forget(w);
    name_dialog_forget(w);
    model_properties_forget(w);
    history_free(w->history);
    w->history = nullptr;
    destroy_model(w->model);
    w->model = nullptr;
}

} // namespace

const GuiKind ModelWindow::gui_kind = {"model window", &Window::gui_kind};

// A picture dropped on a skin of the tree takes that picture's place,
// matched to the palette as a new skin is and scaled (nearest texel) to the
// skin size, which a notice then says.
void model_window_replace_picture(ModelWindow* w, int32_t picture, Image* image) {
    Model* m = w->model;
    bool scaled = false;
    const int32_t from_w = image->width, from_h = image->height;
    history_begin(w->history, m, edit_kind_skins);
    const bool done = skin_replace_picture(m, picture, image, &scaled);
    history_end(w->history, m);
    mem_free(image);
    if (!done) return;
    select_skin(m, picture);
    w->skin_view->picture = m->shown_skin;
    refill_tree(w);
    if (scaled) {
        char text[200];
        std::snprintf(text, sizeof text, "The picture is %d x %d texels: it was scaled to the skin's %d x %d.",
                      int(from_w), int(from_h), int(m->header.skin_width), int(m->header.skin_height));
        notice_show(text);
    }
}

ModelWindow* model_window_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model) {
    if (x2 == -1 && y2 == -1) {
        x2 = screen_width - 64 - 1;
        y2 = screen_height - 64 - 1;
    }
    ModelWindow* w = static_cast<ModelWindow*>(mem_alloc(sizeof(ModelWindow)));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    window_init(&w->window, x1, y1, x2, y2, model->display_name, picture_model_window);
    w->window.base.kind = &ModelWindow::gui_kind;
    w->model = model;
    w->history = history_new();
    remember(w);
    GuiObject* base = &w->window.base;
    const int32_t W = base->client.x2 - base->client.x1 + 1;
    const int32_t H = base->client.y2 - base->client.y1 + 1;

    w->quad_view = quad_view_new(0, model_window_editor_top, W - 1, H - 1, model);
    add_child_bottom(&w->quad_view->base, base);
    quad_view_set_drop_hooks(w->quad_view, picture_drop_rule, &w->drop_receiver);
    quad_view_set_history(w->quad_view, w->history);
    w->skin_view = skin_view_new(0, model_window_editor_top, W - 1, H - 1, model);
    w->skin_view->history = w->history;
    add_child_bottom(&w->skin_view->base, base);
    w->window.on_resized = layout;
    base->on_destroy = model_window_destroy;
    w->window.close_query = model_window_close_query;

    w->model_tree = tree_new(W - model_window_tree_width, model_window_editor_top, W - 1, H - 1, nullptr);
    w->model_tree->base.hidden = 1;
    w->model_tree->on_change = tree_change;
    model_tree_fill(w->model_tree, model);
    base->on_update = model_window_update;
    add_child_top(&w->model_tree->base, base);

    w->splitter = splitter_new(W - model_window_tree_width - 2, model_window_editor_top,
                               W - model_window_tree_width - 1, H - 1, &w->quad_view->base,
                               &w->model_tree->base);
    w->splitter->keep_right = 1;
    w->splitter->base.hidden = 1;
    w->splitter->base.on_event = splitter_hover_event;
    add_child_top(&w->splitter->base, base);

    w->toolbar_3d = toolbar_3d_new();
    w->toolbar_skin = toolbar_skin_new();
    w->toolbar_skin->base.hidden = 1;
    add_child_bottom(&w->toolbar_3d->base, base);
    add_child_bottom(&w->toolbar_skin->base, base);
    w->skin_status = label_new(0, 17, 1, 32, nullptr);
    w->skin_status->v_align = align_centre;
    w->skin_status->base.hidden = 1;
    w->skin_status->base.mouse_transparent = 1;
    w->skin_status->base.colour = gui_colour(gui_colour_window);
    w->skin_status->base.border = 1;
    w->skin_status->base.client = Rect{4, 18, 0, 31};
    w->skin_view->status = w->skin_status;
    add_child_bottom(&w->skin_status->base, base);

    w->tree_tools = tree_tools_new();
    w->tree_tools->base.hidden = 1;
    add_child_top(&w->tree_tools->base, base);
    w->run_kind = 0;
    w->run_first = w->run_last = w->run_anchor = -1;
    w->dragged_frame = -1;

    w->tree_button = icon_button_new(W - 17, 17, W - 2, 32, picture_tree_pin);
    w->tree_button->is_toggle = 1;
    w->tree_button->action = pin_action;
    w->tree_button->label.base.tooltip_text = "Model tree";
    w->tree_button->label.base.on_event = tree_button_event;
    w->tree_button->label.base.border = 0;
    add_child_bottom(obj_of(w->tree_button), base);
    return w;
}

GuiObject* model_window_open(Model* model, const char*) {
    ModelWindow* w = model_window_new(-1, -1, -1, -1, model);
    GuiObject* base = &w->window.base;
    // Laid out before it joins the desktop, where placing the toolbars
    // would draw them on the screen before the window has kept what lies
    // under it: moved or minimised, it would leave them behind.
    layout(&w->window);
    desktop_add(base);
    refresh_object(base);
    return base;
}

// The name dialog of Save as asks.
void (*model_window_ask_save_name)(ModelWindow* window) = model_window_save_as;

namespace {

void save_under_another_name(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && model_window_ask_save_name && still_open(w)) model_window_ask_save_name(w);
}

} // namespace

void model_window_refuse_save_here(ModelWindow* w, const char* failure) {
    if (!model_window_ask_save_name) {
        notice_show(failure);
        return;
    }
    const char* const labels[] = {"Save as...", "Cancel"};
    notice_choose(failure, labels, 2, save_under_another_name, w);
}

bool model_window_save(ModelWindow* w) {
    // Whether the model came from an archive is decided before the save:
    // afterwards the plain file exists.
    char path[512];
    bool relocated = false;
    model_save_path(w->model, path, sizeof path, &relocated);
    char failure[600], saved_as[512];
    bool name_refused = false;
    if (!model_save(w->model, failure, sizeof failure, saved_as, sizeof saved_as, &name_refused)) {
        if (name_refused) model_window_refuse_save_here(w, failure);
        else notice_show(failure);
        return false;
    }
    w->model->changed = 0;
    // The history stays: undoing from here marks the model changed again,
    // and coming back here clears the mark.
    history_mark_saved(w->history);
    update_caption(w);
    // The archive itself is never written: say where the model went.
    if (relocated) {
        char text[600];
        std::snprintf(text, sizeof text, "Saved as %s (the archive is left as it was)", saved_as);
        notice_show(text);
    }
    return true;
}

namespace {

// The name chosen in the Save as dialog: the model is written there and
// the window belongs to that file from now on.
bool save_as_chosen(const char* path, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (!still_open(w)) return true;
    char failure[600];
    if (!model_save_as(w->model, path, failure, sizeof failure)) {
        notice_show(failure);
        return false;
    }
    w->model->changed = 0;
    history_mark_saved(w->history);
    update_caption(w, true);
    return true;
}

} // namespace

namespace {

void end_rename(ModelWindow* w) {
    EditField* field = w->rename_field;
    if (!field) return;
    w->rename_field = nullptr;
    edit_field_deactivate(field);
    erase_object(&field->base);
    field->base.destroy_pending = 1;
    field->on_done = nullptr;
    refresh_object(&w->model_tree->base);
}

void rename_done(EditField* field, bool confirmed) {
    ModelWindow* w = window_of(&field->base);
    if (!w) return;
    const int32_t frame = w->renamed_frame;
    char name[frame_name_length + 1];
    std::snprintf(name, sizeof name, "%.16s", field->text);
    end_rename(w);
    if (!confirmed || frame < 0 || frame >= w->model->header.num_frames) return;
    history_begin(w->history, w->model, edit_kind_frames);
    frame_rename(w->model, frame, name);
    history_end(w->history, w->model);
    refill_tree(w);
}

// Whether a delete of frames first..last takes the last frame of some
// animation made from the names (which then goes): its name, or null.
const char* animation_emptied(const Model* model, int32_t first, int32_t last) {
    for (int32_t a = 0; a < model->animation_count; ++a) {
        const Animation& anim = model->animations[a];
        if (anim.intervals) continue;
        if (anim.first_frame >= first && anim.first_frame + anim.frame_count - 1 <= last) return anim.name;
    }
    return nullptr;
}

void delete_frames_now(ModelWindow* w) {
    history_begin(w->history, w->model, edit_kind_frames);
    for (int32_t f = w->run_last; f >= w->run_first; --f) frame_delete(w->model, f);
    history_end(w->history, w->model);
    const int32_t left = w->run_first < w->model->header.num_frames ? w->run_first : w->model->header.num_frames - 1;
    w->run_first = w->run_last = w->run_anchor = left;
    refill_tree(w);
}

void delete_choice(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && still_open(w) && w->run_kind == model_item_frame) delete_frames_now(w);
}

bool run_is(const ModelWindow* w, int32_t kind) { return w->run_kind == kind && w->run_first >= 0; }

} // namespace

bool model_window_rename(ModelWindow* w) {
    if (!run_is(w, model_item_frame) || w->rename_field) return false;
    const int32_t frame = w->run_first;
    TreeNode* node = model_tree_frame_node(w->model_tree, frame);
    if (!node || frame >= w->model->header.num_frames) return false;
    if (w->model_tree->base.hidden) show_tree(w, true);
    int32_t depth = 0;
    const int32_t row = tree_node_row(node, &depth);
    const GuiObject* tree = &w->model_tree->base;
    const Rect& wc = w->window.base.client;
    const int32_t picture = node->icon ? node->icon->width : 0;
    const int32_t x1 = tree->client.x1 + depth * tree_indent + tree_indent + picture - 2;
    const int32_t y1 = tree->client.y1 + row * font_height - tree->scroll_y - 2;
    char name[frame_name_length + 1];
    std::snprintf(name, sizeof name, "%.*s", int(strnlen(w->model->frame_infos[frame].name, frame_name_length)),
                  w->model->frame_infos[frame].name);
    EditField* field = edit_field_new(x1 - wc.x1, y1 - wc.y1, tree->client.x2 - wc.x1, y1 + font_height + 3 - wc.y1, name,
                                      frame_name_length);
    field->on_done = rename_done;
    w->rename_field = field;
    w->renamed_frame = frame;
    add_child_top(&field->base, &w->window.base);
    refresh_object(&field->base);
    edit_field_activate(field);
    return true;
}

bool model_window_delete(ModelWindow* w) {
    Model* m = w->model;
    if (run_is(w, model_item_frame)) {
        if (w->run_last - w->run_first + 1 >= m->header.num_frames) {
            notice_show("The model's last frame cannot be deleted.");
            return false;
        }
        if (const char* name = animation_emptied(m, w->run_first, w->run_last)) {
            char text[160];
            std::snprintf(text, sizeof text, "This deletes the last frame of the animation %.*s. Delete it?",
                          int(strnlen(name, frame_name_length)), name);
            const char* const labels[] = {"Delete", "Cancel"};
            notice_choose(text, labels, 2, delete_choice, w);
            return false;
        }
        delete_frames_now(w);
        return true;
    }
    if (run_is(w, model_item_skin)) {
        if (w->run_last - w->run_first + 1 >= m->skin_entry_count) {
            notice_show("The model's last skin cannot be deleted.");
            return false;
        }
        history_begin(w->history, m, edit_kind_skins);
        for (int32_t e = w->run_last; e >= w->run_first; --e) skin_delete(m, e);
        history_end(w->history, m);
        clear_run(w);
        refill_tree(w);
        return true;
    }
    return false;
}

namespace {

// Duplicates the run (skins or frames) as one undoable step.
void run_duplicate(ModelWindow* w) {
    Model* m = w->model;
    const bool skins = run_is(w, model_item_skin);
    bool all = true;
    history_begin(w->history, m, skins ? edit_kind_skins : edit_kind_frames);
    // Each copy goes right after its original, the last first so the others stay.
    for (int32_t k = w->run_last; k >= w->run_first; --k) all = (skins ? skin_duplicate(m, k) : frame_duplicate(m, k)) && all;
    history_end(w->history, m);
    refill_tree(w);
    if (!all) notice_show("Some frames were not copied: their frame group's times would end past 32767 seconds.");
}

void duplicate_go_ahead(int32_t choice, void* context) {
    ModelWindow* w = static_cast<ModelWindow*>(context);
    if (choice == 0 && still_open(w) && (run_is(w, model_item_skin) || run_is(w, model_item_frame))) run_duplicate(w);
}

} // namespace

// Duplicate is judged by the limits table as Resample is: what current
// source ports would refuse is not done, what only the original engines
// refuse is asked about first.
bool model_window_duplicate(ModelWindow* w) {
    Model* m = w->model;
    const bool skins = run_is(w, model_item_skin);
    if (!skins && !run_is(w, model_item_frame)) return false;
    ModelMeasures after;
    model_measure(m, &after);
    (skins ? after.skins : after.frames) += w->run_last - w->run_first + 1;
    ModelProblem problems[model_problem_capacity];
    const int32_t count = model_new_limit_problems(m, &after, problems, model_problem_capacity);
    const LimitClass worst = model_worst_limit(problems, count);
    if (worst == limit_class_none) {
        run_duplicate(w);
        return true;
    }
    char listed[400], text[600];
    join_problems(problems, count, listed, sizeof listed);
    const char* what = skins ? "skins" : "frames";
    if (worst == limit_class_current) {
        std::snprintf(text, sizeof text,
                      "Duplicating the %s would give %s, which current source ports refuse. The %s are left as they are.",
                      what, listed, what);
        notice_show(text);
        return false;
    }
    std::snprintf(text, sizeof text, "Duplicating the %s gives %s, which the original Quake engines refuse.", what, listed);
    const char* const labels[] = {"Go ahead", "Cancel"};
    notice_choose(text, labels, 2, duplicate_go_ahead, w);
    return false;
}

bool model_window_group(ModelWindow* w) {
    Model* m = w->model;
    bool done = false;
    if (run_is(w, model_item_frame)) {
        history_begin(w->history, m, edit_kind_frames);
        done = frame_group_make(m, w->run_first, w->run_last, group_default_seconds);
        history_end(w->history, m);
        if (!done) notice_show("Only single frames can be grouped: a frame of the run is in a group already.");
    } else if (run_is(w, model_item_skin)) {
        history_begin(w->history, m, edit_kind_skins);
        done = skin_group_make(m, w->run_first, w->run_last, group_default_seconds);
        history_end(w->history, m);
        if (!done) notice_show("Only single skins can be grouped: a skin of the run is a group already.");
        if (done) w->run_last = w->run_first;
    }
    if (done) refill_tree(w);
    return done;
}

bool model_window_ungroup(ModelWindow* w) {
    Model* m = w->model;
    bool done = false;
    if (run_is(w, model_item_frame)) {
        const int32_t group = model_frame_group(m, w->run_first);
        history_begin(w->history, m, edit_kind_frames);
        done = group >= 0 && frame_group_split(m, group);
        history_end(w->history, m);
    } else if (run_is(w, model_item_skin)) {
        history_begin(w->history, m, edit_kind_skins);
        done = skin_group_split(m, w->run_first);
        history_end(w->history, m);
    }
    if (done) refill_tree(w);
    return done;
}

void model_window_save_as(ModelWindow* w) {
    // The dialog starts where a Save would write (for a model from an
    // archive, the plain file under the game directory).
    char path[512], folder[512], name[512];
    bool relocated = false;
    if (model_save_path(w->model, path, sizeof path, &relocated)) {
        name_dialog_split(path, folder, name, sizeof folder);
    } else {
        // No place to save at (a refused entry name): the game directory
        // and the model's file name.
        std::snprintf(folder, sizeof folder, "%s", quakedir ? quakedir : "");
        std::snprintf(name, sizeof name, "%s", w->model->file_name ? path_file_part(w->model->file_name) : "");
    }
    name_dialog_open("Save as", folder, name, save_as_chosen, w);
}

bool model_window_undo(ModelWindow* window) { return step_history(window, true); }
bool model_window_redo(ModelWindow* window) { return step_history(window, false); }

bool model_window_key(uint16_t key, uint8_t shift_flags) {
    ModelWindow* w = active_window ? as_model_window(&active_window->base) : nullptr;
    // The keys of a model's properties window are its model window's.
    if (!w && active_window) w = model_properties_owner(active_window);
    if (!w) return false;
    if (key == key_ctrl_s && (shift_flags & shift_flags_shift)) {
        model_window_save_as(w);
        return true;
    }
    if (key == key_f2) return model_window_rename(w) || true;
    if (key == key_enter && (shift_flags & shift_flags_alt)) {
        model_properties_open(w);
        return true;
    }
    // The skin editor's zoom: 1, 2, 4 and 8 pixels a texel, 0 to fit.
    const uint8_t c = uint8_t(key);
    if (!w->skin_view->base.hidden && (c == '1' || c == '2' || c == '4' || c == '8' || c == '0') &&
        !(shift_flags & (shift_flags_ctrl | shift_flags_alt))) {
        skin_view_set_zoom(w->skin_view, c - '0');
        return true;
    }
    switch (key) {
    case key_ctrl_z:
    case key_ctrl_y:
        step_history(w, !(key == key_ctrl_y || (shift_flags & shift_flags_shift) != 0));
        return true;
    case key_ctrl_s: model_window_save(w); return true;
    case key_space:
        if (w->model->playing) stop_animation(w->model);
        else play_animation(w->model);
        return true;
    case key_left: step_frame_back(w->model); return true;
    case key_right: step_frame_forward(w->model); return true;
    case key_home: quad_view_reset_views(w->quad_view); return true;
    default: return false;
    }
}

bool model_windows_may_quit() {
    // An open question already holds the end back, whether it came from closing a window or from
    // quitting.
    if (question_open) return false;
    for (int32_t i = 0; i < open_window_count; ++i)
        if (unsaved(open_windows[i])) {
            // Asks about the first unsaved window and refuses for now; quit_choice asks for the
            // end again after the answer.
            ask_about(open_windows[i], quit_choice);
            return false;
        }
    return true;
}

ModelWindow* model_window_first() { return open_window_count > 0 ? open_windows[0] : nullptr; }

ModelWindow* model_window_next(ModelWindow* after) {
    // Gives null after the last window and also for a window no longer on the list. Closing one
    // during a walk moves the last entry, so fetch the next window first with care for that
    // change.
    for (int32_t i = 0; i + 1 < open_window_count; ++i)
        if (open_windows[i] == after) return open_windows[i + 1];
    return nullptr;
}
