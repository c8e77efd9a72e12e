// The "Model properties" window of a model window: the header fields a
// modder sets (the flags as named check boxes, the sync type, the eye
// position), the durations of the chosen frame group's frames, and facts
// that are only shown (counts, skin size, bounding radius, file size and
// what the engines' limits say of the model). Every change is one undoable
// edit of the model window's history; the window follows the model when
// an edit is undone or made elsewhere.
#pragma once
#include <cstdint>

struct ModelWindow;
struct Window;

// Opens the window for the model window, or brings its open one to the
// front. Linked to the desktop and drawn.
Window* model_properties_open(ModelWindow* owner);
// The owner is going away: its properties window closes.
void model_properties_forget(ModelWindow* owner);
// The owner's open properties window, or null.
Window* model_properties_of(const ModelWindow* owner);
// The model window whose properties the window shows, or null (another
// kind of window, or its owner went).
ModelWindow* model_properties_owner(const Window* window);
