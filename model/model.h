// The in-memory model: one record per open model window, holding the MDL
// header as read, every frame unpacked to 16.16 fixed point, the skins as
// palette images, and everything derived from them that the editor and the
// renderer need (triangles around each vertex, edges, animations, objects),
// plus the model's display and playback state.
//
// Everything a Model points to comes from mem_alloc and is owned by the
// model, except the array draw_vertices points to (owned by whoever set it).
#pragma once
#include <cstdint>

#include "core/numeric.h"
#include "graphics/image.h"

// ---------------------------------------------------------------------------
// The MDL file header, byte for byte (84 bytes, little-endian). The IEEE
// single fields ("single bits") are kept as their raw 32 bits: they go
// through fixed_from_single / single_from_fixed or are written back
// unchanged, so no float arithmetic ever touches them.
struct MdlHeader {
    uint8_t ident[4];             // "IDPO"
    int32_t version;              // 6
    uint32_t scale[3];            // single bits: one packed step per axis x, y, z
    uint32_t scale_origin[3];     // single bits: position of packed value 0 per axis
    uint32_t bounding_radius;     // single bits
    uint32_t eye_position[3];     // single bits, kept as read
    int32_t num_skins;            // pictures (a skin group's each count); grows when a skin is added
    int32_t skin_width;
    int32_t skin_height;
    int32_t num_verts;
    int32_t num_tris;
    int32_t num_frames;           // single frames, those inside frame groups included
    int32_t sync_type;            // kept
    int32_t flags;                // kept
    uint32_t size;                // single bits, kept
};
static_assert(sizeof(MdlHeader) == 84, "MdlHeader is the 84-byte file header");

constexpr int32_t mdl_header_size = 84;
constexpr int32_t mdl_version = 6;

// Quake's table of precomputed vertex normals has this many entries.
constexpr int32_t normal_count = 162;

// ---------------------------------------------------------------------------
// One vertex of one frame: nine 32-bit words. The renderer reuses the same
// layout for rotated vertices (words 4 and 5 then hold lighting-map
// coordinates) and for screen vertices (sx, sy, depth, u, v, unused, s, t,
// on_seam).
struct ModelVertex {
    fixed16 x, y, z;              // 16.16 model units
    fixed16 nx, ny, nz;           // 16.16 unit normal, each within ±65536
    int32_t s, t;                 // skin texels, from the SkinVertex
    int32_t on_seam;              // from the SkinVertex; 0 = not on the seam
};
static_assert(sizeof(ModelVertex) == 36, "ModelVertex is nine words");

// As in the file (12 bytes).
struct SkinVertex {
    int32_t on_seam;
    int32_t s;
    int32_t t;
};
static_assert(sizeof(SkinVertex) == 12, "SkinVertex is the file layout");

// As in the file (16 bytes). A triangle with faces_front 0 faces backwards:
// its on-seam corners take s from the right half of the skin.
struct Triangle {
    int32_t faces_front;
    int32_t vertices[3];          // corner order
};
static_assert(sizeof(Triangle) == 16, "Triangle is the file layout");

// A triangle facing backwards samples the back of the model, kept in the
// right half of the skin: its on-seam corners take their skin column half
// a skin width further right. Every user of skin coordinates (the
// renderer, the skin editor, the exporters) splits the seam by this rule.
inline int64_t corner_skin_s(const Triangle& triangle, int32_t s, int32_t on_seam, int32_t skin_width) {
    return on_seam && triangle.faces_front == 0 ? int64_t(s) + skin_width / 2 : int64_t(s);
}

// Per frame: the bounding box (16.16) and the name as stored in the file
// (16 bytes, NUL-padded, not necessarily NUL-terminated). The box is the
// file's as read; saving keeps it while it still holds the frame's vertices
// and lies on the file's packing grid, and otherwise makes it tight.
constexpr int32_t frame_name_length = 16;
struct FrameInfo {
    fixed16 bbox_min[3];
    fixed16 bbox_max[3];
    char name[frame_name_length];
    uint8_t bbox_normals[2];      // the fourth byte of the stored bbox_min and bbox_max
                                  // (a normal index nothing reads), written back as read
    uint8_t unused[2];            // 0: no padding, so records compare byte for byte
};
static_assert(sizeof(FrameInfo) == 44, "FrameInfo has no padding");

// A run of frames played as one animation. name holds up to 16 characters,
// NUL-terminated only when shorter (read it with strnlen(name, 16)).
// intervals (16.16 seconds, frame_count of them) exists only for an
// animation that came from a frame group of the file; otherwise null.
struct Animation {
    int32_t first_frame;
    int32_t frame_count;
    char name[frame_name_length];
    fixed16* intervals; // owned, or null
};

// ---------------------------------------------------------------------------
// Frame groups and skin groups, kept as the file has them.
//
// In memory every frame is a frame of its own (frames, frame_infos, indexed
// by frame number; header.num_frames counts them all) and every picture is a
// picture of its own (skins, indexed by picture number; header.num_skins
// counts them all), so painting, dragging, resampling and drawing never
// need to know about groups. Beside them the model keeps the file's entries:
//
//   frame_groups   the frame groups, in frame order, none overlapping: group
//                  g holds frames first_frame .. first_frame + frame_count - 1.
//                  Every frame outside them is a single frame of the file.
//   skin_entries   the skins as the game counts them, in order, together
//                  covering every picture exactly once: entry e holds
//                  pictures first_picture .. first_picture + picture_count - 1,
//                  as a skin group (is_group, type word 1 in the file) or as
//                  a single skin (one picture, no intervals). A model made
//                  without the loader may leave it empty: every picture is
//                  then a single skin.
//
// A "skin index" wherever the user names one (the tree, tarn-tool) counts
// skin_entries; current_skin stays a picture number. The writer writes each
// group back whole; the file's num_frames and num_skins count entries.
//
// Intervals are cumulative end times in seconds: the n-th value is when the
// n-th frame or picture of the group ends (0.1, 0.2, 0.3, ...). Each keeps the
// 32-bit float exactly as read, which the writer writes back, beside its
// 16.16 value, which playback times by. Whoever changes an interval sets
// both (group_interval_from_fixed). After changing frame_groups, rebuild the
// animation list with build_animations (model/mdl_loader.h).
struct GroupInterval {
    uint32_t bits;                // IEEE single bits as in the file
    fixed16 seconds;              // the same as 16.16
};

struct FrameGroup {
    int32_t first_frame;
    int32_t frame_count;          // at least 1
    GroupInterval* intervals;     // owned: frame_count
    // The group's bounding box (16.16) as read, so that saving can write
    // back the file's own box while it still holds the group's frames;
    // otherwise (a group made in memory leaves it 0) the box around the
    // frames' boxes is written and kept here.
    fixed16 bbox_min[3];
    fixed16 bbox_max[3];
    uint8_t bbox_normals[2];      // the fourth byte of each, written back as read
};

struct SkinEntry {
    int32_t first_picture;        // index into skins
    int32_t picture_count;        // 1 for a single skin
    uint8_t is_group;             // a skin group of the file (or made one)
    GroupInterval* intervals;     // owned: picture_count for a group, else null
};

GroupInterval group_interval_from_bits(uint32_t single_bits);
GroupInterval group_interval_from_fixed(fixed16 seconds);
// The end time of the frames-th picture when each lasts duration.
GroupInterval group_interval_after(fixed16 duration, int32_t frames);

// Object k of the model is objects[k - 1]; parent 0 is the top level.
struct ModelObject {
    char* name;                   // owned: "Object" followed by k in decimal
    int32_t parent;
};

// An undirected edge between two vertices.
struct Edge {
    int32_t first_vertex;
    int32_t second_vertex;
};

// The triangles around one vertex, increasing; a triangle that uses the
// vertex at two corners is listed twice. One heap block: count, then the
// indices.
struct VertexTriangles {
    int32_t count;
    int32_t triangles[];
};

// The vertices given to an object when it was made, increasing. One heap
// block: count, then the indices.
struct ObjectVertices {
    int32_t count;
    int32_t vertices[];
};

// One entry of a drawing order: which triangle, and the key it is sorted by.
struct TriangleOrderEntry {
    int32_t triangle;
    int32_t depth_key;
};

// vertex_flags bits.
constexpr uint8_t vertex_flag_highlighted = 1; // under the mouse or inside a selection rectangle
constexpr uint8_t vertex_flag_selected = 2;

// The header flag with which the game turns the model as it plays.
constexpr int32_t model_flag_rotate_bit = 8;

// Playback and view defaults after a load.
constexpr int32_t model_frame_duration = 100;  // clock units per animation frame
constexpr int32_t model_initial_pitch = -1024; // angles: 4096 per turn
constexpr int32_t model_initial_yaw = 2048;
constexpr uint8_t model_initial_top_colour = 1;
constexpr uint8_t model_initial_bottom_colour = 6;

// ---------------------------------------------------------------------------
// The model record. Arrays sized by a header count use the header's current
// value (num_skins, num_verts, num_tris, num_frames).
struct Model {
    MdlHeader header;

    char* file_name;                      // the name given to the loader; Save writes to it
    char* display_name;                   // the name shown for the model

    SkinVertex* skin_vertices;            // num_verts, as read
    ModelVertex** frames;           // num_frames pointers, each to num_verts vertices
    FrameInfo* frame_infos;               // num_frames
    // While the edit history records an arrangement edit, the vertices of a
    // frame deleted are handed here (model_release_frame) instead of being
    // freed, for the step to keep for its undo; owned.
    uint8_t keep_released_frames;
    int32_t released_frame_count;
    ModelVertex** released_frames;

    int32_t animation_count;
    int32_t current_animation;
    Animation* animations;                // frame groups of the file first, then by name

    Triangle* triangles;                  // num_tris, as read
    VertexTriangles** vertex_triangles; // num_verts pointers

    Edge* edges;                          // the distinct undirected edges
    int32_t edge_count;

    Image** skins;                  // num_skins pictures; the stored skins, never translated
    Image* shown_skin;                    // translated_skin once made, else skins[current_skin]
    int32_t current_skin;                 // picture number, index into skins

    int32_t frame_group_count;
    FrameGroup* frame_groups;             // frame_group_count, in frame order
    int32_t skin_entry_count;
    SkinEntry* skin_entries;              // skin_entry_count, covering every picture in order
    int32_t skin_cycle_start;             // time the playing skin group's cycle began

    ModelVertex* shown_vertices;          // frames[current_frame], or blend_vertices while smoothing
    int32_t current_frame;

    ModelVertex* draw_vertices;           // screen vertices to draw from; NOT owned
    TriangleOrderEntry* model_triangle_order; // num_tris entries {i, 0}

    Image* translated_skin;               // owned or null
    uint8_t top_colour;                   // player colour 0..13 for palette row 1
    uint8_t bottom_colour;                // player colour 0..13 for palette row 6

    ModelVertex* blend_vertices;          // num_verts: interpolated and rotated vertices

    int32_t roll, pitch, yaw;             // view angles, 4096 per turn

    int32_t frame_start_time;
    uint8_t spinning;
    int32_t last_spin_time;
    int32_t last_rotate_time;             // the game's "rotate" flag turns a playing model: its last step
    int32_t rotate_remainder;             // the part of an angle unit still owed
    uint8_t playing;
    int32_t frame_duration;

    uint8_t needs_transform;              // geometry, skin, frame or view changed
    uint8_t skin_changed;                 // the shown skin changed
    uint8_t changed;                      // geometry or a skin was edited since loading (or saving);
                                          // view, selection and playback changes do not count

    int32_t object_count;
    ObjectVertices** object_vertices; // object_count pointers
    int32_t* vertex_object;       // num_verts: the object (1-based) each vertex is in
    ModelObject* objects;                 // object_count; object k is entry k - 1
    int32_t current_object;               // 0 = the whole model
    int32_t hovered_vertex;               // -1 = none

    uint8_t* vertex_flags;                // num_verts: vertex_flag_* bits
    uint8_t* vertex_in_scope;             // num_verts: 1 when under current_object
};


// Releases the model and everything it owns (not draw_vertices' array).
// Safe on a partly built model: null pointers and short tables are skipped.
// Null is ignored.
// The name of object k: "Object" followed by k in decimal, as a new heap text.
char* model_object_name(int32_t k);

void destroy_model(Model* model);

// The frame group frame f belongs to, or -1 for a single frame.
int32_t model_frame_group(const Model* model, int32_t frame);
// A frame's vertices that left the model: freed, or kept in released_frames
// while keep_released_frames is set.
void model_release_frame(Model* model, ModelVertex* vertices);
// The skin entry picture p belongs to, or -1 when p is not a picture.
int32_t model_skin_entry(const Model* model, int32_t picture);
// The picture number of picture k of skin entry e, or -1 when either is
// out of range.
int32_t model_skin_picture(const Model* model, int32_t entry, int32_t k);
