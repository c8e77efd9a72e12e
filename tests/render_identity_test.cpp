// The renderer's drawing against the plain painter's-order drawing kept in
// tests/support/reference_drawing.h: whatever the renderer does to go
// faster, every pixel must come out the same, in every lighting mode, with
// and without translucency, wireframe and markers, in every view kind, near
// and far, clipped and not.
//
// Real models (the corpus, when it is present) and models built here and by
// tarn-make-demo are drawn through draw_pane and compared with the
// reference's drawing of the same pane. Sampling keeps the run short: the
// first built model is drawn in every combination of the 27 switch settings
// and the 24 views; the other built models and the demo models in every
// switch setting, each in 8 of the views; boss.mdl, the largest corpus
// model, in every setting in 2 or 3 views, the other corpus models in every
// setting in 1 or 2 views. Which views go with which settings turns with
// the model's place in the list, so across the corpus every switch setting
// meets every view. Random triangle soups, with corners
// far off the screen, skin coordinates outside the skin and corners behind
// the eye, hold the fillers and draw_triangles to the reference one call at
// a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "model/mdl_loader.h"
#include "render/lighting.h"
#include "render/pane.h"
#include "render/rasterizer.h"
#include "render/view_transform.h"
#include "support/mdl_builder.h"
#include "support/reference_drawing.h"
#include "support/render_model.h"
#include "support/test_support.h"

namespace {

// The target of most tests; the large ones draw at a desktop's size.
constexpr int32_t small_target_width = 300, small_target_height = 228;

// Tables whose entries are all different along each row and column, so
// that reading a wrong entry shows.
uint8_t table_colormap(uint32_t level, uint32_t colour) { return uint8_t((colour * 5 + level * 3 + (colour * level >> 4)) & 255); }
uint8_t table_blend(uint32_t i, uint32_t j) { return uint8_t((3 * i + j + (i * j >> 6)) & 255); }

struct Switches {
    uint8_t solid, wireframe, markers, translucent, lighting;
};

// Every fill with every overlay, then the overlays alone.
std::vector<Switches> all_switches() {
    std::vector<Switches> list;
    for (uint8_t lighting = 0; lighting < 3; ++lighting)
        for (uint8_t translucent = 0; translucent < 2; ++translucent)
            for (uint8_t wireframe = 0; wireframe < 2; ++wireframe)
                for (uint8_t markers = 0; markers < 2; ++markers)
                    list.push_back({1, wireframe, markers, translucent, lighting});
    list.push_back({0, 1, 0, 0, 2});
    list.push_back({0, 0, 1, 0, 2});
    list.push_back({0, 1, 1, 1, 0});
    return list;
}

// far: as a new pane shows the model; near: a third of that distance, so
// that the model fills the pane and beyond; inside: the eye within the
// model, so that corners lie behind it or project far off the screen.
enum class Distance { far, near, inside };

struct View {
    uint8_t kind;
    Distance distance;
    bool clipped;
};

std::vector<View> all_views() {
    std::vector<View> list;
    for (uint8_t kind : {view_kind_main, view_kind_side, view_kind_top, view_kind_back})
        for (Distance distance : {Distance::far, Distance::near, Distance::inside})
            for (bool clipped : {false, true}) list.push_back({kind, distance, clipped});
    return list;
}

std::string describe(const View& v, const Switches& s) {
    std::string text = "view kind ";
    text += std::to_string(v.kind);
    text += v.distance == Distance::far ? " far" : v.distance == Distance::near ? " near" : " inside";
    text += v.clipped ? " clipped" : " unclipped";
    text += ", lighting ";
    text += std::to_string(s.lighting);
    if (!s.solid) text += " not solid";
    if (s.translucent) text += " translucent";
    if (s.wireframe) text += " wireframe";
    if (s.markers) text += " markers";
    return text;
}

// Highlighted, selected and out-of-scope vertices and a second object,
// so that the overlays take every colour.
void vary_vertex_states(Model* model) {
    const int32_t n = model->header.num_verts;
    model->current_object = 1;
    for (int32_t v = 0; v < n; ++v) {
        const uint32_t h = uint32_t(v) * 2654435761u;
        if (model->vertex_flags) model->vertex_flags[v] = uint8_t((h >> 13) % 4 == 0 ? (h >> 7) & 3 : 0);
        if (model->vertex_in_scope) model->vertex_in_scope[v] = (h >> 17) % 11 != 0;
        if (model->vertex_object) model->vertex_object[v] = (h >> 21) % 9 == 0 ? 2 : 1;
    }
}

class IdentityTest : public ::testing::Test {
protected:
    int32_t target_width = small_target_width, target_height = small_target_height;
    // The pane does not start at the target's corner, so that rows and
    // columns are offset as in a real window.
    Rect pane_rect{13, 9, 13 + 255, 9 + 191};
    // Cuts the pane on all four sides, as another window over it would.
    Rect partial_clip{70, 45, 215, 175};

    void SetUp() override {
        target = image_alloc(target_width, target_height);
        select_image_target(target);
        saved_colormap = colormap;
        saved_blendmap = blendmap;
        saved_lighting = lighting_map;
        colormap = static_cast<uint8_t*>(mem_alloc(colormap_bytes));
        for (uint32_t l = 0; l < colormap_levels; ++l)
            for (uint32_t c = 0; c < 256; ++c) colormap[l * 256 + c] = table_colormap(l, c);
        blendmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t j = 0; j < 256; ++j) blendmap[i * 256 + j] = table_blend(i, j);
        std::mt19937 random(17);
        light.resize(lighting_map_entries);
        for (uint8_t& level : light) level = uint8_t(random() % 64);
        lighting_map = light.data();
        notransculling = 0;
        background.resize(size_t(target_width) * target_height);
        for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t(i * 7 + i / 300);
    }
    void TearDown() override {
        mem_free(colormap);
        mem_free(blendmap);
        colormap = saved_colormap;
        blendmap = saved_blendmap;
        lighting_map = saved_lighting;
        notransculling = 0;
        draw_context.target_pixels = nullptr;
        mem_free(target);
    }

    void set_clip(const Rect& r) {
        draw_context.clip_request = r;
        ::set_clip();
    }
    std::vector<uint8_t> picture() const {
        return {target->pixels, target->pixels + size_t(target_width) * target_height};
    }
    // Background bytes that neither drawing would write, varied so that the
    // translucent fillers mix with something.
    void fill_background() { std::memcpy(target->pixels, background.data(), background.size()); }

    // One pane of the model in one view, drawn in each of the switch
    // combinations chosen, by draw_pane and by the reference. Returns the
    // number of mismatching drawings (each reported).
    int compare_view(Model* model, const std::string& name, const View& view, const std::vector<Switches>& switches) {
        PaneView pane;
        pane_init(&pane, pane_rect.x1, pane_rect.y1, pane_rect.x2, pane_rect.y2, view.kind, model);
        if (view.distance == Distance::near) {
            pane.view_distance /= 3;
            pane.pan_y = 0;
        } else if (view.distance == Distance::inside) {
            pane.view_distance /= 8;
            pane.pan_y = 0;
        }
        model->needs_transform = 1;
        project_pane(&pane);
        std::vector<TriangleOrderEntry> reference_order(pane.triangle_order,
                                                        pane.triangle_order + model->header.num_tris);
        int failures = 0;
        // The drawing shared out in bands of rows (as many as this machine
        // allows, none, and counts that cut the rows unevenly) must give the
        // same pixels: the cycle of counts moves on with every drawing.
        static const int32_t band_counts[] = {-1, 1, 2, 5, 13};
        static size_t drawings = 0;
        for (const Switches& s : switches) {
            draw_pane_bands = band_counts[drawings++ % std::size(band_counts)];
            pane.show_solid = s.solid;
            pane.show_wireframe = s.wireframe;
            pane.show_vertex_markers = s.markers;
            pane.translucent = s.translucent;
            pane.lighting_mode = s.lighting;
            set_clip(view.clipped ? partial_clip : Rect{0, 0, target_width - 1, target_height - 1});

            fill_background();
            pane.redraw_state = pane_draw;
            draw_pane(&pane);
            const std::vector<uint8_t> drawn = picture();

            fill_background();
            reference_drawing::draw_pane_contents(&pane);
            const std::vector<uint8_t> expected = picture();

            if (drawn != expected) {
                ++failures;
                size_t first = 0, differ = 0;
                for (size_t i = drawn.size(); i-- > 0;)
                    if (drawn[i] != expected[i]) {
                        first = i;
                        ++differ;
                    }
                ADD_FAILURE() << name << ", " << describe(view, s) << ", bands " << draw_pane_bands << ": " << differ << " pixels differ, first at ("
                              << first % target_width << ", " << first / target_width << "): "
                              << int(drawn[first]) << " instead of " << int(expected[first]);
            }
        }
        draw_pane_bands = -1;
        pane_release(&pane);
        return failures;
    }

    // Every view, each with the switch combinations whose number matches
    // the view's and the model's place modulo `sampling`: with 1 every
    // combination, with 9 three of the 27, with 18 one or two.
    void compare_model(Model* model, const std::string& name, int place, size_t sampling) {
        vary_vertex_states(model);
        // A turn of its own for each model, so that the corpus is seen from
        // many sides.
        model->yaw += 337 * place;
        model->pitch += 211 * place;
        const std::vector<Switches> switches = all_switches();
        const std::vector<View> views = all_views();
        int failures = 0;
        for (size_t v = 0; v < views.size() && failures < 5; ++v) {
            std::vector<Switches> chosen;
            for (size_t c = 0; c < switches.size(); ++c)
                if ((c + v + size_t(place)) % sampling == 0) chosen.push_back(switches[c]);
            failures += compare_view(model, name, views[v], chosen);
        }
    }

    Image* target = nullptr;
    std::vector<uint8_t> background;
    std::vector<uint8_t> light;
    uint8_t* saved_colormap = nullptr;
    uint8_t* saved_blendmap = nullptr;
    uint8_t* saved_lighting = nullptr;
};

// ---------------------------------------------------------------------------
// Built models: a lumpy ball with a box pushed through it (many overlaps in
// every view), seam corners on both faces, a skin of odd size and a few skin
// coordinates outside the skin.
Model* build_ball_and_box(int32_t skin_width, int32_t skin_height, bool odd_coordinates) {
    MdlBuilder b;
    b.skin_width = skin_width;
    b.skin_height = skin_height;
    b.scale[0] = b.scale[1] = b.scale[2] = 0.5f;
    b.scale_origin[0] = b.scale_origin[1] = b.scale_origin[2] = -64;
    b.bounding_radius = 70;
    BuilderSkinEntry skin;
    std::vector<uint8_t> texels(size_t(skin_width) * skin_height);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37 + i / 5);
    skin.pictures.push_back(texels);
    b.skins.push_back(skin);

    BuilderFrame frame;
    frame.name = "ball";
    auto put = [&](double x, double y, double z, int32_t on_seam, int32_t s, int32_t t) {
        auto packed = [](double c) { return uint8_t(std::clamp(std::lround(128 + 2 * c), 0L, 255L)); };
        const uint8_t normal = uint8_t(frame.vertices.size() * 7 % 162);
        frame.vertices.push_back({packed(x), packed(y), packed(z), normal});
        b.skin_vertices.push_back({on_seam, s, t});
        return int32_t(frame.vertices.size() - 1);
    };
    constexpr int rings = 9, around = 14;
    const int32_t half = skin_width / 2;
    const int32_t top = put(0, 0, 40, 0, half / 2, 0);
    std::vector<int32_t> ring_start;
    for (int r = 1; r < rings; ++r) {
        ring_start.push_back(int32_t(frame.vertices.size()));
        const double polar = std::numbers::pi * r / rings;
        for (int k = 0; k < around; ++k) {
            const double azimuth = 2 * std::numbers::pi * k / around;
            const double radius = 40 + 6 * std::sin(3 * azimuth + r);
            const bool seam = k == 0 || k == around / 2;
            int32_t s = (k <= around / 2 ? k : around - k) * (half - 1) / (around / 2);
            if (odd_coordinates && r == 4 && k == 3) s = -9;
            if (odd_coordinates && r == 5 && k == 9) s = skin_width + 11;
            put(radius * std::sin(polar) * std::cos(azimuth), radius * std::sin(polar) * std::sin(azimuth),
                radius * std::cos(polar), seam ? 32 : 0, s, r * (skin_height - 1) / rings);
        }
    }
    const int32_t bottom = put(0, 0, -40, 0, half / 2, skin_height - 1);
    auto at = [&](int r, int k) { return ring_start[size_t(r)] + (k % around); };
    for (int k = 0; k < around; ++k) {
        const int32_t front = k < around / 2 ? 1 : 0;
        b.triangles.push_back({front, top, at(0, k + 1), at(0, k)});
        b.triangles.push_back({front, bottom, at(rings - 2, k), at(rings - 2, k + 1)});
        for (int r = 0; r + 1 < rings - 1; ++r) {
            b.triangles.push_back({front, at(r, k), at(r, k + 1), at(r + 1, k)});
            b.triangles.push_back({front, at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
        }
    }
    // The box, 20 × 20 × 100 along x, through the ball.
    const int32_t first = int32_t(frame.vertices.size());
    for (int c = 0; c < 8; ++c)
        put(c & 1 ? 55 : -55, c & 2 ? 10 : -10, c & 4 ? 10 : -10, 0, (c & 1) * (half - 1), (c >> 1) * (skin_height - 1) / 3);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        b.triangles.push_back({1, first + f[0], first + f[1], first + f[2]});
        b.triangles.push_back({1, first + f[0], first + f[2], first + f[3]});
    }
    b.add_frame(frame);
    const std::string bytes = b.bytes();
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("ball", bytes_of(bytes), uint32_t(bytes.size()), &failure);
    EXPECT_NE(model, nullptr) << failure;
    return model;
}

TEST_F(IdentityTest, BuiltModelsInEverySwitchAndView) {
    struct Case {
        int32_t skin_width, skin_height;
        bool odd_coordinates;
    };
    const Case cases[] = {{64, 32, false}, {37, 23, true}, {296, 194, true}};
    int place = 0;
    for (const Case& c : cases) {
        Model* model = build_ball_and_box(c.skin_width, c.skin_height, c.odd_coordinates);
        ASSERT_NE(model, nullptr);
        compare_model(model, "ball " + std::to_string(c.skin_width) + "x" + std::to_string(c.skin_height), place,
                      place == 0 ? 1 : 3);
        ++place;
        destroy_model(model);
    }
}

// The demo game's models, read from the archive tarn-make-demo writes.
TEST_F(IdentityTest, DemoModels) {
    const std::string maker = built_program("tarn-make-demo");
    if (!file_exists(maker)) GTEST_SKIP() << maker << " is not built";
    ScratchDir dir;
    std::string out, errors;
    ASSERT_EQ(run_command(maker + " .", &out, &errors), 0) << errors;
    const std::string pak = read_file(dir.file("id1/pak0.pak"));
    ASSERT_GE(pak.size(), 12u);
    auto le32 = [&pak](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v * 256 + uint8_t(pak[at + size_t(i)]);
        return v;
    };
    const uint32_t directory = le32(4), length = le32(8);
    ASSERT_LE(size_t(directory) + length, pak.size());
    int models = 0;
    for (uint32_t e = 0; e < length / 64; ++e) {
        const size_t entry = directory + size_t(e) * 64;
        const std::string name(pak.data() + entry, strnlen(pak.data() + entry, 56));
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mdl") != 0) continue;
        const uint32_t position = le32(entry + 56), size = le32(entry + 60);
        ASSERT_LE(size_t(position) + size, pak.size());
        const char* failure = nullptr;
        Model* model = load_mdl_from_memory(name.c_str(), bytes_of(pak) + position, size, &failure);
        ASSERT_NE(model, nullptr) << name << ": " << failure;
        compare_model(model, name, models++, 3);
        destroy_model(model);
    }
    EXPECT_GE(models, 3);
}

TEST_F(IdentityTest, EveryCorpusModel) {
    TARN_NEEDS_CORPUS();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_folder()))
        if (entry.path().extension() == ".mdl") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    int place = 0;
    for (const std::string& name : names) {
        const char* failure = nullptr;
        Model* model = load_mdl(corpus_path(name).c_str(), &failure);
        if (!model) continue; // the corpus holds some files the loader refuses on purpose
        compare_model(model, name, place++, name == "boss.mdl" ? 9 : 18);
        destroy_model(model);
    }
    EXPECT_GT(place, 50);
}

// ---------------------------------------------------------------------------
// draw_panes draws the four panes of a model window at the same time, on
// worker threads: the picture, the kept pictures and the redraw states come
// out as the reference's drawing of each pane in turn gives them. Two panes
// drawn over one another are drawn in turn.
class FourPaneTest : public IdentityTest {
protected:
    void compare_four_panes(Model* model, const std::string& name) {
        vary_vertex_states(model);
        // The target split as a model window splits its client area.
        const int32_t sx = (target_width - 1 - 4) / 2, sy = (target_height - 1 - 4) / 2;
        const Rect rects[4] = {{0, 0, sx, sy},
                               {sx + 5, 0, target_width - 1, sy},
                               {0, sy + 5, sx, target_height - 1},
                               {sx + 5, sy + 5, target_width - 1, target_height - 1}};
        const uint8_t kinds[4] = {view_kind_main, view_kind_side, view_kind_top, view_kind_back};
        // The same panes twice: drawn at once, and in turn by draw_pane.
        PaneView panes[4], twins[4];
        PaneView* list[4];
        PaneView* twin_list[4];
        for (int i = 0; i < 4; ++i) {
            pane_init(&panes[i], rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, kinds[i], model);
            pane_init(&twins[i], rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, kinds[i], model);
            list[i] = &panes[i];
            twin_list[i] = &twins[i];
        }
        const std::vector<Switches> switches = all_switches();
        for (size_t c = 0; c < switches.size(); c += 2) {
            const Switches& sw = switches[c];
            for (PaneView* set : {panes, twins})
                for (int i = 0; i < 4; ++i) {
                    PaneView& p = set[i];
                    p.show_solid = sw.solid;
                    p.show_wireframe = sw.wireframe;
                    p.show_vertex_markers = sw.markers;
                    p.translucent = sw.translucent;
                    p.lighting_mode = sw.lighting;
                    p.view_distance = c % 4 == 0 ? p.view_distance : p.view_distance / 2 + 1;
                }
            model->needs_transform = 1;
            project_model_panes(model, list, 4);
            model->needs_transform = 1;
            project_model_panes(model, twin_list, 4);
            set_clip(c % 3 == 1 ? partial_clip : Rect{0, 0, target_width - 1, target_height - 1});

            fill_background();
            for (PaneView& p : panes) reference_drawing::draw_pane_contents(&p);
            const std::vector<uint8_t> expected = picture();
            // Drawn, drawn and kept, shown from the kept pictures.
            for (int paint = 0; paint < 3; ++paint) {
                fill_background();
                for (PaneView& p : twins) draw_pane(&p);
                const std::vector<uint8_t> in_turn = picture();
                fill_background();
                draw_panes(list, 4);
                const std::vector<uint8_t> at_once = picture();
                EXPECT_TRUE(at_once == in_turn) << name << ", switches " << c << ", paint " << paint;
                if (paint < 2) {
                    EXPECT_TRUE(at_once == expected) << name << ", switches " << c << ", paint " << paint;
                }
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(panes[i].redraw_state, twins[i].redraw_state);
                    ASSERT_EQ(panes[i].cached_view != nullptr, twins[i].cached_view != nullptr);
                    if (panes[i].cached_view) {
                        const size_t size = size_t(panes[i].cached_view->width) * panes[i].cached_view->height;
                        EXPECT_EQ(std::memcmp(panes[i].cached_view->pixels, twins[i].cached_view->pixels, size), 0);
                    }
                }
            }
        }
        for (PaneView& p : twins) pane_release(&p);
        for (PaneView& p : panes) pane_release(&p);
    }
};

TEST_F(FourPaneTest, FourPanesDrawnAtOnceAsInTurn) {
    Model* model = build_ball_and_box(37, 23, true);
    ASSERT_NE(model, nullptr);
    compare_four_panes(model, "ball");
    destroy_model(model);
}

TEST_F(FourPaneTest, FourPanesOfTheLargestCorpusModel) {
    TARN_NEEDS_CORPUS();
    const char* failure = nullptr;
    Model* model = load_mdl(corpus_path("boss.mdl").c_str(), &failure);
    ASSERT_NE(model, nullptr) << failure;
    compare_four_panes(model, "boss.mdl");
    destroy_model(model);
}

// The same at the sizes of a desktop: the largest corpus model in a pane of
// 1920 × 1080 (every view, a sample of the switches), and its four panes as
// a maximised model window shows them on a 3840 × 2160 screen.
class LargeFourPaneTest : public FourPaneTest {
protected:
    LargeFourPaneTest() {
        target_width = 3840;
        target_height = 2160 - 20 - model_window_top;
        pane_rect = Rect{13, 9, 13 + 1919, 9 + 1079};
        partial_clip = Rect{300, 200, 1500, 900};
    }
    // The title bar and the toolbars above a maximised window's panes.
    static constexpr int32_t model_window_top = 34 + 2 + 15;
};

TEST_F(LargeFourPaneTest, TheLargestCorpusModelAtDesktopSizes) {
    TARN_NEEDS_CORPUS();
    const char* failure = nullptr;
    Model* model = load_mdl(corpus_path("boss.mdl").c_str(), &failure);
    ASSERT_NE(model, nullptr) << failure;
    compare_model(model, "boss.mdl at 1920x1080", 0, 23);
    compare_four_panes(model, "boss.mdl at 3840x2160");
    destroy_model(model);
}

TEST_F(FourPaneTest, OverlappingPanesAreDrawnInTurn) {
    Model* model = build_ball_and_box(64, 32, false);
    ASSERT_NE(model, nullptr);
    PaneView a, b;
    pane_init(&a, 0, 0, 200, 150, view_kind_main, model);
    pane_init(&b, 100, 60, 299, 227, view_kind_side, model);
    PaneView* list[2] = {&a, &b};
    model->needs_transform = 1;
    project_model_panes(model, list, 2);
    fill_background();
    reference_drawing::draw_pane_contents(&a);
    reference_drawing::draw_pane_contents(&b);
    const std::vector<uint8_t> expected = picture();
    fill_background();
    draw_panes(list, 2);
    EXPECT_TRUE(picture() == expected);
    pane_release(&a);
    pane_release(&b);
    destroy_model(model);
}

// ---------------------------------------------------------------------------
// Random triangles: corners mostly around the target, some far beyond the
// 16-bit range or at the ends of the 32-bit range, some at or behind the
// eye; skin coordinates mostly inside the skin, some outside it.
struct Soup {
    Model* model = nullptr;
    std::vector<ModelVertex> screen;
};

Soup random_soup(std::mt19937& random, int32_t triangles, int32_t skin_width, int32_t skin_height) {
    RenderModelShape shape;
    shape.vertex_count = triangles * 3;
    shape.skin_width = skin_width;
    shape.skin_height = skin_height;
    shape.triangles.clear();
    for (int32_t i = 0; i < triangles; ++i)
        shape.triangles.push_back({int32_t(random() % 2), 3 * i, 3 * i + 1, 3 * i + 2});
    Soup soup;
    soup.model = make_render_model(shape);
    for (int32_t i = 0; i < skin_width * skin_height; ++i) soup.model->shown_skin->pixels[i] = uint8_t(random());
    auto pick = [&random](int32_t lo, int32_t hi) { return lo + int32_t(random() % uint32_t(hi - lo + 1)); };
    for (int32_t i = 0; i < triangles; ++i) {
        const uint32_t kind = random() % 16;
        const int32_t cx = pick(-40, small_target_width + 40), cy = pick(-40, small_target_height + 40);
        const int32_t size = kind < 8 ? pick(1, 30) : kind < 13 ? pick(30, 400) : pick(1000, 200000);
        for (int c = 0; c < 3; ++c) {
            int32_t x = cx + pick(-size, size), y = cy + pick(-size, size);
            if (kind == 15 && c == 0) {
                x = random() % 2 ? INT32_MAX : INT32_MIN;
                y = random() % 2 ? INT32_MAX - pick(0, 5) : INT32_MIN + pick(0, 5);
            }
            int32_t s = pick(0, skin_width - 1), t = pick(0, skin_height - 1);
            if (random() % 20 == 0) s = pick(-3 * skin_width, 3 * skin_width);
            if (random() % 20 == 0) t = pick(-3 * skin_height, 3 * skin_height);
            const int32_t depth = random() % 50 == 0 ? pick(-65536, 0) : pick(1, 300 * 65536);
            soup.screen.push_back(
                screen_vertex(x, y, s, t, depth, pick(0, 255), pick(0, 255), random() % 4 == 0 ? 32 : 0));
        }
    }
    soup.model->draw_vertices = soup.screen.data();
    vary_vertex_states(soup.model);
    return soup;
}

TEST_F(IdentityTest, RandomTrianglesOneFillerCallAtATime) {
    std::mt19937 random(2024);
    const TriangleFiller fillers[] = {fill_plain, fill_plain_translucent, fill_specular, fill_specular_translucent,
                                      fill_disco};
    const reference_drawing::TriangleFiller references[] = {
        reference_drawing::fill_plain, reference_drawing::fill_plain_translucent, reference_drawing::fill_specular,
        reference_drawing::fill_specular_translucent, reference_drawing::fill_disco};
    const int32_t skins[][2] = {{16, 16}, {37, 23}, {296, 194}, {1, 1}};
    int failures = 0;
    for (int round = 0; round < 8 && failures < 5; ++round) {
        Soup soup = random_soup(random, 300, skins[round % 4][0], skins[round % 4][1]);
        notransculling = round % 2;
        set_clip(round % 3 == 0 ? partial_clip : Rect{0, 0, target_width - 1, target_height - 1});
        for (int32_t tri = 0; tri < soup.model->header.num_tris; ++tri)
            for (int f = 0; f < 5; ++f) {
                fill_background();
                fillers[f](soup.model, soup.screen.data(), tri);
                const std::vector<uint8_t> drawn = picture();
                fill_background();
                references[f](soup.model, soup.screen.data(), tri);
                if (drawn != picture() && ++failures < 5) ADD_FAILURE() << "round " << round << ", triangle " << tri << ", filler " << f;
            }
        destroy_model(soup.model);
    }
}

TEST_F(IdentityTest, RandomTriangleSoupsInEverySwitch) {
    std::mt19937 random(1997);
    const std::vector<Switches> switches = all_switches();
    int failures = 0;
    for (int round = 0; round < 12 && failures < 5; ++round) {
        Soup soup = random_soup(random, 120, round % 2 ? 37 : 64, round % 2 ? 23 : 48);
        std::vector<TriangleOrderEntry> order(size_t(soup.model->header.num_tris));
        for (size_t i = 0; i < order.size(); ++i) order[i] = {int32_t(i), 0};
        std::vector<TriangleOrderEntry> expected_order = order;
        order_triangles(soup.model, soup.screen.data(), order.data());
        reference_drawing::order_triangles(soup.model, soup.screen.data(), expected_order.data());
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(order[i].triangle, expected_order[i].triangle) << "round " << round << ", place " << i;
            ASSERT_EQ(order[i].depth_key, expected_order[i].depth_key) << "round " << round << ", place " << i;
        }
        notransculling = round % 3 == 2;
        set_clip(round % 4 == 1 ? partial_clip : Rect{0, 0, target_width - 1, target_height - 1});
        for (const Switches& s : switches) {
            fill_background();
            draw_triangles(soup.model, order.data(), s.solid, s.wireframe, s.markers, s.translucent, s.lighting);
            const std::vector<uint8_t> drawn = picture();
            fill_background();
            reference_drawing::draw_triangles(soup.model, order.data(), s.solid, s.wireframe, s.markers, s.translucent,
                                              s.lighting);
            if (drawn != picture() && ++failures < 5)
                ADD_FAILURE() << "round " << round << ", lighting " << int(s.lighting) << (s.solid ? "" : " not solid")
                              << (s.translucent ? " translucent" : "") << (s.wireframe ? " wireframe" : "")
                              << (s.markers ? " markers" : "");
        }
        destroy_model(soup.model);
    }
}

} // namespace
