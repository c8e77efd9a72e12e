#include "render/lighting_modes.h"

#include "render/pane.h"

// Disco lighting draws every triangle opaque.
const LightingMode lighting_modes[lighting_mode_count] = {
    {lighting_none, "none", "No lighting", "no_lighting", fill_plain, fill_plain_translucent},
    {lighting_disco, "disco", "Disco lighting =)", "disco_lighting", fill_disco, fill_disco},
    {lighting_specular, "specular", "Specular lighting", "shiny_lighting", fill_specular, fill_specular_translucent},
};

const LightingMode& lighting_mode_of(uint8_t id) {
    for (const LightingMode& mode : lighting_modes)
        if (mode.id == id) return mode;
    return lighting_modes[0];
}
