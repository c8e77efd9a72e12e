// tarn-tool skin-export and skin-import, run from the outside in a scratch
// directory with the demo data: a skin goes out as a picture and comes back
// into the model, unchanged when the picture was not touched.
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_reader.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

// Takes skins out of models with skin-export and puts them back with skin-import, then compares
// the resulting files byte for byte. Models are mostly passed through mdl-resave first, so that
// both sides of a comparison were written by the tool. The fixture makes the demo models in a
// scratch directory, where the commands use bare file names and the tests read the results through
// dir. The last test checks exit codes, messages and that refused commands leave no output.
std::string tool() { return built_program("tarn-tool"); }

int run(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " " + arguments, &out, errors);
}

// Without a line break find gives npos, and substr then returns the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class ToolSkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out, errors;
        ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    }
    ScratchDir dir;
};

// The model as mdl-resave writes it is what an untouched skin gives back,
// for every skin, through every picture kind that keeps all of its colours.
TEST_F(ToolSkinsTest, AnUnchangedSkinGivesTheSameModelBack) {
    // The skin counts are written out here, so together the models make 4 skins and, with three
    // picture kinds, 12 round trips.
    const struct {
        const char* model;
        int skins;
    } models[] = {{"progs/critter.mdl", 2}, {"progs/crate.mdl", 1}, {"progs/torch.mdl", 1}};
    for (const auto& m : models) {
        ASSERT_EQ(run(std::string("mdl-resave ") + m.model + " saved.mdl"), 0) << m.model;
        const std::string saved = read_file(dir.file("saved.mdl"));
        for (int skin = 0; skin < m.skins; ++skin)
            for (const char* kind : {"png", "bmp", "pcx"}) {
                const std::string picture = std::string("skin.") + kind;
                const std::string where = std::string(m.model) + " skin " + std::to_string(skin) + " " + kind;
                ASSERT_EQ(run("skin-export saved.mdl " + std::to_string(skin) + " " + picture), 0) << where;
                // ASSERT matters because the file names are reused: after a failed import, a
                // back.mdl from the round before could still be there and match.
                ASSERT_EQ(run("skin-import saved.mdl " + std::to_string(skin) + " " + picture + " back.mdl"), 0)
                    << where;
                EXPECT_TRUE(read_file(dir.file("back.mdl")) == saved) << where;
            }
    }
}

// Colour 255 only survives as PNG transparency; the other kinds warn.
TEST_F(ToolSkinsTest, ColourTwoFiftyFiveComesBackFromAPng) {
    MdlBuilder b = small_model({"a"});
    b.skins.clear();
    b.add_skin(255);
    // One pixel gets an ordinary colour, so the skin holds more than the 255 under test.
    b.skins[0].pictures[0][3] = 40;
    write_file(dir.file("pink.mdl"), b.bytes());
    ASSERT_EQ(run("mdl-resave pink.mdl saved.mdl"), 0);
    std::string errors;
    ASSERT_EQ(run("skin-export saved.mdl 0 skin.png", &errors), 0);
    // The PNG export must not print the note that the BMP export below does.
    EXPECT_EQ(errors, "");
    ASSERT_EQ(run("skin-import saved.mdl 0 skin.png back.mdl"), 0);
    EXPECT_TRUE(read_file(dir.file("back.mdl")) == read_file(dir.file("saved.mdl")));
    // The note is only a warning: the exit code is still 0.
    ASSERT_EQ(run("skin-export saved.mdl 0 skin.bmp", &errors), 0);
    EXPECT_EQ(errors, "tarn-tool skin-export: skin.bmp: note: the skin uses colour 255, which only a .png brings back\n");
}

// A painted skin replaces that skin only: the other skin and the geometry
// stay, and the model shows the new picture.
TEST_F(ToolSkinsTest, APaintedSkinReplacesOnlyItsOwnSkin) {
    ASSERT_EQ(run("mdl-resave progs/critter.mdl saved.mdl"), 0);
    // Skin 1 of the critter painted over skin 0.
    ASSERT_EQ(run("skin-export saved.mdl 1 painted.png"), 0);
    // The result goes to a new file, which leaves saved.mdl as the reference for the checks below.
    ASSERT_EQ(run("skin-import saved.mdl 0 painted.png back.mdl"), 0);
    // Both skins of the new model must now look like the old skin 1: skin 0 because it was painted
    // over, skin 1 because it was left alone.
    for (const char* skin : {"0", "1"}) {
        ASSERT_EQ(run(std::string("skin-export back.mdl ") + skin + " out.bmp"), 0);
        ASSERT_EQ(run("skin-export saved.mdl 1 want.bmp"), 0);
        EXPECT_TRUE(read_file(dir.file("out.bmp")) == read_file(dir.file("want.bmp"))) << skin;
    }
    const std::string saved = read_file(dir.file("saved.mdl")), back = read_file(dir.file("back.mdl"));
    // The new picture has the size of the old one, so the file must not grow or shrink.
    ASSERT_EQ(saved.size(), back.size());
    // Guards against an import that does nothing, and shows that the critter's two skins differ in
    // the first place.
    EXPECT_NE(saved, back);
}

// With --scale a picture of another size is fitted to the skins' size,
// each texel the nearest of the picture's, as a dropped skin is, and the
// note says so; the other skin stays.
TEST_F(ToolSkinsTest, ScaleFitsAPictureOfAnotherSize) {
    ASSERT_EQ(run("skin-export progs/crate.mdl 0 small.bmp"), 0);
    ASSERT_EQ(run("skin-export progs/critter.mdl 1 other.bmp"), 0);
    std::string errors;
    ASSERT_EQ(run("skin-import progs/critter.mdl 0 small.bmp out.mdl --scale", &errors), 0) << errors;
    EXPECT_EQ(errors, "tarn-tool skin-import: small.bmp: note: the picture is 128 x 64, scaled to the skin's 192 x 96\n");
    ASSERT_EQ(run("skin-export out.mdl 0 got.bmp"), 0);
    const BmpPicture small = read_bmp(dir.file("small.bmp")), got = read_bmp(dir.file("got.bmp"));
    ASSERT_EQ(got.width, 192);
    ASSERT_EQ(got.height, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 192; ++x) ASSERT_EQ(got.at(x, y), small.at(x * 128 / 192, y * 64 / 96)) << x << "," << y;
    ASSERT_EQ(run("skin-export out.mdl 1 kept.bmp"), 0);
    EXPECT_TRUE(read_file(dir.file("kept.bmp")) == read_file(dir.file("other.bmp")));
    // A picture of the right size is taken as it is, with no note.
    ASSERT_EQ(run("skin-import progs/critter.mdl 0 other.bmp same.mdl --scale", &errors), 0);
    EXPECT_EQ(errors, "");
}

TEST_F(ToolSkinsTest, RefusesWhatItCannotDo) {
    ASSERT_EQ(run("skin-export progs/crate.mdl 0 small.png"), 0);
    const struct {
        std::string arguments;
        std::string first_line;
    } cases[] = {
        {"skin-export progs/critter.mdl 0", "usage: tarn-tool skin-export NAME INDEX[:N] OUT.(bmp|png|pcx|gif)"},
        {"skin-export progs/critter.mdl -1 out.png", "usage: tarn-tool skin-export NAME INDEX[:N] OUT.(bmp|png|pcx|gif)"},
        {"skin-export progs/critter.mdl 2 out.png",
         "tarn-tool skin-export: progs/critter.mdl: skin 2 is not in the model (it has 2 skins, counted from 0)"},
        {"skin-export progs/critter.mdl 0 out.jpg",
         "tarn-tool skin-export: out.jpg: cannot write pictures of this kind (the name must end in .bmp, .png, .gif "
         "or .pcx)"},
        {"skin-export nothing.mdl 0 out.png", "tarn-tool skin-export: nothing.mdl: Unable to open file"},
        {"skin-import progs/critter.mdl 0 out.png", "usage: tarn-tool skin-import NAME INDEX[:N] PICTURE OUT.mdl [--scale]"},
        {"skin-import progs/critter.mdl 5 small.png out.mdl",
         "tarn-tool skin-import: progs/critter.mdl: skin 5 is not in the model (it has 2 skins, counted from 0)"},
        {"skin-import progs/critter.mdl 0 small.png out.mdl",
         "tarn-tool skin-import: small.png: the picture is 128 x 64, the model's skins are 192 x 96"},
        {"skin-import progs/critter.mdl 0 small.png out.mdl --scaled",
         "usage: tarn-tool skin-import NAME INDEX[:N] PICTURE OUT.mdl [--scale]"},
        {"skin-import progs/critter.mdl 0 TARN.INI out.mdl", "tarn-tool skin-import: TARN.INI: Not a picture TARN reads"},
        {"skin-import progs/critter.mdl 0 missing.png out.mdl", "tarn-tool skin-import: missing.png: "},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors), 1) << c.arguments;
        if (c.first_line.back() == ' ')
            EXPECT_EQ(errors.rfind(c.first_line, 0), 0u) << c.arguments << ": " << errors;
        else
            EXPECT_EQ(first_line(errors), c.first_line) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.png"))) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.mdl"))) << c.arguments;
    }
}

} // namespace

namespace {

// A skin group is one skin whose pictures are named INDEX:PICTURE; INDEX
// alone is its first picture.
TEST_F(ToolSkinsTest, NamesThePicturesOfASkinGroup) {
    MdlBuilder b = small_model();
    b.skins.push_back(builder_skin_group(b, {0.1f, 0.2f, 0.3f}, 20));
    write_file(dir.file("group.mdl"), b.bytes());
    // Each picture goes out by its own name; INDEX alone is picture 0.
    const struct {
        const char* index;
        uint8_t fill;
    } pictures[] = {{"0", 7}, {"1", 20}, {"1:0", 20}, {"1:1", 21}, {"1:2", 22}};
    for (const auto& p : pictures) {
        ASSERT_EQ(run(std::string("skin-export group.mdl ") + p.index + " out.bmp"), 0) << p.index;
        const BmpPicture picture = read_bmp(dir.file("out.bmp"));
        ASSERT_EQ(picture.pixels.size(), 32u) << p.index;
        EXPECT_EQ(+picture.pixels[0], +p.fill) << p.index;
    }
    // A picture painted back into the group's second picture changes it
    // alone, and the group stays a group of three.
    ASSERT_EQ(run("skin-export group.mdl 0 first.bmp"), 0);
    ASSERT_EQ(run("skin-import group.mdl 1:1 first.bmp back.mdl"), 0);
    for (const auto& p : pictures) {
        ASSERT_EQ(run(std::string("skin-export back.mdl ") + p.index + " out.bmp"), 0) << p.index;
        const uint8_t want = std::string(p.index) == "1:1" ? 7 : p.fill;
        EXPECT_EQ(+read_bmp(dir.file("out.bmp")).pixels[0], +want) << p.index;
    }
    std::string out, errors;
    ASSERT_EQ(run_command(tool() + " mdl-info back.mdl", &out, &errors), 0) << errors;
    EXPECT_NE(out.find("{\"first_picture\": 1, \"picture_count\": 3, \"group\": true, \"intervals\": [0.100000001, 0.200000003, 0.300000012]}"),
              std::string::npos)
        << out;
    // render --skin takes the same names.
    ASSERT_EQ(run("render group.mdl a.bmp --size=64x48 --skin=1:2"), 0);
    ASSERT_EQ(run("render group.mdl b.bmp --size=64x48 --skin=1:0"), 0);
    EXPECT_NE(read_file(dir.file("a.bmp")), read_file(dir.file("b.bmp")));

    const struct {
        const char* arguments;
        const char* first_line;
    } refusals[] = {
        {"skin-export group.mdl 1:3 out.bmp", "tarn-tool skin-export: group.mdl: skin 1 has 3 pictures, counted from 0"},
        {"skin-export group.mdl 0:1 out.bmp", "tarn-tool skin-export: group.mdl: skin 0 has 1 picture, counted from 0"},
        {"skin-export group.mdl 2:0 out.bmp",
         "tarn-tool skin-export: group.mdl: skin 2 is not in the model (it has 2 skins, counted from 0)"},
        {"skin-export group.mdl 1: out.bmp", "usage: tarn-tool skin-export NAME INDEX[:N] OUT.(bmp|png|pcx|gif)"},
        {"skin-import group.mdl 1:9 first.bmp out.mdl",
         "tarn-tool skin-import: group.mdl: skin 1 has 3 pictures, counted from 0"},
        {"render group.mdl out.bmp --skin=1:3", "tarn-tool render: group.mdl: skin 1 has 3 pictures, counted from 0"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(run(r.arguments, &errors), 1) << r.arguments;
        EXPECT_EQ(first_line(errors), r.first_line) << r.arguments;
    }
}

} // namespace
