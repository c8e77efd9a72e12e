// The edits the editor makes to a model: choosing a skin and showing it in
// Quake's player colours, adding skins, doubling or halving every skin,
// choosing the object being edited, flagging and grouping vertices, and
// dragging vertices in a 3D pane. Each sets the model's needs_transform
// (and skin_changed when the shown skin changes) so that every view of the
// model refreshes.
//
// Every skin keeps the header's skin_width × skin_height, which the writer
// relies on and the renderer addresses texels by.
#pragma once
#include <cstdint>

#include "graphics/image.h"
#include "model/model.h"


// Palette rows are 16 indices; a skin's armour colours are row 1, its
// trousers colours row 6. Player colours run from 0 to 13.
constexpr uint8_t player_colour_count = 14;
constexpr uint8_t palette_row_size = 16;
constexpr uint8_t armour_row = 1;
constexpr uint8_t trousers_row = 6;

// Resampling never makes a skin side longer than this.
constexpr int32_t largest_skin_side = 4096;

// Skin k becomes current and is shown translated. An index outside the
// skin table does nothing.
void select_skin(Model* model, int32_t skin);
// Within a skin group, the picture `step` places after the current one
// (wrapping round the group) becomes current; a single skin stays as it is.
void step_skin_picture(Model* model, int32_t step);
// shown_skin = the current skin with rows 1 and 6 moved to the player
// colours (top_colour, bottom_colour); rows 8 and up run bright to dark, so
// they are reversed.
void translate_skin(Model* model);
void change_top_colour(Model* model);
void change_bottom_colour(Model* model);

// The picture becomes the last skin and is shown; ownership passes to the
// model. A picture of another size than the model's skins is first scaled
// (nearest texel) to skin_width × skin_height. The caller then selects it.
void add_skin(Model* model, Image* image);

// A new picture of width × height taking each texel from the nearest one of
// `in` (no mixing, so the palette colours stay): what add_skin does to a
// picture of another size.
Image* scale_skin_nearest(const Image* in, int32_t width, int32_t height);

// The inverse of add_skin: the last skin leaves the model and is returned
// (the caller owns it); null when there is none. The current skin stays,
// or becomes the new last one when it was the one removed; what is shown
// follows it, translated when the shown skin was the translated copy.
Image* remove_last_skin(Model* model);

// Doubles every skin, each new texel between old ones the blendmap mix of
// its neighbours; the bottom row, having no row below, mixes with itself.
// False, with nothing changed, when a side would exceed largest_skin_side.
bool resample_skins(Model* model);
// Halves every skin, keeping every second texel of every second row; an odd
// side loses its last column or row. False, with nothing changed, for a
// side below 2.
bool reduce_skins(Model* model);

// Object k (0 the whole model) becomes current: the vertices in its subtree
// come into scope, every vertex flag is dropped.
void select_object(Model* model, int32_t object);
// Sets and clears flag bits on a vertex in scope; a vertex of a sub-object
// changes its whole sub-object at once.
void set_vertex_flags(Model* model, int32_t vertex, uint8_t set_bits, uint8_t clear_bits);
// "Group": the flagged vertices of the current object, and the flagged
// sub-objects directly under it, go into a new object under the current
// one. Returns the new object's number, or 0 when nothing is flagged.
int32_t group_vertices(Model* model);

