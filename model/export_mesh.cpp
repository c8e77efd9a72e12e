#include "model/export_mesh.h"

#include <cstring>

#include "core/memory.h"

void export_mesh_build(const Model* model, ExportMesh* mesh) {
    const int32_t verts = model->header.num_verts, tris = model->header.num_tris;
    const int32_t width = model->header.skin_width;
    *mesh = ExportMesh{};

    // A seam copy for every on-seam vertex that a backward-facing triangle
    // uses, numbered after the model's vertices in vertex order.
    auto* copy_of = static_cast<int32_t*>(mem_alloc(uint32_t(verts) * 4));
    std::memset(copy_of, 0xFF, size_t(verts) * 4);
    auto shifted = [&](const Triangle& tri, int32_t v) {
        const SkinVertex& sv = model->skin_vertices[v];
        return corner_skin_s(tri, sv.s, sv.on_seam, width) != sv.s;
    };
    for (int32_t t = 0; t < tris; ++t)
        for (int32_t v : model->triangles[t].vertices)
            if (shifted(model->triangles[t], v)) copy_of[v] = 0;
    int32_t count = verts;
    for (int32_t v = 0; v < verts; ++v)
        if (copy_of[v] == 0) copy_of[v] = count++;

    mesh->vertex_count = count;
    mesh->source_vertex = static_cast<int32_t*>(mem_alloc(uint32_t(count) * 4));
    mesh->skin_s = static_cast<int32_t*>(mem_alloc(uint32_t(count) * 4));
    mesh->skin_t = static_cast<int32_t*>(mem_alloc(uint32_t(count) * 4));
    for (int32_t v = 0; v < verts; ++v) {
        const SkinVertex& sv = model->skin_vertices[v];
        mesh->source_vertex[v] = v;
        mesh->skin_s[v] = sv.s;
        mesh->skin_t[v] = sv.t;
        if (copy_of[v] < 0) continue;
        const int32_t c = copy_of[v];
        mesh->source_vertex[c] = v;
        mesh->skin_s[c] = sv.s;  // shifted below, by the triangles that use it
        mesh->skin_t[c] = sv.t;
    }

    // Quake's triangles run clockwise seen from the side they face; the
    // exported ones run the other way round, as glTF and OBJ have them.
    mesh->triangle_count = tris;
    mesh->corners = static_cast<int32_t*>(mem_alloc(uint32_t(tris) * 12));
    for (int32_t t = 0; t < tris; ++t) {
        const Triangle& tri = model->triangles[t];
        const int32_t order[3] = {tri.vertices[0], tri.vertices[2], tri.vertices[1]};
        for (int k = 0; k < 3; ++k) {
            const int32_t v = order[k];
            if (!shifted(tri, v)) {
                mesh->corners[t * 3 + k] = v;
                continue;
            }
            const SkinVertex& sv = model->skin_vertices[v];
            mesh->corners[t * 3 + k] = copy_of[v];
            mesh->skin_s[copy_of[v]] = int32_t(corner_skin_s(tri, sv.s, sv.on_seam, width));
        }
    }
    mem_free(copy_of);
}

void export_mesh_free(ExportMesh* mesh) {
    mem_free(mesh->source_vertex);
    mem_free(mesh->skin_s);
    mem_free(mesh->skin_t);
    mem_free(mesh->corners);
    *mesh = ExportMesh{};
}
