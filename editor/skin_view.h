// The skin editor's picture: the model's current skin, one texel per pixel,
// with the skin mapping of the mesh and the vertices' skin positions drawn
// over it on request. It takes no mouse input; it shows.
#pragma once
#include <cstdint>

#include "gui/gui_object.h"

struct Model;

struct SkinView {
    GuiObject base;
    Model* model;          // not owned
    const Image* picture;  // the model's shown_skin as of the last refresh
    uint8_t show_mesh;     // the skin mapping of every triangle
    uint8_t show_vertices; // a marker at every vertex's skin position

    static const GuiKind gui_kind;
};

// Marker colours by vertex flags (plain, highlighted, selected, both), and
// the mesh lines' colour: palette indices used directly.
constexpr uint8_t skin_marker_plain = 251;
constexpr uint8_t skin_marker_highlighted = 253;
constexpr uint8_t skin_marker_selected = 244;
constexpr uint8_t skin_marker_both = 246;
constexpr uint8_t skin_mesh_colour = 15;

// Made hidden; the caller links it.
SkinView* skin_view_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Model* model);
// The marker colour for a vertex's flags.
uint8_t skin_marker_colour(uint8_t vertex_flags);
