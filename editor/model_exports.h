// The model window's ways out to other programs and back: "Export glTF..."
// (the 3D toolbar), "Export skin..." and "Import skin..." (the skin
// editor's toolbar). Each asks for a file name in the name dialog; a
// failure shows a notice.
#pragma once

struct ModelWindow;

// The whole model as glTF 2.0 (.glb, or .gltf by the name given), with the
// current skin.
void model_window_export_gltf(ModelWindow* window);
// The current skin as a picture (PNG, BMP or PCX by the name given).
void model_window_export_skin(ModelWindow* window);
// A picture (any kind TARN reads) replaces the current skin; one of
// another size is scaled to the skin's size (nearest texel), with a notice
// that says so. Undoable.
void model_window_import_skin(ModelWindow* window);
