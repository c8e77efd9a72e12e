// The three lighting modes of a pane, one table in the order of the tool
// strip's buttons, read by the strip, the renderer's choice of filler,
// tarn-tool's --lighting and the benchmarks.
#pragma once
#include <cstdint>

#include "render/rasterizer.h"

struct LightingMode {
    uint8_t id;                      // a pane's lighting_mode (render/pane.h)
    const char* name;                // one word for tools and benchmark labels
    const char* tooltip;             // the tool strip's button
    const char* picture;             // its built-in picture, by name (gui/pictures.h)
    TriangleFiller fill;             // one opaque triangle
    TriangleFiller fill_translucent; // one translucent triangle
};

constexpr int32_t lighting_mode_count = 3;
extern const LightingMode lighting_modes[lighting_mode_count];

// The entry of a pane's lighting_mode; any other value draws like
// lighting_none, and so gives its entry.
const LightingMode& lighting_mode_of(uint8_t id);
