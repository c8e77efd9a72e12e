// Undo and redo for one model window: a bounded list of edit steps, each
// holding only what its edit changed (the moved vertices, the painted skin
// rectangles, the object tables, the added skin, or the skins as they were
// before a resample or a reduce).
//
// A step keeps "the other side" of what it changed: while the edit is in
// force it holds the state before, once undone the state after. Undo and
// redo therefore both exchange the step's contents with the model's, and a
// step costs one copy of what changed rather than two.
//
// Recording an edit:
//   history_begin (history, model, kind);        // before the edit starts
//   history_note_skin_rect (...);                // before each draw into a skin
//   ... the edit itself, through the usual model operations ...
//   history_end (history, model);                // once the edit is over
// A vertex drag notes the current frame by itself at history_begin, Group,
// Ungroup, new skins, resample, reduce and the arrangement edits take what
// they need there too; an
// edit that changed nothing records no step.
//
// The history holds no pointer to the model between calls; every record
// comes from mem_alloc and history_free releases all of it.
#pragma once
#include <cstdint>

#include "graphics/draw.h"
#include "graphics/image.h"
#include "model/model.h"

enum EditKind : uint8_t {
    edit_kind_vertex_drag = 1,
    edit_kind_paint_stroke,
    edit_kind_flood_fill,
    edit_kind_group,
    edit_kind_ungroup,
    edit_kind_new_skin,
    edit_kind_resample_skins,
    edit_kind_reduce_skins,
    // The arrangement edits (model/frame_edits.h) keep the layout before:
    edit_kind_frames,        // rename, delete, duplicate, move, group, ungroup frames
    edit_kind_skins,         // delete, group, ungroup, replace skins
    edit_kind_properties,    // flags, sync type, eye position, durations
};

// How many steps a history keeps, and how many bytes they may hold, before
// the oldest go. The newest step is always kept, however large.
constexpr int32_t history_default_step_limit = 200;
constexpr uint64_t history_default_byte_budget = uint64_t(24) << 20;

// Skins are watched in tiles of this many texels a side: the first note
// touching a tile copies it, and at the end only the changed part of each
// tile is kept.
constexpr int32_t history_tile_side = 32;

// One vertex of one frame, as the other side of the step has it.
struct HistoryVertex {
    int32_t frame;
    int32_t vertex;
    ModelVertex other;
};

// A rectangle of one skin: width × height bytes, row by row. One heap block.
struct HistoryPatch {
    int32_t skin;
    int32_t x, y, width, height;
    uint8_t bytes[];
};

// The object tables (the records Group and Ungroup change), owned.
struct HistoryObjects {
    int32_t vertex_count;            // the model's num_verts when taken
    int32_t object_count;
    ModelObject* objects;
    ObjectVertices** object_vertices;
    int32_t* vertex_object;          // vertex_count
    int32_t current_object;
};

// Every skin and every skin coordinate, the records resample and reduce
// change, owned. frame_coordinates holds s and t of every vertex of every
// frame when some frame's copies differed from skin_vertices; otherwise it
// is null and the frames copy skin_vertices.
struct HistorySkins {
    int32_t skin_width, skin_height;
    int32_t skin_count;
    Image** skins;                   // skin_count
    int32_t vertex_count;
    SkinVertex* skin_vertices;       // vertex_count
    int32_t frame_count;
    int32_t* frame_coordinates;      // frame_count × vertex_count × (s, t), or null
};

// A skin added as skin `index`; `image` holds it while the step is undone.
struct HistoryNewSkin {
    int32_t index;
    int32_t skin_before;             // current_skin before the skin was added
    int32_t skin_after;              // and after
    Image* image;
};

// The model's arrangement (frames, skins, their groups, the header fields a
// modder sets), owned but for the frames' shared vertex blocks. frames and
// skins are held only by the kinds that change them (null otherwise); the
// groups and header fields always.
struct HistoryLayout {
    int32_t vertex_count;
    int32_t frame_count;
    // The frame table: frame_count pointers to vertex blocks, the blocks
    // shared with the model (an arrangement edit moves frames, it does not
    // change them), or null. The blocks of frames this side has and the
    // model has not (deleted, or added by the edit once undone) are owned.
    ModelVertex** frames;
    FrameInfo* frame_infos;          // with frames
    int32_t owned_count;
    ModelVertex** owned;             // owned_count blocks of frames, owned
    int32_t frame_group_count;
    FrameGroup* frame_groups;
    int32_t skin_count;
    Image** skins;                   // skin_count copies, or null
    int32_t skin_entry_count;
    SkinEntry* skin_entries;
    int32_t flags, sync_type;
    uint32_t eye_position[3];
    int32_t current_frame, current_skin;
};

struct HistoryStep {
    EditKind kind;
    uint32_t serial;                 // tells the model's states apart (saved point)
    uint64_t bytes;                  // what the step holds, as counted for the budget
    int32_t vertex_count;
    HistoryVertex* vertices;
    int32_t patch_count;
    HistoryPatch** patches;
    HistoryObjects* objects;         // or null
    HistorySkins* skins;             // or null
    HistoryNewSkin* new_skin;        // or null
    HistoryLayout* layout;           // or null
};

struct HistoryOpenStep;

struct EditHistory {
    HistoryStep** steps;             // oldest first
    int32_t step_count;
    int32_t step_capacity;
    int32_t done_count;              // steps[0, done_count) are in force, the rest undone
    int32_t step_limit;
    uint64_t byte_budget;
    uint64_t bytes;                  // held by all steps
    uint32_t next_serial;
    uint32_t base_serial;            // the state below the oldest step
    uint32_t saved_serial;           // the state last saved (or loaded)
    HistoryOpenStep* open;           // the edit being recorded, or null
};

// An empty history; the model's present state counts as saved.
EditHistory* history_new(int32_t step_limit = history_default_step_limit,
                         uint64_t byte_budget = history_default_byte_budget);
// Null is ignored.
void history_free(EditHistory* history);
// Forgets every step and any edit being recorded; the present state counts
// as saved.
void history_clear(EditHistory* history);

// Starts recording an edit of the given kind (an edit still open is ended
// first). A null history ignores this and every other recording call.
void history_begin(EditHistory* history, Model* model, EditKind kind);
// Before vertices of `frame` change: the frame is copied once per step.
void history_note_frame(EditHistory* history, const Model* model, int32_t frame);
// Before texels of skin `skin` inside `area` (corners inclusive, clipped to
// the skin) change. Any number of notes per step; they merge.
void history_note_skin_rect(EditHistory* history, const Model* model, int32_t skin, Rect area);
// The same for the whole skin (a flood fill may reach any texel).
void history_note_skin(EditHistory* history, const Model* model, int32_t skin);
// Whether an edit of this kind is being recorded (begun and not ended): a
// gesture that may be cut short begins its step again only when not.
bool history_recording(const EditHistory* history, EditKind kind);
// Ends the edit: what changed becomes a new step, the redo steps are
// dropped, the oldest steps go while over the limits, and the model's
// `changed` mark is set. True when a step was recorded, false when nothing
// changed (or nothing was open).
bool history_end(EditHistory* history, Model* model);

// Take back the newest step in force, or bring back the step undone last,
// and refresh what the model derives from it (the shown skin, the objects
// in scope, needs_transform, skin_changed). An edit still open is ended
// first. False when there is no step, or when the model no longer matches
// the step (it was changed without the history); the history is then
// cleared and the model left as it is.
bool history_undo(EditHistory* history, Model* model);
bool history_redo(EditHistory* history, Model* model);
bool history_can_undo(const EditHistory* history);
bool history_can_redo(const EditHistory* history);

// After a successful save: the present state is the one on disk. Undo and
// redo back to it clear the model's `changed` mark; away from it they set
// it. A fresh history counts the model as it is (just loaded) as saved.
void history_mark_saved(EditHistory* history);
bool history_at_saved(const EditHistory* history);
