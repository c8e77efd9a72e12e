// Where a model is saved: the file it was read from when that is a plain
// file, and otherwise (a model read from inside a PAK archive) a plain file
// at the same place under the game directory, so archives are never written.
#pragma once
#include <cstddef>

struct Model;

// The path to save the model under, in `out`. `relocated` tells whether it
// differs from the file the model was read from (it came from an archive).
// False when no path fits, or when the model's name in its archive is no
// plain relative path (pak_entry_name_is_plain): then `refused` (may be
// null) gets the reason and nothing is joined.
bool model_save_path(const Model* model, char* out, size_t capacity, bool* relocated,
                     const char** refused = nullptr);

// Saves the model where model_save_path says, making missing folders first.
// On failure `failure` gets a text for a notice ("Cannot save NAME: reason").
// `saved_as` (may be null) gets the path written. `name_refused` (may be
// null) tells a failure because the name in the archive would land outside
// the game folder: the model can only be saved under another name.
bool model_save(Model* model, char* failure, size_t failure_capacity, char* saved_as, size_t saved_capacity,
                bool* name_refused = nullptr);

// Saves the model as the file `path` (Save as): written safely, no folder
// made. On success the model belongs to that file from now on: its
// file_name and display name follow. On failure `failure` gets a text for
// a notice and the model keeps its name.
bool model_save_as(Model* model, const char* path, char* failure, size_t failure_capacity);
