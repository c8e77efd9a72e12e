// The mesh a model is exported as (glTF, OBJ): every model vertex once with
// its own skin position, plus a copy of each on-seam vertex that a
// backward-facing triangle uses, carrying the back half's skin column, so
// that each exported vertex has one texture coordinate, as the renderer
// samples it.
#pragma once
#include <cstdint>

#include "model/model.h"

struct ExportMesh {
    int32_t vertex_count;     // the model's vertices, then the seam copies
    int32_t* source_vertex;   // vertex_count: the model vertex each comes from
    int32_t* skin_s;          // vertex_count: skin column and row in texels,
    int32_t* skin_t;          //   the seam rule applied
    int32_t triangle_count;
    int32_t* corners;         // 3 × triangle_count exported vertex indices,
                              // anticlockwise seen from the side the triangle faces
};

// Builds the mesh (mem_alloc blocks); the model's triangles must name
// existing vertices, as a loaded model's do.
void export_mesh_build(const Model* model, ExportMesh* mesh);
void export_mesh_free(ExportMesh* mesh);

// Texture coordinates of a skin texel's centre on a skin of width × height:
// ((s + 0.5) / w, (t + 0.5) / h), row 0 at the top.
inline double export_texcoord(int32_t texel, int32_t side) { return (double(texel) + 0.5) / double(side); }

// Exported positions and directions are in the axes other 3D tools expect:
// X = the model's y (its left), Y = its z (up), Z = its x (the way it faces),
// in Quake units.
struct ExportVector {
    double x, y, z;
};
inline ExportVector export_axes(fixed16 x, fixed16 y, fixed16 z) {
    return {double(y) / fixed_one, double(z) / fixed_one, double(x) / fixed_one};
}
