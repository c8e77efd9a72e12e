// What the 3D panes and the skin editor share when they paint a skin: the
// picture a stroke or a fill goes into, a line drawn into it, and the marks
// that make every view of the model show the change at once.
#pragma once
#include <cstdint>

#include "graphics/image.h"

struct Model;

// The skin strokes and fills change: the current skin itself, also while
// the model shows it in the player colours (that copy is only what is
// drawn, and whatever was painted into it would be neither saved nor
// undone). `index` gets the skin's number, or -1 when some other picture is
// shown (a dragged picture hovering over the window).
Image* skin_to_edit(Model* model, int32_t* index);
// A line into the skin, with the skin as the drawing target for the while;
// the target and the clip are as before afterwards.
void draw_on_skin(Image* skin, int32_t xa, int32_t ya, int32_t xb, int32_t yb, uint8_t colour);
// After a change to the current skin: the translated copy is made again
// when it is shown, every pane and the skin editor redraw, and the model is
// marked changed.
void mark_skin_edited(Model* model);
