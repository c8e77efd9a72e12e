#include "model/obj_writer.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/byte_buffer.h"
#include "files/file_access.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"
#include "model/export_mesh.h"

namespace {

// The file-name part of a path, as the .obj and .mtl refer to each other.
const char* file_part(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void obj_text(const Model* model, int32_t frame, const char* mtl_name, ByteBuffer* obj) {
    const MdlHeader& h = model->header;
    ExportMesh mesh;
    export_mesh_build(model, &mesh);
    const char* name = model->display_name ? model->display_name : "model";
    byte_buffer_print(obj, "# %s, frame %d, from TARN " TARN_VERSION "\n", name, int(frame));
    byte_buffer_print(obj, "mtllib %s\no %s\n", mtl_name, name);
    const ModelVertex* vertices = model->frames[frame];
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const ModelVertex& v = vertices[mesh.source_vertex[i]];
        const ExportVector p = export_axes(v.x, v.y, v.z);
        byte_buffer_print(obj, "v %.10g %.10g %.10g\n", p.x, p.y, p.z);
    }
    // OBJ counts texture rows from the bottom.
    for (int32_t i = 0; i < mesh.vertex_count; ++i)
        byte_buffer_print(obj, "vt %.10g %.10g\n", export_texcoord(mesh.skin_s[i], h.skin_width),
                          1.0 - export_texcoord(mesh.skin_t[i], h.skin_height));
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const ModelVertex& v = vertices[mesh.source_vertex[i]];
        const ExportVector n = export_axes(v.nx, v.ny, v.nz);
        byte_buffer_print(obj, "vn %.6f %.6f %.6f\n", n.x, n.y, n.z);
    }
    byte_buffer_text(obj, "usemtl skin\ns off\n");
    for (int32_t t = 0; t < mesh.triangle_count; ++t) {
        byte_buffer_text(obj, "f");
        for (int k = 0; k < 3; ++k) {
            const int32_t c = mesh.corners[t * 3 + k] + 1;
            byte_buffer_print(obj, " %d/%d/%d", int(c), int(c), int(c));
        }
        byte_buffer_text(obj, "\n");
    }
    export_mesh_free(&mesh);
}

} // namespace

bool obj_name_fits(const char* path) {
    const size_t n = std::strlen(path);
    return n > 4 && !strcasecmp(path + n - 4, ".obj") && path[n - 5] != '/';
}

bool obj_write(const char* path, const Model* model, int32_t frame, int32_t skin, char* failure, uint32_t capacity) {
    failure[0] = 0;
    const size_t length = std::strlen(path);
    if (!obj_name_fits(path) || length > size_t(vf_path_max)) {
        std::snprintf(failure, capacity, "Cannot write %s: the name must end in .obj", path);
        return false;
    }
    if (frame < 0 || frame >= model->header.num_frames || skin < 0 || skin >= model->header.num_skins ||
        !model->skins[skin]) {
        std::snprintf(failure, capacity, "Cannot write %s: the frame or the skin is not in the model", path);
        return false;
    }
    char mtl_path[vf_path_max + 1], png_path[vf_path_max + 1];
    std::snprintf(mtl_path, sizeof mtl_path, "%.*s.mtl", int(length - 4), path);
    std::snprintf(png_path, sizeof png_path, "%.*s.png", int(length - 4), path);

    ByteBuffer obj{}, mtl{}, png{};
    obj_text(model, frame, file_part(mtl_path), &obj);
    byte_buffer_print(&mtl, "# from TARN " TARN_VERSION "\nnewmtl skin\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nillum 1\nmap_Kd %s\n",
                      file_part(png_path));
    if (!png_encode_image(model->skins[skin], false, &png)) {
        std::snprintf(failure, capacity, "Cannot write %s: %s", png_path, png_failure());
        byte_buffer_free(&obj);
        byte_buffer_free(&mtl);
        byte_buffer_free(&png);
        return false;
    }

    // All three are begun (their temporary files made) before any is put in
    // place, and they go in one after the other, the picture and the
    // material before the mesh that names them: a failure leaves no partial
    // file, and a mesh only beside what it names.
    const char* const paths[3] = {png_path, mtl_path, path};
    const ByteBuffer* const contents[3] = {&png, &mtl, &obj};
    PictureFile files[3];
    bool ok = true;
    int begun = 0;
    for (; begun < 3 && ok; ++begun)
        ok = picture_file_begin(&files[begun], paths[begun]) &&
             picture_file_write(&files[begun], contents[begun]->data, contents[begun]->size);
    for (int i = 0; i < begun; ++i) {
        if (ok) ok = picture_file_finish(&files[i]);
        if (!ok && !failure[0] && files[i].failure[0]) std::snprintf(failure, capacity, "%s", files[i].failure);
        picture_file_abandon(&files[i]);
    }
    byte_buffer_free(&obj);
    byte_buffer_free(&mtl);
    byte_buffer_free(&png);
    return ok;
}
