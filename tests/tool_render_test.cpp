// tarn-tool render, run from the outside in a scratch directory that holds
// the demo game directory, so that its models are found by their names.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

int render(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " render " + arguments, &out, errors);
}

class ToolRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out, errors;
        ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    }
    ScratchDir dir;
};

const std::string critter = "progs/critter.mdl";

TEST_F(ToolRenderTest, DrawsTheModelInTheMiddleOfAPictureOfTheGivenSize) {
    ASSERT_EQ(render(critter + " out.bmp --size=322x240"), 0);
    const BmpPicture p = read_bmp(dir.file("out.bmp"));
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

TEST_F(ToolRenderTest, TheDefaultPictureIs640By480) {
    ASSERT_EQ(render("progs/crate.mdl out.bmp"), 0);
    const BmpPicture p = read_bmp(dir.file("out.bmp"));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
}

TEST_F(ToolRenderTest, EachModeAndViewDrawsItsOwnPicture) {
    const char* options[] = {
        "--lighting=0", "--lighting=1", "--lighting=2", "--translucent", "--wireframe=overlay",
        "--view=0",     "--view=1",     "--view=4",     "--yaw=1024",    "--frame=10",
        "--skin=1",     "--top=9 --bottom=4",
    };
    std::set<std::string> pictures;
    for (const char* o : options) {
        ASSERT_EQ(render(critter + " out.bmp --size=80x60 " + o), 0) << o;
        const BmpPicture p = read_bmp(dir.file("out.bmp"));
        ASSERT_EQ(p.width, 80) << o;
        pictures.insert(p.bytes());
    }
    EXPECT_EQ(pictures.size(), std::size(options));
}

TEST_F(ToolRenderTest, WireframeOnlyShowsTheEdgesInTheirColours) {
    // Right after loading no vertex is in scope: every edge is colour 4.
    ASSERT_EQ(render(critter + " out.bmp --size=80x60 --wireframe=only"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours(), (std::set<uint8_t>{0, 4}));
    // With the whole model chosen, edges inside its objects are 132, and
    // the markers of the vertices directly in object 0 (none) do not show.
    ASSERT_EQ(render(critter + " out.bmp --size=80x60 --wireframe=only --object=0 --markers"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours(), (std::set<uint8_t>{0, 132}));
    // Object 1 chosen: its own vertices are marked in 251.
    ASSERT_EQ(render(critter + " out.bmp --size=80x60 --wireframe=only --object=1 --markers"), 0);
    EXPECT_EQ(read_bmp(dir.file("out.bmp")).colours().count(251), 1u);
}

// The output's extension picks the format; PNG and PCX decode back to the
// BMP's pixels, the GIF is one frame of the screen's size.
TEST_F(ToolRenderTest, TheOutputsExtensionChoosesTheFormat) {
    ASSERT_EQ(render(critter + " out.bmp --size=81x61"), 0);
    const BmpPicture bmp = read_bmp(dir.file("out.bmp"));
    const struct {
        const char* name;
        std::string magic;
    } kinds[] = {{"out.png", "\x89PNG"}, {"OUT.PCX", "\x0a\x05\x01\x08"}, {"out.Gif", "GIF89a"}};
    for (const auto& k : kinds) {
        ASSERT_EQ(render(critter + " " + k.name + " --size=81x61"), 0) << k.name;
        EXPECT_EQ(read_file(dir.file(k.name)).substr(0, k.magic.size()), k.magic) << k.name;
        if (k.magic == "GIF89a") continue; // not a picture TARN reads
        std::string out, errors;
        ASSERT_EQ(run_command(tool() + " decode " + k.name + " back.bmp", &out, &errors), 0) << errors;
        EXPECT_TRUE(read_bmp(dir.file("back.bmp")).pixels == bmp.pixels) << k.name;
    }
    std::string errors;
    EXPECT_EQ(render(critter + " out.jpg", &errors), 1);
    EXPECT_EQ(errors,
              "tarn-tool render: out.jpg: cannot write pictures of this kind (the name must end in .bmp, .png, .gif or "
              ".pcx)\n");
    EXPECT_FALSE(file_exists(dir.file("out.jpg")));
}

// Each refusal: exit code 1, no picture, and a first line on standard error
// that names the tool, the sub-command and (where one is to blame) the file.
TEST_F(ToolRenderTest, RefusesWhatItCannotDo) {
    const std::string usage = "usage: tarn-tool render NAME OUT.(bmp|png|gif|pcx) ";
    const struct {
        std::string arguments;
        std::string first_line; // a prefix when it ends with a space
    } cases[] = {
        {critter, usage}, // no output name
        {critter + " out.bmp extra.bmp", usage},
        {critter + " out.bmp --size=0x10", "tarn-tool render: bad option --size=0x10"},
        {critter + " out.bmp --size=64", "tarn-tool render: bad option --size=64"},
        {critter + " out.bmp --view=3", "tarn-tool render: bad option --view=3"},
        {critter + " out.bmp --lighting=5", "tarn-tool render: bad option --lighting=5"},
        {critter + " out.bmp --wireframe=maybe", "tarn-tool render: bad option --wireframe=maybe"},
        {critter + " out.bmp --top=14", "tarn-tool render: bad option --top=14"},
        {critter + " out.bmp --frame=-1", "tarn-tool render: bad option --frame=-1"},
        {critter + " out.bmp --colour=3", "tarn-tool render: bad option --colour=3"},
        {critter + " out.bmp --object=999", "tarn-tool render: progs/critter.mdl: the model has 8 objects"},
        {critter + " out.bmp --skin=99", "tarn-tool render: progs/critter.mdl: the model has 2 skins"},
        {critter + " out.bmp --frame=100000", "tarn-tool render: progs/critter.mdl: the model has 28 frames"},
        {"nothing-here.mdl out.bmp", "tarn-tool render: nothing-here.mdl: Unable to open file"},
        {"TARN.INI out.bmp", "tarn-tool render: TARN.INI: Not a valid MDL file"},
        {critter + " no-such-dir/out.bmp --size=8x8", "tarn-tool render: Cannot write no-such-dir/out.bmp: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(render(c.arguments, &errors), 1) << c.arguments;
        const std::string first = errors.substr(0, errors.find('\n'));
        if (c.first_line.back() == ' ')
            EXPECT_EQ(first.compare(0, c.first_line.size(), c.first_line), 0) << c.arguments << ": " << errors;
        else
            EXPECT_EQ(first, c.first_line) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.bmp"))) << c.arguments;
    }
}

// Real models, whose sizes and shapes no made-up model has.
TEST_F(ToolRenderTest, RealModelsDraw) {
    TARN_NEEDS_CORPUS();
    for (const char* name : {"player.mdl", "shambler.mdl", "boss.mdl", "flame.mdl"}) {
        ASSERT_EQ(render(corpus_path(name) + " out.bmp --size=160x120 --wireframe=overlay --markers"), 0) << name;
        const BmpPicture p = read_bmp(dir.file("out.bmp"));
        ASSERT_EQ(p.width, 160) << name;
        EXPECT_GT(p.colours().size(), 2u) << name;
    }
    ASSERT_EQ(render(corpus_path("player.mdl") + " out.bmp --size=80x60"), 0);
    EXPECT_NE(read_bmp(dir.file("out.bmp")).at(40, 30), 0);
}

} // namespace
