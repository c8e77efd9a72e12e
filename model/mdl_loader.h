// Reading Quake alias models (MDL version 6, "IDPO") into a Model, from a
// plain file or an entry of a PAK archive.
#pragma once
#include <cstdint>

#include "files/file_access.h"
#include "model/model.h"

// The four texts a failed load reports.
extern const char mdl_error_open[];        // "Unable to open file"
extern const char mdl_error_not_mdl[];     // "Not a valid MDL file"
extern const char mdl_error_version[];     // "Not a version 6 MDL file"
extern const char mdl_error_data[];        // "Unacceptable data encountered in MDL file"

// Opens the name unchanged, then with ".mdl" appended when it holds no '.',
// then under "progs\". False when none of them opens.
bool open_mdl_file(const char* name, FileHandle* handle);

// Builds a Model from the named file. On failure returns null, sets
// *failure to one of the four texts and leaves nothing allocated.
Model* load_mdl(const char* name, const char** failure);

// The same from bytes already in memory; `name` becomes the file name.
Model* load_mdl_from_memory(const char* name, const uint8_t* data, uint32_t size,
                            const char** failure);

// The derived structures, run by the loader after the frames are read.
// build_vertex_triangles fails when a triangle refers to a vertex that does
// not exist; the others cannot fail.
bool build_vertex_triangles(Model* model);
void build_animations(Model* model);
void build_objects(Model* model);
void build_edges(Model* model);
