// Headless screens holding a model's QuadView, for the 3D pane tests: the
// session, the lighting map, the model and the view on the desktop, the
// settings the panes read put to their defaults, and the renderer's own
// picture of a new pane (as tarn-tool render draws it) to compare with.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "editor/pane.h"
#include "editor/quad_view.h"
#include "files/settings.h"
#include "graphics/draw.h"
#include "gui/gui_object.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "render/animation.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

// The settings the panes read, at their defaults for a test and put back
// afterwards.
struct PaneSettings {
    int32_t one = startinonepane, lighting = defaultlighting, pitch = reversepitch, panning = reversepanning,
            culling = notransculling;
    uint8_t smoothing = frame_smoothing;
    PaneSettings() {
        startinonepane = 0;
        defaultlighting = 2;
        reversepitch = 0;
        reversepanning = 0;
        notransculling = 0;
        frame_smoothing = 1;
    }
    ~PaneSettings() {
        startinonepane = one;
        defaultlighting = lighting;
        reversepitch = pitch;
        reversepanning = panning;
        notransculling = culling;
        frame_smoothing = smoothing;
    }
};

// A board facing the main pane's eye, 48 × 48 units in the model's y-z
// plane, made of three squares of two triangles each, on a 64 × 32 skin:
//   A, top left, on the skin's left half (s 0 to 32);
//   B, top right, on its right half (s 32 to 63), sharing A's middle edge;
//   C, bottom left, apart from the others, on the left half again.
// Skin colours: 20 on the left half, 40 on the right, with a 4 × 4 block of
// 60 inside A's region (s 8 to 11, t 4 to 7).
namespace board {
constexpr int32_t skin_width = 64, skin_height = 32;
enum : int32_t { a_first = 0, b_first = 2, c_first = 4 }; // triangle numbers
constexpr uint8_t left_colour = 20, right_colour = 40, block_colour = 60;
} // namespace board

inline MdlBuilder board_model(int frames = 1) {
    MdlBuilder b;
    b.skin_width = board::skin_width;
    b.skin_height = board::skin_height;
    b.scale_origin[0] = b.scale_origin[1] = b.scale_origin[2] = -128;
    b.bounding_radius = 80;
    BuilderSkinEntry skin;
    std::vector<uint8_t> pixels(size_t(board::skin_width * board::skin_height));
    for (int32_t t = 0; t < board::skin_height; ++t)
        for (int32_t s = 0; s < board::skin_width; ++s)
            pixels[size_t(t * board::skin_width + s)] = s < 32 ? board::left_colour : board::right_colour;
    for (int32_t t = 4; t < 8; ++t)
        for (int32_t s = 8; s < 12; ++s) pixels[size_t(t * board::skin_width + s)] = board::block_colour;
    skin.pictures.push_back(pixels);
    b.skins.push_back(skin);
    // y (screen right), z (up), s, t
    const int32_t corners[10][4] = {{-24, 24, 0, 0},   {0, 24, 32, 0},   {24, 24, 63, 0},  {-24, 0, 0, 16},
                                    {0, 0, 32, 16},    {24, 0, 63, 16},  {-24, -6, 0, 17}, {0, -6, 31, 17},
                                    {-24, -24, 0, 31}, {0, -24, 31, 31}};
    for (const auto& c : corners) b.skin_vertices.push_back({0, c[2], c[3]});
    b.triangles = {{1, 0, 1, 4}, {1, 0, 4, 3}, {1, 1, 2, 5}, {1, 1, 5, 4}, {1, 6, 7, 9}, {1, 6, 9, 8}};
    for (int f = 0; f < frames; ++f) {
        BuilderFrame frame;
        frame.name = "board" + std::to_string(f + 1);
        // Later frames lean the board back a little, so each frame looks
        // different.
        for (const auto& c : corners)
            frame.vertices.push_back(
                {uint8_t(128 - f * (c[1] + 24) / 8), uint8_t(128 + c[0]), uint8_t(128 + c[1]), 0});
        b.add_frame(frame);
    }
    return b;
}

// A model loaded from a file (a corpus model, or a built one written into
// the scratch folder first).
inline Model* load_model_file(const std::string& path) {
    const char* failure = nullptr;
    Model* model = load_mdl(path.c_str(), &failure);
    EXPECT_NE(model, nullptr) << path << ": " << (failure ? failure : "");
    return model;
}

// The screen: a 640 × 480 headless session (the real desktop when asked),
// the lighting map, and a QuadView of the model at `area` on the desktop
// after one pass, so that every pane has been projected and drawn.
class PaneScreen {
public:
    static constexpr Rect default_area{10, 10, 629, 469};

    PaneScreen(Model* model, Rect area = default_area, bool real_desktop = false, int32_t vidmode = 0)
        : session_(new GuiSession(vidmode, real_desktop)), model_(model) {
        load_lighting_map();
        view_ = quad_view_new(area.x1, area.y1, area.x2, area.y2, model);
        desktop_add(&view_->base);
        refresh_object(&view_->base);
        session_->passes(1);
    }
    ~PaneScreen() {
        // The view goes with the desktop; the model outlives it.
        session_.reset();
        destroy_model(model_);
        free_lighting_map();
    }
    PaneScreen(const PaneScreen&) = delete;
    PaneScreen& operator=(const PaneScreen&) = delete;

    GuiSession& session() { return *session_; }
    QuadView* view() const { return view_; }
    Model* model() const { return model_; }
    Pane* pane(int32_t which = quad_top_left) const { return view_->panes[which]; }
    const Rect& client(int32_t which = quad_top_left) const { return pane(which)->base.client; }
    void play(const std::string& script) { session_->play(script); }

    // Where vertex v shows in a pane.
    std::array<int32_t, 2> at(int32_t v, int32_t which = quad_top_left) const {
        const ModelVertex& sv = pane(which)->view.screen_vertices[v];
        return {sv.x, sv.y};
    }

    // The pane's client area as drawn on the screen, row by row; the corner
    // tab's square is left out (set to 255) unless asked for.
    std::vector<uint8_t> pixels(int32_t which = quad_top_left, bool with_tab = false) const {
        const Rect r = client(which);
        std::vector<uint8_t> out;
        for (int32_t y = r.y1; y <= r.y2; ++y)
            for (int32_t x = r.x1; x <= r.x2; ++x) {
                const bool tab = x - r.x1 < pane_corner_tab_size && y - r.y1 < pane_corner_tab_size;
                out.push_back(tab && !with_tab ? 255 : session_->pixel(x, y));
            }
        return out;
    }

private:
    std::unique_ptr<GuiSession> session_;
    Model* model_;
    QuadView* view_;
};

// What the renderer draws for a new pane of w × h pixels, the way tarn-tool
// render draws it: the model loaded afresh, the choices made, one animation
// step, a pane set up at the picture's origin, projected and drawn.
struct RenderChoices {
    uint8_t view_kind = view_kind_main;
    bool angles = false;
    int32_t yaw = 0, pitch = 0;
    uint8_t solid = 1, wireframe = 0, markers = 0, translucent = 0;
    int32_t lighting = -1;
    int32_t frame = -1;
};

inline std::vector<uint8_t> renderer_picture(const std::string& path, int32_t w, int32_t h,
                                             const RenderChoices& choices = {}, int32_t skip_corner = 0) {
    Model* model = load_model_file(path);
    if (!model) return {};
    if (choices.frame >= 0) select_frame(model, choices.frame);
    if (choices.angles) {
        model->yaw = choices.yaw;
        model->pitch = choices.pitch;
    }
    model->needs_transform = 1;
    animation_tick(model);
    Image* buffer = image_alloc(w, h);
    std::memset(buffer->pixels, 0, size_t(w) * size_t(h));
    const DrawContext saved = draw_context;
    select_image_target(buffer);
    PaneView pane;
    pane_init(&pane, 0, 0, w - 1, h - 1, choices.view_kind, model);
    if (choices.lighting >= 0) pane.lighting_mode = uint8_t(choices.lighting);
    pane.show_solid = choices.solid;
    pane.show_wireframe = choices.wireframe;
    pane.show_vertex_markers = choices.markers;
    pane.translucent = choices.translucent;
    project_pane(&pane);
    draw_pane(&pane);
    draw_context = saved;
    std::vector<uint8_t> out(buffer->pixels, buffer->pixels + size_t(w) * size_t(h));
    for (int32_t y = 0; y < skip_corner && y < h; ++y)
        for (int32_t x = 0; x < skip_corner && x < w; ++x) out[size_t(y * w + x)] = 255;
    pane_release(&pane);
    mem_free(buffer);
    destroy_model(model);
    return out;
}

// How many of two pictures' pixels differ.
inline int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}
