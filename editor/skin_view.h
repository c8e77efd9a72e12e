// The skin editor's picture: the model's current skin, drawn 1, 2, 4 or 8
// pixels a texel, with the skin mapping of the mesh and the vertices' skin
// positions drawn over it on request. It paints as the 3D panes do, in the
// palette bar's colour: a left drag draws a stroke, a right click floods
// the region under the pointer, Alt held picks the colour under the pointer
// instead. The wheel zooms about the pointer (so do the keys 1, 2, 4, 8 and
// 0, which fits the skin into the view); a skin larger than the view
// scrolls by its scrollbars. The status label, when given, tells the texel
// under the pointer: s, t and its colour index.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct EditHistory;
struct Label;
struct Model;

struct SkinView {
    GuiObject base;
    Model* model;          // not owned
    const Image* picture;  // the model's shown_skin as of the last refresh
    uint8_t show_mesh;     // the skin mapping of every triangle
    uint8_t show_vertices; // a marker at every vertex's skin position
    int32_t zoom;          // pixels a texel: 1, 2, 4 or 8
    EditHistory* history;  // not owned: the window's; strokes and fills go into it
    Label* status;         // not owned, may be null: where the texel under the pointer is told
    uint8_t painting;      // a stroke is being drawn
    int32_t last_s, last_t; // the stroke's last texel

    static const GuiKind gui_kind;
};

// Marker colours by vertex flags (plain, highlighted, selected, both), and
// the mesh lines' colour: palette indices used directly.
constexpr uint8_t skin_marker_plain = 251;
constexpr uint8_t skin_marker_highlighted = 253;
constexpr uint8_t skin_marker_selected = 244;
constexpr uint8_t skin_marker_both = 246;
constexpr uint8_t skin_mesh_colour = 15;

constexpr int32_t skin_view_largest_zoom = 8;

// Made hidden; the caller links it.
SkinView* skin_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model);
// The marker colour for a vertex's flags.
uint8_t skin_marker_colour(uint8_t vertex_flags);
// Zooms to 1, 2, 4 or 8 pixels a texel (0: the largest of them that shows
// the whole skin, at least 1), keeping the texel under the pointer where it
// is when the pointer is over the view, else the one in the middle.
void skin_view_set_zoom(SkinView* view, int32_t zoom);
// The texel under a screen point; false outside the skin.
bool skin_view_texel_at(const SkinView* view, int32_t x, int32_t y, int32_t* s, int32_t* t);
