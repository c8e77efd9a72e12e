// tarn-tool render, run from the outside in a scratch directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

int render(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " render " + arguments, &out, errors);
}

std::string corpus(const std::string& name) { return shared_path("corpus/blockquake/" + name); }

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The palette indices of an 8-bit BMP, top row first.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
    std::set<uint8_t> colours() const { return {pixels.begin(), pixels.end()}; }
    // The pixels as one string, to tell pictures apart.
    std::string bytes() const { return {pixels.begin(), pixels.end()}; }
};

Picture read_bmp(const std::string& path) {
    const std::string b = read_file(path);
    Picture p;
    if (b.size() < 1080 || b.compare(0, 2, "BM") != 0) return p;
    p.width = int32_t(le32(b, 18));
    p.height = int32_t(le32(b, 22));
    const size_t stride = (size_t(p.width) + 3) & ~size_t(3);
    const size_t offset = le32(b, 10);
    if (b.size() < offset + stride * size_t(p.height)) return Picture{};
    for (int32_t y = 0; y < p.height; ++y) {
        const size_t row = offset + stride * size_t(p.height - 1 - y);
        p.pixels.insert(p.pixels.end(), b.begin() + long(row), b.begin() + long(row + size_t(p.width)));
    }
    return p;
}

TEST(ToolRender, DrawsTheModelInTheMiddleOfAPictureOfTheGivenSize) {
    ScratchDir dir;
    ASSERT_EQ(render(corpus("player.mdl") + " out.bmp --size=322x240"), 0);
    const Picture p = read_bmp(dir.file("out.bmp"));
    ASSERT_EQ(p.width, 322);  // rows padded to 4 bytes in the file
    ASSERT_EQ(p.height, 240);
    EXPECT_EQ(p.at(0, 0), 0);  // the pane is cleared to colour 0
    EXPECT_EQ(p.at(321, 0), 0);
    EXPECT_EQ(p.at(0, 239), 0);
    EXPECT_NE(p.at(160, 120), 0);  // and the model is in front of the eye
    EXPECT_GT(p.colours().size(), 20u);
    // The lighting map is cached beside the colour tables, as at start-up.
    EXPECT_EQ(read_file(dir.file("phong.lmp")).size(), 65544u);
    EXPECT_TRUE(file_exists(dir.file("colormap.lmp")));
}

TEST(ToolRender, TheDefaultPictureIs640By480) {
    ScratchDir dir;
    ASSERT_EQ(render(corpus("armor.mdl") + " out.bmp"), 0);
    const Picture p = read_bmp(dir.file("out.bmp"));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
}

TEST(ToolRender, EachModeAndViewDrawsItsOwnPicture) {
    ScratchDir dir;
    const char* options[] = {
        "--lighting=0", "--lighting=1", "--lighting=2", "--translucent", "--wireframe=overlay",
        "--view=0", "--view=1", "--view=4", "--yaw=1024", "--frame=3", "--top=9 --bottom=4",
    };
    std::set<std::string> pictures;
    for (const char* o : options) {
        ASSERT_EQ(render(corpus("player.mdl") + " out.bmp --size=80x60 " + o), 0) << o;
        const Picture p = read_bmp(dir.file("out.bmp"));
        ASSERT_EQ(p.width, 80) << o;
        pictures.insert(p.bytes());
    }
    EXPECT_EQ(pictures.size(), std::size(options));
}

TEST(ToolRender, WireframeOnlyShowsTheEdgesInTheirColours) {
    ScratchDir dir;
    // Right after loading no vertex is in scope: every edge is colour 4.
    ASSERT_EQ(render(corpus("shambler.mdl") + " out.bmp --size=80x60 --wireframe=only"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours(), (std::set<uint8_t>{0, 4}));
    // With the whole model chosen, edges inside its objects are 132, and
    // the markers of the vertices directly in object 0 (none) do not show.
    ASSERT_EQ(render(corpus("shambler.mdl") + " out.bmp --size=80x60 --wireframe=only --object=0 --markers"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours(), (std::set<uint8_t>{0, 132}));
    // Object 1 chosen: its own vertices are marked in 251.
    ASSERT_EQ(render(corpus("shambler.mdl") + " out.bmp --size=80x60 --wireframe=only --object=1 --markers"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours().count(251), 1u);
}

TEST(ToolRender, RefusesWhatItCannotDo) {
    ScratchDir dir;
    const std::string cases[] = {
        corpus("player.mdl"),                                        // no output name
        corpus("player.mdl") + " out.bmp --size=0x10",
        corpus("player.mdl") + " out.bmp --size=64",
        corpus("player.mdl") + " out.bmp --view=3",
        corpus("player.mdl") + " out.bmp --lighting=5",
        corpus("player.mdl") + " out.bmp --wireframe=maybe",
        corpus("player.mdl") + " out.bmp --top=14",
        corpus("player.mdl") + " out.bmp --frame=-1",
        corpus("player.mdl") + " out.bmp --colour=3",
        corpus("player.mdl") + " out.bmp --object=999",
        corpus("player.mdl") + " out.bmp --skin=99",
        corpus("player.mdl") + " out.bmp --frame=100000",
        "nothing-here.mdl out.bmp",
    };
    for (const std::string& c : cases) {
        std::string errors;
        EXPECT_EQ(render(c, &errors), 1) << c;
        EXPECT_FALSE(errors.empty()) << c;
        EXPECT_FALSE(file_exists(dir.file("out.bmp"))) << c;
    }
    std::string errors;
    render("nothing-here.mdl out.bmp", &errors);
    EXPECT_NE(errors.find("Unable to open file"), std::string::npos);
}

TEST(ToolRender, AnOutputThatCannotBeWrittenFails) {
    ScratchDir dir;
    std::string errors;
    EXPECT_EQ(render(corpus("player.mdl") + " no-such-dir/out.bmp --size=8x8", &errors), 1);
    EXPECT_NE(errors.find("cannot write"), std::string::npos);
}

} // namespace
