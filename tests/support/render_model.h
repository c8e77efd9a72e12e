// Hand-made models for the renderer's tests: exactly the vertices,
// triangles, skins and objects a test needs, in the layout the loader makes,
// released with destroy_model.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/image.h"
#include "model/model.h"

// The defaults give one triangle over vertices 0, 1 and 2 with a single 16 by 16 skin, so a test
// sets only what must differ. Vertex indices are copied without a check against vertex_count.
struct RenderModelShape {
    int32_t vertex_count = 3;
    std::vector<std::array<int32_t, 4>> triangles = {{1, 0, 1, 2}}; // faces_front, v0, v1, v2
    int32_t frame_count = 1;
    int32_t skin_width = 16;
    int32_t skin_height = 16;
    int32_t skin_count = 1;
    float bounding_radius = 10.0f;
};

// Texel (s, t) of skin k holds (s + 16 t + 64 k) & 0xFF, so a pixel tells
// which texel was read.
inline uint8_t render_model_texel(int32_t s, int32_t t, int32_t k = 0) { return uint8_t((s + 16 * t + 64 * k) & 0xFF); }

// Sizes every array from the shape, but leaves vertex positions and skin coordinates for the test
// to write into the frames and skin_vertices. The caller owns the result.
inline Model* make_render_model(const RenderModelShape& shape = {}) {
    Model* m = static_cast<Model*>(mem_alloc_zeroed(sizeof(Model)));
    const int32_t nv = shape.vertex_count, nt = int32_t(shape.triangles.size());
    std::memcpy(m->header.ident, "IDPO", 4);
    m->header.version = 6;
    float radius = shape.bounding_radius;
    // Copied as raw bytes, so the header gets the float's bit pattern with no numeric conversion.
    std::memcpy(&m->header.bounding_radius, &radius, 4);
    m->header.num_skins = shape.skin_count;
    m->header.skin_width = shape.skin_width;
    m->header.skin_height = shape.skin_height;
    m->header.num_verts = nv;
    m->header.num_tris = nt;
    m->header.num_frames = shape.frame_count;

    m->skin_vertices = mem_new_array<SkinVertex>(uint32_t(nv));
    m->frames = mem_new_array<ModelVertex*>(uint32_t(shape.frame_count));
    for (int32_t f = 0; f < shape.frame_count; ++f) m->frames[f] = mem_new_array<ModelVertex>(uint32_t(nv));
    m->frame_infos = mem_new_array<FrameInfo>(uint32_t(shape.frame_count));

    m->animation_count = 1;
    m->animations = mem_new_array<Animation>(1);
    m->animations[0].first_frame = 0;
    m->animations[0].frame_count = shape.frame_count;
    std::memcpy(m->animations[0].name, "frame", 6);

    m->triangles = mem_new_array<Triangle>(uint32_t(nt));
    for (int32_t i = 0; i < nt; ++i) {
        m->triangles[i].faces_front = shape.triangles[size_t(i)][0];
        // Column 0 of a shape row is faces_front, hence c + 1: the row {1, 0, 1, 2} gives vertices
        // 0, 1, 2.
        for (int c = 0; c < 3; ++c) m->triangles[i].vertices[c] = shape.triangles[size_t(i)][size_t(c + 1)];
    }

    m->skins = mem_new_array<Image*>(uint32_t(shape.skin_count));
    // Texel (3, 2) is 35 in skin 0 and 99 in skin 1, so a read from the wrong skin shows. A 16 by
    // 16 skin holds each byte value exactly once; a larger one repeats them.
    for (int32_t k = 0; k < shape.skin_count; ++k) {
        Image* skin = image_alloc(shape.skin_width, shape.skin_height);
        for (int32_t t = 0; t < shape.skin_height; ++t)
            for (int32_t s = 0; s < shape.skin_width; ++s)
                skin->pixels[t * shape.skin_width + s] = render_model_texel(s, t, k);
        m->skins[k] = skin;
    }
    m->shown_skin = shape.skin_count > 0 ? m->skins[0] : nullptr;
    // Shares frame 0's array rather than copying it, so later writes to that frame show here too.
    m->shown_vertices = m->frames[0];
    m->model_triangle_order = mem_new_array<TriangleOrderEntry>(uint32_t(nt));
    for (int32_t i = 0; i < nt; ++i) m->model_triangle_order[i] = {i, 0};
    m->top_colour = model_initial_top_colour;
    m->bottom_colour = model_initial_bottom_colour;
    m->blend_vertices = mem_new_array<ModelVertex>(uint32_t(nv));
    m->pitch = model_initial_pitch;
    m->yaw = model_initial_yaw;
    m->frame_duration = model_frame_duration;
    m->needs_transform = 1;
    m->skin_changed = 1;

    // One object holding every vertex.
    m->object_count = 1;
    m->objects = mem_new_array<ModelObject>(1);
    m->objects[0].name = mem_strdup("Object1");
    m->objects[0].parent = 0;
    m->object_vertices = mem_new_array<ObjectVertices*>(1);
    // One block holds the count and then the indices: 3 vertices take 4 * (1 + 3) = 16 bytes.
    ObjectVertices* all = static_cast<ObjectVertices*>(mem_alloc(uint32_t(sizeof(int32_t) * (1 + nv))));
    all->count = nv;
    for (int32_t v = 0; v < nv; ++v) all->vertices[v] = v;
    m->object_vertices[0] = all;
    m->vertex_object = mem_new_array<int32_t>(uint32_t(nv));
    // Object numbers start at 1, so the object at index 0 is 1 here. Vertex markers are drawn only
    // where this equals current_object and vertex_in_scope is set, neither of which is arranged
    // here.
    for (int32_t v = 0; v < nv; ++v) m->vertex_object[v] = 1;
    m->hovered_vertex = -1;
    m->vertex_flags = mem_new_array<uint8_t>(uint32_t(nv));
    m->vertex_in_scope = mem_new_array<uint8_t>(uint32_t(nv));
    return m;
}

// A screen vertex: position, depth (16.16), lighting-map (u, v), skin (s, t).
inline ModelVertex screen_vertex(int32_t x, int32_t y, int32_t s = 0, int32_t t = 0, int32_t depth = 65536 * 100,
                                 int32_t u = 128, int32_t v = 128, int32_t on_seam = 0) {
    // u and v go where the fillers read nx and ny. The default depth is positive, as the fillers
    // require, and gives a marker size of 33554432 / 6553600 = 5.
    return ModelVertex{x, y, depth, u, v, 0, s, t, on_seam};
}
