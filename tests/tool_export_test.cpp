// tarn-tool gltf-export and obj-export, run from the outside on a built
// model whose every number is known: the files are read back on the tests'
// own terms (JSON, the binary chunk, OBJ lines, PNG chunks) and, where npm's
// gltf-validator is installed, checked by the Khronos validator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/json_reader.h"
#include "support/mdl_builder.h"
#include "support/png_chunks.h"
#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

int run(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " " + arguments, &out, errors);
}

// Two skins, the second a skin group of two pictures, a strip whose back-facing triangle has two on-seam corners,
// two named frames, a frame group of three with its own intervals and a
// last single frame; unequal scales and origins on the three axes.
const float scale[3] = {0.5f, 1.0f, 2.0f};
const float origin[3] = {-24.0f, 3.0f, 0.0f};
// 0.3 is not a 16.16 value: the times are the file's own floats.
const float group_intervals[3] = {0.25f, 0.3f, 1.0f};

MdlBuilder export_model() {
    MdlBuilder b = small_model({"walk1", "walk2"});
    for (int a = 0; a < 3; ++a) b.scale[a] = scale[a], b.scale_origin[a] = origin[a];
    for (int i = 1; i < 2; ++i) b.frames[i].frames[0] = builder_frame("walk2", 5, 9);
    b.skins[0].pictures[0][5] = 255; // drawn opaque, as the game draws it
    b.add_skin(9);
    b.skins[1].type = 1;
    b.skins[1].intervals = {0.1f, 0.2f};
    b.skins[1].pictures.push_back(std::vector<uint8_t>(32, 0));
    for (int i = 0; i < 32; ++i) b.skins[1].pictures[1][size_t(i)] = uint8_t(16 + i);
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {group_intervals[0], group_intervals[1], group_intervals[2]};
    group.frames = {builder_frame("glow1", 5, 20), builder_frame("glow2", 5, 40), builder_frame("glow3", 5, 60)};
    b.frames.push_back(group);
    b.add_frame(builder_frame("stand", 5, 80));
    return b;
}

// The model's frames in file order after the group is opened out.
std::vector<BuilderFrame> frames_of(const MdlBuilder& b) {
    std::vector<BuilderFrame> out;
    for (const BuilderFrameEntry& e : b.frames) out.insert(out.end(), e.frames.begin(), e.frames.end());
    return out;
}

// A packed vertex in the exporter's axes: (y, z, x) in Quake units.
std::array<double, 3> expected_position(const std::array<uint8_t, 4>& v) {
    const double q[3] = {v[0] * scale[0] + origin[0], v[1] * scale[1] + origin[1], v[2] * scale[2] + origin[2]};
    return {q[1], q[2], q[0]};
}
// The largest packing step, the round trip's allowance.
constexpr double packing_step = 2.0;

// The exported vertices: the model's five, then the seam copies of the
// back-facing triangle's on-seam corners 1 and 3, with s moved by half the
// skin's width (8 / 2).
const int source_vertex[7] = {0, 1, 2, 3, 4, 1, 3};
const int skin_s[7] = {0, 7, 0, 7, 4, 11, 11};
const int skin_t[7] = {0, 0, 3, 3, 2, 0, 3};

struct Gltf {
    JsonValue json;
    std::string bin;
    bool ok = false;
};

// A .glb: its JSON chunk and its binary chunk.
Gltf read_glb(const std::string& file) {
    Gltf g;
    if (file.size() < 28 || file.compare(0, 4, "glTF") != 0 || le32(file, 4) != 2 || le32(file, 8) != file.size())
        return g;
    const uint32_t json_length = le32(file, 12);
    if (file.compare(16, 4, "JSON") != 0 || 20 + json_length + 8 > file.size()) return g;
    const std::string text = file.substr(20, json_length);
    JsonReader reader(text);
    g.json = reader.read();
    const size_t bin_at = 20 + json_length;
    if (file.compare(bin_at + 4, 4, std::string("BIN\0", 4)) != 0) return g;
    g.bin = file.substr(bin_at + 8, le32(file, uint32_t(bin_at)));
    g.ok = reader.ok() && json_length % 4 == 0;
    return g;
}

std::string base64_decode(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = bits << 6 | uint32_t(digits.find(c));
        if ((count += 6) >= 8) out += char(bits >> (count -= 8) & 255);
    }
    return out;
}

// An accessor's elements as doubles (floats, or unsigned indices).
std::vector<double> accessor(const Gltf& g, int index) {
    const JsonValue& a = g.json["accessors"][size_t(index)];
    const JsonValue& view = g.json["bufferViews"][size_t(a["bufferView"].integer())];
    const int components = a["type"].text == "VEC3" ? 3 : a["type"].text == "VEC2" ? 2 : 1;
    const size_t count = size_t(a["count"].integer()) * size_t(components);
    const int type = a["componentType"].integer();
    const size_t size = type == 5123 ? 2 : 4;
    std::vector<double> out;
    EXPECT_EQ(size_t(view["byteLength"].integer()), count * size) << index;
    const size_t at = size_t(view["byteOffset"].integer()) + size_t(a["byteOffset"].integer());
    if (at + count * size > g.bin.size()) return out;
    for (size_t i = 0; i < count; ++i) {
        const char* p = g.bin.data() + at + i * size;
        if (type == 5126) {
            float f;
            std::memcpy(&f, p, 4);
            out.push_back(f);
        } else if (type == 5123) {
            out.push_back(uint8_t(p[0]) | uint8_t(p[1]) << 8);
        } else {
            uint32_t u;
            std::memcpy(&u, p, 4);
            out.push_back(u);
        }
    }
    return out;
}

class ToolExportTest : public ::testing::Test {
protected:
    void SetUp() override { write_file(dir.file("beast.mdl"), model.bytes()); }
    ScratchDir dir;
    MdlBuilder model = export_model();
};

// Every part of the file, read back: the mesh with its split seam, the
// bounds, the morph targets giving back every frame, the stepped
// animations at their times, the skin as an opaque PNG drawn nearest.
TEST_F(ToolExportTest, GltfHoldsTheMeshTheFramesTheAnimationsAndTheSkin) {
    std::string errors;
    ASSERT_EQ(run("gltf-export beast.mdl beast.glb --skin=1:1", &errors), 0) << errors;
    const Gltf g = read_glb(read_file(dir.file("beast.glb")));
    ASSERT_TRUE(g.ok);
    const JsonValue& j = g.json;
    EXPECT_EQ(j["asset"]["version"].text, "2.0");
    EXPECT_EQ(j["nodes"][0]["name"].text, "Beast");
    ASSERT_EQ(j["meshes"].size(), 1u);
    const JsonValue& primitive = j["meshes"][0]["primitives"][0];
    EXPECT_EQ(primitive["mode"].integer(), 4);

    // Every accessor's count, and the bounds equal to the data's extremes.
    for (size_t i = 0; i < j["accessors"].size(); ++i) {
        const JsonValue& a = j["accessors"][i];
        const std::vector<double> values = accessor(g, int(i));
        const size_t components = a["type"].text == "VEC3" ? 3 : a["type"].text == "VEC2" ? 2 : 1;
        ASSERT_EQ(values.size(), size_t(a["count"].integer()) * components) << i;
        if (!a.has("min")) continue;
        for (size_t c = 0; c < components; ++c) {
            double low = 1e300, high = -1e300;
            for (size_t k = c; k < values.size(); k += components) low = std::fmin(low, values[k]), high = std::fmax(high, values[k]);
            EXPECT_EQ(a["min"][c].value, low) << i << " " << c;
            EXPECT_EQ(a["max"][c].value, high) << i << " " << c;
        }
    }

    // The triangles, anticlockwise, the back one using the seam copies.
    const std::vector<double> indices = accessor(g, primitive["indices"].integer());
    EXPECT_EQ(indices, (std::vector<double>{0, 2, 1, 5, 2, 6}));
    const std::vector<double> uv = accessor(g, primitive["attributes"]["TEXCOORD_0"].integer());
    ASSERT_EQ(uv.size(), 14u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(float(uv[size_t(i) * 2]), (skin_s[i] + 0.5f) / 8) << i;
        EXPECT_FLOAT_EQ(float(uv[size_t(i) * 2 + 1]), (skin_t[i] + 0.5f) / 4) << i;
    }
    const std::vector<double> normals = accessor(g, primitive["attributes"]["NORMAL"].integer());
    for (size_t i = 0; i < normals.size(); i += 3)
        EXPECT_NEAR(std::sqrt(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2]),
                    1.0, 1e-6) << i;

    // The first frame, and each other frame as base plus its target.
    const std::vector<BuilderFrame> frames = frames_of(model);
    ASSERT_EQ(frames.size(), 6u);
    const std::vector<double> base = accessor(g, primitive["attributes"]["POSITION"].integer());
    ASSERT_EQ(base.size(), 21u);
    ASSERT_EQ(primitive["targets"].size(), 5u);
    ASSERT_EQ(j["meshes"][0]["weights"].size(), 5u);
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<double> p = base;
        if (f > 0) {
            const std::vector<double> delta = accessor(g, primitive["targets"][f - 1]["POSITION"].integer());
            ASSERT_EQ(delta.size(), 21u);
            for (size_t i = 0; i < p.size(); ++i) p[i] += delta[i];
            EXPECT_EQ(j["meshes"][0]["extras"]["targetNames"][f - 1].text, frames[f].name);
        }
        for (int v = 0; v < 7; ++v) {
            const std::array<double, 3> want = expected_position(frames[f].vertices[size_t(source_vertex[v])]);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p[size_t(v) * 3 + size_t(c)], want[size_t(c)], packing_step) << f << " " << v;
                EXPECT_NEAR(p[size_t(v) * 3 + size_t(c)], want[size_t(c)], 1e-4) << f << " " << v;
            }
        }
    }

    // One animation per animation of the model: the group at its own
    // intervals, the others at ten frames a second, each ending with a key
    // that holds its last frame until it loops.
    const struct {
        const char* name;
        std::vector<double> times;
        std::vector<int> frames; // the frame each key shows
    } animations[] = {
        {"Group1", {0, 0.25f, 0.3f, 1.0f}, {2, 3, 4, 4}},
        {"walk", {0, 0.1, 0.2}, {0, 1, 1}},
        {"glow", {0, 0.1, 0.2, 0.3}, {2, 3, 4, 4}},
        {"stand", {0, 0.1}, {5, 5}},
    };
    ASSERT_EQ(j["animations"].size(), 4u);
    for (size_t a = 0; a < 4; ++a) {
        const JsonValue& animation = j["animations"][a];
        EXPECT_EQ(animation["name"].text, animations[a].name);
        const JsonValue& sampler = animation["samplers"][0];
        EXPECT_EQ(sampler["interpolation"].text, "STEP");
        EXPECT_EQ(animation["channels"][0]["target"]["path"].text, "weights");
        EXPECT_EQ(animation["channels"][0]["target"]["node"].integer(), 0);
        const std::vector<double> times = accessor(g, sampler["input"].integer());
        ASSERT_EQ(times.size(), animations[a].times.size()) << a;
        for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(float(times[k]), float(animations[a].times[k])) << a << " " << k;
        const std::vector<double> weights = accessor(g, sampler["output"].integer());
        ASSERT_EQ(weights.size(), times.size() * 5) << a;
        for (size_t k = 0; k < times.size(); ++k)
            for (int t = 0; t < 5; ++t)
                EXPECT_EQ(weights[k * 5 + size_t(t)], animations[a].frames[k] == t + 1 ? 1.0 : 0.0) << a << " " << k;
    }

    // The skin: the second picture of skin 1, opaque, nearest filtering.
    const JsonValue& image = j["images"][0];
    EXPECT_EQ(image["mimeType"].text, "image/png");
    const JsonValue& view = j["bufferViews"][size_t(image["bufferView"].integer())];
    const std::string png = g.bin.substr(size_t(view["byteOffset"].integer()), size_t(view["byteLength"].integer()));
    const PngInfo info = read_png_info(png);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 4u);
    EXPECT_FALSE(info.has("tRNS"));
    EXPECT_TRUE(info.colour_type == 2 || info.colour_type == 3) << info.colour_type;
    write_file(dir.file("skin.png"), png);
    ASSERT_EQ(run("decode skin.png skin.bmp"), 0);
    EXPECT_EQ(read_bmp(dir.file("skin.bmp")).bytes(), std::string(model.skins[1].pictures[1].begin(), model.skins[1].pictures[1].end()));
    EXPECT_EQ(j["samplers"][0]["magFilter"].integer(), 9728);
    EXPECT_EQ(j["samplers"][0]["minFilter"].integer(), 9728);
    EXPECT_EQ(j["textures"][0]["source"].integer(), 0);
    EXPECT_EQ(j["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"].integer(), 0);

    // The .gltf is the same JSON with the buffer as a data URI.
    ASSERT_EQ(run("gltf-export beast.mdl beast.gltf --skin=1:1"), 0);
    const std::string text = read_file(dir.file("beast.gltf"));
    JsonReader reader(text);
    const JsonValue t = reader.read();
    ASSERT_TRUE(reader.ok());
    const std::string uri = t["buffers"][0]["uri"].text;
    const std::string prefix = "data:application/octet-stream;base64,";
    ASSERT_EQ(uri.rfind(prefix, 0), 0u);
    EXPECT_TRUE(base64_decode(uri.substr(prefix.size())) == g.bin);
    EXPECT_EQ(t["accessors"].size(), j["accessors"].size());
    EXPECT_EQ(t["buffers"][0]["byteLength"].integer(), int(g.bin.size()));
}

// --frames picks the frames: the first becomes the mesh, the rest targets,
// and animations keep the keys of the frames that are there.
TEST_F(ToolExportTest, FramesChooseTheMeshAndTheTargets) {
    const std::vector<BuilderFrame> frames = frames_of(model);
    const struct {
        const char* option;
        int first;
        size_t targets, animations;
    } cases[] = {{"--frames=all", 0, 5, 4}, {"--frames=3", 3, 0, 0}, {"--frames=3-5", 3, 2, 3}, {"--frames=5-5", 5, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("gltf-export beast out.glb ") + c.option), 0) << c.option;
        const Gltf g = read_glb(read_file(dir.file("out.glb")));
        ASSERT_TRUE(g.ok) << c.option;
        const JsonValue& primitive = g.json["meshes"][0]["primitives"][0];
        EXPECT_EQ(primitive["targets"].size(), c.targets) << c.option;
        EXPECT_EQ(g.json["animations"].size(), c.animations) << c.option;
        const std::vector<double> base = accessor(g, primitive["attributes"]["POSITION"].integer());
        for (int v = 0; v < 7; ++v)
            EXPECT_NEAR(base[size_t(v) * 3 + 1], expected_position(frames[size_t(c.first)].vertices[size_t(source_vertex[v])])[1], 1e-4)
                << c.option;
    }
    // 3-5: the group's keys from its second frame, at 0, 0.3 - 0.25 and
    // 1 - 0.25.
    ASSERT_EQ(run("gltf-export beast out.glb --frames=3-5"), 0);
    const Gltf g = read_glb(read_file(dir.file("out.glb")));
    const std::vector<double> times = accessor(g, g.json["animations"][0]["samplers"][0]["input"].integer());
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(float(times[1]), float(double(0.3f) - 0.25));
    EXPECT_EQ(float(times[2]), 0.75f);
}

// The Khronos validator finds no error in the model exported whole, as
// .glb and as .gltf. It runs where npm's gltf-validator is installed
// (tools/install-deps.sh puts it in build-tools/).
TEST_F(ToolExportTest, TheKhronosValidatorFindsNoError) {
    std::string module;
    for (const std::string& place : {std::string(TARN_SOURCE_DIR "/build-tools/node_modules/gltf-validator")}) {
        if (file_exists(place + "/index.js")) module = place;
    }
    std::string global;
    if (module.empty() && run_command("npm root -g 2>/dev/null", &global) == 0) {
        while (!global.empty() && (global.back() == '\n' || global.back() == '\r')) global.pop_back();
        if (file_exists(global + "/gltf-validator/index.js")) module = global + "/gltf-validator";
    }
    std::string out;
    if (module.empty() || run_command("node --version", &out) != 0) GTEST_SKIP() << "npm's gltf-validator is not installed";
    write_file(dir.file("validate.js"),
               "const fs = require('fs');\n"
               "const validator = require('" + module + "');\n"
               "validator.validateBytes(new Uint8Array(fs.readFileSync(process.argv[2])))\n"
               "  .then(r => { console.log(r.issues.numErrors + ' errors ' + r.issues.numWarnings + ' warnings');\n"
               "               for (const m of r.issues.messages) console.log(m.severity, m.code, m.pointer || '');\n"
               "               process.exit(r.issues.numErrors ? 1 : 0); })\n"
               "  .catch(e => { console.log(String(e)); process.exit(2); });\n");
    for (const char* name : {"beast.glb", "beast.gltf"}) {
        ASSERT_EQ(run(std::string("gltf-export beast ") + name), 0) << name;
        std::string report;
        EXPECT_EQ(run_command("node validate.js " + std::string(name), &report), 0) << name << "\n" << report;
        EXPECT_EQ(report.rfind("0 errors 0 warnings", 0), 0u) << name << "\n" << report;
    }
}

// One frame as OBJ, read back by a small parser: every face corner gives
// the frame's position and the skin position the renderer samples there;
// the material names the skin picture written beside it.
TEST_F(ToolExportTest, ObjGivesBackTheFramesPositionsAndSkinCoordinates) {
    std::string errors;
    ASSERT_EQ(run("obj-export beast 3 out.obj --skin=1:1", &errors), 0) << errors;
    std::istringstream lines(read_file(dir.file("out.obj")));
    std::vector<std::array<double, 3>> v, vn;
    std::vector<std::array<double, 2>> vt;
    std::vector<std::array<int, 3>> corners;
    std::string line, mtllib, usemtl;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vn") {
            std::array<double, 3> p;
            words >> p[0] >> p[1] >> p[2];
            (kind == "v" ? v : vn).push_back(p);
        } else if (kind == "vt") {
            std::array<double, 2> p;
            words >> p[0] >> p[1];
            vt.push_back(p);
        } else if (kind == "f") {
            std::string corner;
            while (words >> corner) {
                std::array<int, 3> c{};
                ASSERT_EQ(std::sscanf(corner.c_str(), "%d/%d/%d", &c[0], &c[1], &c[2]), 3) << line;
                corners.push_back(c);
            }
        } else if (kind == "mtllib") {
            words >> mtllib;
        } else if (kind == "usemtl") {
            words >> usemtl;
        }
    }
    ASSERT_EQ(v.size(), 7u);
    ASSERT_EQ(vt.size(), 7u);
    ASSERT_EQ(vn.size(), 7u);
    ASSERT_EQ(corners.size(), 6u);
    const BuilderFrame frame = frames_of(model)[3];
    const int want_corners[6] = {0, 2, 1, 5, 2, 6};
    for (size_t k = 0; k < corners.size(); ++k) {
        const int i = corners[k][0] - 1;
        ASSERT_EQ(i, want_corners[k]);
        ASSERT_EQ(corners[k][1], corners[k][0]);
        const std::array<double, 3> want = expected_position(frame.vertices[size_t(source_vertex[i])]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[size_t(i)][size_t(c)], want[size_t(c)], 1e-6) << k;
        // The skin position counts rows from the bottom, as OBJ does.
        EXPECT_NEAR(vt[size_t(i)][0], (skin_s[i] + 0.5) / 8, 1e-9) << k;
        EXPECT_NEAR(1 - vt[size_t(i)][1], (skin_t[i] + 0.5) / 4, 1e-9) << k;
    }
    for (const auto& n : vn) EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-4);
    EXPECT_EQ(mtllib, "out.mtl");
    const std::string mtl = read_file(dir.file("out.mtl"));
    EXPECT_NE(mtl.find("newmtl " + usemtl + "\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("map_Kd out.png\n"), std::string::npos) << mtl;
    ASSERT_EQ(run("decode out.png skin.bmp"), 0);
    EXPECT_EQ(read_bmp(dir.file("skin.bmp")).bytes(),
              std::string(model.skins[1].pictures[1].begin(), model.skins[1].pictures[1].end()));
}

// Refusals name what is wrong and write nothing; a place that cannot be
// written is reported and leaves an old file as it was.
TEST_F(ToolExportTest, RefusesWhatItCannotDoAndKeepsOldFiles) {
    const struct {
        std::string arguments;
        std::string first_line;
    } cases[] = {
        {"gltf-export beast", "usage: tarn-tool gltf-export NAME OUT.(gltf|glb) [--frames=all|N|A-B] [--skin=N[:P]]"},
        {"gltf-export beast out.glb --frames=4-2", "usage: tarn-tool gltf-export NAME OUT.(gltf|glb) [--frames=all|N|A-B] [--skin=N[:P]]"},
        {"gltf-export beast out.glb --frames=x", "usage: tarn-tool gltf-export NAME OUT.(gltf|glb) [--frames=all|N|A-B] [--skin=N[:P]]"},
        {"gltf-export beast out.glb --size=3", "usage: tarn-tool gltf-export NAME OUT.(gltf|glb) [--frames=all|N|A-B] [--skin=N[:P]]"},
        {"gltf-export beast out.obj", "tarn-tool gltf-export: out.obj: the name must end in .gltf or .glb"},
        {"gltf-export beast out.glb --frames=2-6",
         "tarn-tool gltf-export: beast: frame 6 is not in the model (it has 6 frames, counted from 0)"},
        {"gltf-export beast out.glb --skin=2",
         "tarn-tool gltf-export: beast: skin 2 is not in the model (it has 2 skins, counted from 0)"},
        {"gltf-export beast out.glb --skin=1:2", "tarn-tool gltf-export: beast: skin 1 has 2 pictures, counted from 0"},
        {"gltf-export nothing out.glb", "tarn-tool gltf-export: nothing: Unable to open file"},
        {"gltf-export beast missing/out.glb", "tarn-tool gltf-export: Cannot write missing/out.glb: No such file or directory"},
        {"obj-export beast out.obj", "usage: tarn-tool obj-export NAME FRAME OUT.obj [--skin=N[:P]]"},
        {"obj-export beast x out.obj", "usage: tarn-tool obj-export NAME FRAME OUT.obj [--skin=N[:P]]"},
        {"obj-export beast 0 out.gltf", "tarn-tool obj-export: out.gltf: the name must end in .obj"},
        {"obj-export beast 6 out.obj", "tarn-tool obj-export: beast: frame 6 is not in the model (it has 6 frames, counted from 0)"},
        {"obj-export beast 0 out.obj --skin=9", "tarn-tool obj-export: beast: skin 9 is not in the model (it has 2 skins, counted from 0)"},
        {"obj-export beast 0 missing/out.obj", "tarn-tool obj-export: Cannot write missing/out.png: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors), 1) << c.arguments;
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first_line) << c.arguments;
        for (const char* name : {"out.glb", "out.obj", "out.mtl", "out.png", "out.gltf"})
            EXPECT_FALSE(file_exists(dir.file(name))) << c.arguments << " " << name;
    }
    // A write cut short by a file-size limit (512 bytes) is reported, and
    // the old file stays as it was.
    for (const char* command : {"gltf-export beast old.glb", "obj-export beast 0 old.obj"}) {
        write_file(dir.file("old.glb"), "old");
        write_file(dir.file("old.obj"), "old");
        std::string out, errors;
        EXPECT_EQ(run_command("ulimit -f 1; " + tool() + " " + command, &out, &errors), 1) << command;
        EXPECT_NE(errors.find("Cannot write old."), std::string::npos) << errors;
        EXPECT_EQ(read_file(dir.file("old.glb")), "old") << command;
        EXPECT_EQ(read_file(dir.file("old.obj")), "old") << command;
    }
}

} // namespace
