// Model window: one open model, with two editors sharing the window — the
// 3D editor (four panes and the 3D toolbar) and the skin editor (the skin
// and the skin toolbar) — and the model tree on the right, which slides in
// when the pointer reaches its button and away again unless pinned.
// Pictures dragged onto the window become new skins. A changed model shows
// " *" after its caption until it is saved. Every edit of the model goes
// into the window's history: Ctrl+Z takes the newest back, Ctrl+Y and
// Ctrl+Shift+Z bring it back again.
#pragma once
#include "graphics/image.h"
#include <cstdint>

#include "gui/window.h"

struct Button;
struct EditField;
struct EditHistory;
struct Label;
struct Model;
struct QuadView;
struct SkinView;
struct Splitter;
struct Toolbar;
struct TreeView;

struct ModelWindow {
    Window window;
    Model* model; // owned
    SkinView* skin_view;
    QuadView* quad_view;
    TreeView* model_tree;
    GuiObject* drop_receiver; // the object that accepted the picture being dragged
    Splitter* splitter;       // the current editor left, the tree right
    Toolbar* toolbar_3d;
    Toolbar* toolbar_skin;
    EditHistory* history;     // owned: undo and redo of the model's edits
    Button* tree_button;
    Label* skin_status;       // the skin editor's status line (the texel under the pointer)
    Toolbar* tree_tools;      // "Rename", "Delete", "Duplicate", "Group", "Ungroup" above the tree
    int32_t run_kind;         // what the run of chosen tree nodes holds: model_item_frame,
                              // model_item_skin (skin entries) or 0
    int32_t run_anchor;       // where the run began (a press), and its ends
    int32_t run_first, run_last;
    EditField* rename_field;  // the name being typed in place, or null
    int32_t renamed_frame;
    int32_t dragged_frame;    // the frame a drag in the tree carries, or -1
    int32_t hide_time;        // when the pointer left the tree area; 0 = no hiding pending
    GuiObject* hover_source;  // the object whose leaving starts hide_time
    uint8_t tree_pinned;
    uint8_t caption_marked;   // the caption shows the " *" of unsaved changes
    uint8_t discarded;        // the user chose to drop the unsaved changes

    static const GuiKind gui_kind;
};

// Layout constants: the editors start below the toolbars.
constexpr int32_t model_window_editor_top = 34;
constexpr int32_t model_window_tree_width = 132;
constexpr int32_t model_window_tree_grace_ms = 500;

// With x2 = y2 = -1 the size is the screen less 64 each way; with
// x1 = y1 = -1 the window cascades. The window owns the model from here.
ModelWindow* model_window_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model);
// The window for a model that loaded from `path`, cascaded at its default
// size, linked to the desktop and drawn (open_by_type's model row).
GuiObject* model_window_open(Model* model, const char* path);
// Saves the model (a model from an archive goes to a plain file under the
// game directory); a failure shows a notice. True when saved.
bool model_window_save(ModelWindow* window);
// Asks for a file name ("Save as..."), then saves the model there; the
// window then belongs to that file.
void model_window_save_as(ModelWindow* window);
// Picture `picture` of the model becomes the image (owned from here),
// matched to the palette and scaled (nearest texel) to the skin size, which
// a notice then says; one undoable edit.
void model_window_replace_picture(ModelWindow* window, int32_t picture, Image* image);
// The tree's buttons, as their actions run them on the chosen run of frames
// or skins: Rename opens the edit field in place (frames), the others edit
// at once, each one undoable step. False when nothing was done.
bool model_window_rename(ModelWindow* window);
bool model_window_delete(ModelWindow* window);
bool model_window_duplicate(ModelWindow* window);
bool model_window_group(ModelWindow* window);
bool model_window_ungroup(ModelWindow* window);
// Asks for another name to save the window's model under; null while the
// window has no way to ask. Set by the dialog that asks.
extern void (*model_window_ask_save_name)(ModelWindow* window);
// A model that cannot be saved where it came from (its name in an archive
// would land outside the game folder): the notice says why, and offers
// "Save as..." when model_window_ask_save_name is set.
void model_window_refuse_save_here(ModelWindow* window, const char* failure);
// Takes back the window's newest edit, or brings back the one taken back
// last, with every view following; false when there is none.
bool model_window_undo(ModelWindow* window);
bool model_window_redo(ModelWindow* window);
// The editor's keys for the active window (core/startup.h key_hook): Ctrl+Z
// undoes, Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+Shift+S is Save as. False for any other key, or when
// the active window is no model window.
bool model_window_key(uint16_t key, uint8_t shift_flags);
// The program's end guard: true when no model has unsaved changes (or all
// were answered); otherwise asks about the first such model and says false.
bool model_windows_may_quit();
// The model windows on the desktop, in stacking order (lowest first).
ModelWindow* model_window_first();
ModelWindow* model_window_next(ModelWindow* after);
