// tarn-tool thumbnail: the preview a file manager shows for a model (the
// freedesktop thumbnailer packaging/tarn.thumbnailer runs it). The model's
// first frame, lit as a new pane lights it, seen from the front
// three-quarter view, fills a picture SIZE pixels on its longer side on a
// transparent background.
//
// File managers run thumbnailers in sandboxes, many at a time, on files
// from anywhere: so it reads no settings file and opens no Quake archive,
// uses the built-in palette, takes the colour and lighting tables from the
// user's cache folder when they are there (building them in memory
// otherwise), and writes nothing but OUT.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "files/user_places.h"
#include "graphics/colour_tables.h"
#include "graphics/picture_file.h"
#include "graphics/png_writer.h"
#include "model/mdl_loader.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* thumbnail_usage = "IN OUT.png SIZE";
constexpr int32_t largest_thumbnail = 4096;
// The picture is drawn at twice its size and each pixel made from four,
// so that edges are smooth and the alpha channel has partial coverage.
constexpr int32_t supersampling = 2;
// From the front, turned an eighth of a turn to the model's left and
// looked at from a little above.
constexpr int32_t thumbnail_yaw = 2048 - 512;
constexpr int32_t thumbnail_pitch = -1024 + 200;

// The colormap and the lighting map: the user's caches when they are
// there and whole, otherwise built in memory; nothing is written.
void tables_begin() {
    char path[vf_path_max + 1];
    if (user_cache_file_path(colormap_cache_name, path, sizeof path)) colormap = load_dated_cache(path, colormap_bytes);
    if (!colormap) {
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        build_colormap(colormap);
    }
    if (!user_cache_file_path(lighting_cache_name, path, sizeof path)) path[0] = 0;
    load_lighting_map_from(path, false);
}

void tables_end() {
    free_lighting_map();
    colour_tables_free();
}

struct Picture {
    int32_t width, height; // the thumbnail's
    uint8_t* rgba;         // width × height × 4
};

/*
================
draw_thumbnail

The frame is rotated as a pane rotates it (which also gives each vertex its
lighting-map place), seen by the main pane's eye at four times the model's
radius, and projected so that what the triangles cover fills the larger
picture; the picture is drawn twice, in the skin's colours and as plain
coverage, and every four pixels become one.
================
*/
void draw_thumbnail(Model* model, int32_t size, Picture* out) {
    const int32_t verts = model->header.num_verts, tris = model->header.num_tris;
    const ModelVertex* frame = model->frames[0];
    auto* rotated = static_cast<ModelVertex*>(mem_alloc(uint32_t(verts) * sizeof(ModelVertex)));
    build_view_matrix(0, thumbnail_pitch, thumbnail_yaw);
    rotate_vertices(frame, rotated, verts);

    // The eye's distance from the farthest vertex of the frame.
    double radius = 1;
    for (int32_t i = 0; i < verts; ++i) {
        const double x = double(frame[i].x) / fixed_one, y = double(frame[i].y) / fixed_one,
                     z = double(frame[i].z) / fixed_one;
        radius = std::fmax(radius, std::sqrt(x * x + y * y + z * z));
    }
    const double distance = 4 * radius;

    // Perspective positions and their bounds over the used vertices.
    auto* px = static_cast<double*>(mem_alloc(uint32_t(verts) * 16));
    double* py = px + verts;
    double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;
    for (int32_t i = 0; i < verts; ++i) {
        const FixedVector v = view_coordinates(view_kind_main, {rotated[i].x, rotated[i].y, rotated[i].z});
        const double depth = double(v.z) / fixed_one + distance;
        px[i] = double(v.x) / fixed_one / depth;
        py[i] = double(v.y) / fixed_one / depth;
        rotated[i].z = fixed16(depth * fixed_one); // what the ordering sorts by
    }
    for (int32_t t = 0; t < tris; ++t)
        for (int32_t v : model->triangles[t].vertices) {
            low_x = std::fmin(low_x, px[v]), high_x = std::fmax(high_x, px[v]);
            low_y = std::fmin(low_y, py[v]), high_y = std::fmax(high_y, py[v]);
        }
    const double extent_x = std::fmax(high_x - low_x, 1e-9), extent_y = std::fmax(high_y - low_y, 1e-9);
    const bool wide = extent_x >= extent_y;
    out->width = wide ? size : int32_t(std::fmax(1, std::lround(size * extent_x / extent_y)));
    out->height = wide ? int32_t(std::fmax(1, std::lround(size * extent_y / extent_x))) : size;

    // Screen vertices in the larger picture, with half a thumbnail pixel of
    // room on every side.
    const int32_t big_w = out->width * supersampling, big_h = out->height * supersampling;
    const double room = supersampling / 2.0;
    const double scale = std::fmin((big_w - 1 - 2 * room) / extent_x, (big_h - 1 - 2 * room) / extent_y);
    const double left = (big_w - 1 - extent_x * scale) / 2, top = (big_h - 1 - extent_y * scale) / 2;
    auto* screen = static_cast<ModelVertex*>(mem_alloc(uint32_t(verts) * sizeof(ModelVertex)));
    for (int32_t i = 0; i < verts; ++i) {
        screen[i] = rotated[i];
        screen[i].x = int32_t(std::lround(left + (px[i] - low_x) * scale));
        screen[i].y = int32_t(std::lround(top + (py[i] - low_y) * scale));
    }
    auto* order = static_cast<TriangleOrderEntry*>(mem_alloc(uint32_t(tris) * sizeof(TriangleOrderEntry)));
    for (int32_t t = 0; t < tris; ++t) order[t] = {t, 0};
    order_triangles(model, screen, order);

    // The colours, lit; then the coverage, a skin of colour 0 on colour 255.
    const uint32_t pixels = uint32_t(big_w) * uint32_t(big_h);
    auto* colour = static_cast<uint8_t*>(mem_alloc(pixels * 2));
    uint8_t* cover = colour + pixels;
    std::memset(colour, 0, pixels);
    std::memset(cover, transparent_index, pixels);
    const RasterTarget colour_target{colour, big_w, {0, 0, big_w - 1, big_h - 1}};
    draw_triangles_into(colour_target, model, screen, order, 1, 0, 0, 0, lighting_specular);
    Image* blank = image_alloc(model->shown_skin->width, model->shown_skin->height);
    std::memset(blank->pixels, 0, size_t(blank->width) * blank->height);
    Image* skin = model->shown_skin;
    model->shown_skin = blank;
    const RasterTarget cover_target{cover, big_w, {0, 0, big_w - 1, big_h - 1}};
    draw_triangles_into(cover_target, model, screen, order, 1, 0, 0, 0, lighting_none);
    model->shown_skin = skin;
    mem_free(blank);

    // Each thumbnail pixel: the mean colour of its covered samples, and how
    // many of them are covered as its alpha.
    out->rgba = static_cast<uint8_t*>(mem_alloc(uint32_t(out->width) * uint32_t(out->height) * 4));
    constexpr int32_t samples = supersampling * supersampling;
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) {
            uint32_t sum[3] = {0, 0, 0}, covered = 0;
            for (int32_t sy = 0; sy < supersampling; ++sy)
                for (int32_t sx = 0; sx < supersampling; ++sx) {
                    const uint32_t at = uint32_t(y * supersampling + sy) * uint32_t(big_w) + uint32_t(x * supersampling + sx);
                    if (cover[at] == transparent_index) continue;
                    ++covered;
                    for (int c = 0; c < 3; ++c) sum[c] += png_component(palette[colour[at] * 3 + c]);
                }
            uint8_t* p = out->rgba + (uint32_t(y) * uint32_t(out->width) + uint32_t(x)) * 4;
            for (int c = 0; c < 3; ++c) p[c] = covered ? uint8_t((sum[c] + covered / 2) / covered) : 0;
            p[3] = uint8_t((covered * 255 + samples / 2) / samples);
        }
    mem_free(colour);
    mem_free(order);
    mem_free(screen);
    mem_free(px);
    mem_free(rotated);
}

bool ends_with_png(const char* path) {
    const size_t n = std::strlen(path);
    return n > 4 && picture_format_of(path) == PictureFormatId::png;
}

int run_thumbnail(int argc, char** argv) {
    int32_t size = 0;
    if (argc != 4 || !tool_parse_int(argv[3], &size) || size < 1 || size > largest_thumbnail)
        return tool_usage("thumbnail", thumbnail_usage);
    const char* in = argv[1];
    const char* out = argv[2];
    if (!ends_with_png(out)) return tool_fail("thumbnail", out, "the name must end in .png");

    // The file layer without settings or archives: IN is a plain file.
    detect_lfn();
    vhandle_table_create();
    int status = 1;
    const char* failure = nullptr;
    Model* model = load_mdl(in, &failure);
    if (!model) {
        tool_fail("thumbnail", in, "%s", failure);
    } else if (!model->shown_skin || model->header.num_tris <= 0) {
        tool_fail("thumbnail", in, "the model has nothing to draw");
    } else {
        tables_begin();
        Picture picture{};
        draw_thumbnail(model, size, &picture);
        ByteBuffer png{};
        if (!png_encode_rgba(picture.rgba, picture.width, picture.height, &png)) {
            tool_fail("thumbnail", out, "cannot encode the picture as PNG (%s)", png_failure());
        } else {
            PictureFile file;
            if (picture_file_save(&file, out, png.data, png.size)) status = 0;
            else tool_fail("thumbnail", nullptr, "%s", file.failure);
        }
        byte_buffer_free(&png);
        mem_free(picture.rgba);
        tables_end();
    }
    destroy_model(model);
    files_shutdown();
    return status;
}

const ToolCommand thumbnail_command{"thumbnail", thumbnail_usage, run_thumbnail};
ToolCommandRegistration thumbnail_registration{thumbnail_command};

} // namespace
