// tarn-tool thumbnail, as a file manager runs it: the picture's size and
// alpha channel, its transparent background, and that it reads no settings
// and writes nothing but the picture (the user's cached tables only read).
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_reader.h"
#include "support/mdl_builder.h"
#include "support/png_chunks.h"
#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

// The tool with a home of the test's own and no XDG variables.
int run_in(const std::string& home, const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command("env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME='" + home + "' " + tool() + " " + arguments, &out,
                       errors);
}

// Every path under a folder, sorted, with each file's size.
std::string listing(const std::string& folder) {
    std::string out;
    run_command("cd '" + folder + "' && find . -printf '%p %s\\n' | sort", &out);
    return out;
}

// Corpus models of both shapes, wide and tall: the longer side is SIZE,
// the corners are clear, the middle is drawn.
TEST(ToolThumbnail, ThePictureHasTheSizeAndAnAlphaChannel) {
    TARN_NEEDS_CORPUS();
    ScratchDir dir;
    const struct {
        const char* model;
        int size;
    } cases[] = {{"shambler.mdl", 256}, {"ogre.mdl", 128}, {"boss.mdl", 33}, {"armor.mdl", 1}};
    for (const auto& c : cases) {
        std::string errors;
        ASSERT_EQ(run_in(dir.path(), "thumbnail " + corpus_path(c.model) + " out.png " + std::to_string(c.size), &errors), 0)
            << c.model << errors;
        const PngInfo png = read_png_info(read_file(dir.file("out.png")));
        ASSERT_TRUE(png.valid) << c.model;
        EXPECT_EQ(png.colour_type, 6) << c.model; // RGBA
        EXPECT_EQ(png.bit_depth, 8) << c.model;
        EXPECT_EQ(std::max(png.width, png.height), uint32_t(c.size)) << c.model;
        EXPECT_GE(std::min(png.width, png.height), 1u) << c.model;
        if (c.size < 32) continue;
        ASSERT_EQ(run_in(dir.path(), "decode out.png out.bmp"), 0);
        const BmpPicture p = read_bmp(dir.file("out.bmp"));
        for (const auto& corner : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
            EXPECT_EQ(p.at(corner.first, corner.second), 255) << c.model << " " << corner.first << "," << corner.second;
        EXPECT_NE(p.at(p.width / 2, p.height / 2), 255) << c.model;
    }
}

// A settings file naming a Quake directory in the current folder and in
// the home changes nothing, and nothing is written but OUT: no settings,
// no cache, no temporary left.
TEST(ToolThumbnail, ReadsNoSettingsAndWritesOnlyThePicture) {
    ScratchDir dir;
    write_file(dir.file("square.mdl"), facing_square_model().bytes());
    write_file(dir.file("TARN.INI"), "quakedir=/nowhere\nvidmode=3\n");
    ASSERT_EQ(run_command("mkdir -p home/.config/tarn && printf 'quakedir=/nowhere\\n' > home/.config/tarn/TARN.INI",
                          nullptr),
              0);
    const std::string before = listing(dir.path());
    std::string errors;
    ASSERT_EQ(run_in(dir.file("home"), "thumbnail square.mdl out.png 64", &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::string after = listing(dir.path());
    const std::string png_line = "./out.png " + std::to_string(read_file(dir.file("out.png")).size()) + "\n";
    std::string expected = before;
    expected.insert(expected.find("./square.mdl"), png_line);
    EXPECT_EQ(after, expected);
}

// The user's cached colour table is used when it is there: a colormap of
// nothing but colour 0 draws the lit square black.
TEST(ToolThumbnail, UsesTheCachedColourTable) {
    ScratchDir dir;
    write_file(dir.file("square.mdl"), facing_square_model(100).bytes());
    ASSERT_EQ(run_in(dir.path(), "thumbnail square.mdl plain.png 64"), 0);
    ASSERT_EQ(run_in(dir.path(), "decode plain.png plain.bmp"), 0);
    ASSERT_EQ(run_command("mkdir -p .cache/tarn", nullptr), 0);
    write_file(dir.file(".cache/tarn/colormap.lmp"), std::string(64 * 256 + 1, '\0'));
    ASSERT_EQ(run_in(dir.path(), "thumbnail square.mdl dark.png 64"), 0);
    ASSERT_EQ(run_in(dir.path(), "decode dark.png dark.bmp"), 0);
    const BmpPicture plain = read_bmp(dir.file("plain.bmp")), dark = read_bmp(dir.file("dark.bmp"));
    ASSERT_EQ(plain.width, dark.width);
    const uint8_t middle_plain = plain.at(plain.width / 2, plain.height / 2);
    EXPECT_NE(middle_plain, 255);
    EXPECT_NE(middle_plain, 0);
    EXPECT_EQ(dark.at(dark.width / 2, dark.height / 2), 0);
}

TEST(ToolThumbnail, RefusesWhatItCannotDo) {
    ScratchDir dir;
    write_file(dir.file("square.mdl"), facing_square_model().bytes());
    write_file(dir.file("notes.txt"), "not a model");
    const struct {
        std::string arguments;
        std::string first_line;
    } cases[] = {
        {"thumbnail square.mdl out.png", "usage: tarn-tool thumbnail IN OUT.png SIZE"},
        {"thumbnail square.mdl out.png 0", "usage: tarn-tool thumbnail IN OUT.png SIZE"},
        {"thumbnail square.mdl out.png 4097", "usage: tarn-tool thumbnail IN OUT.png SIZE"},
        {"thumbnail square.mdl out.bmp 64", "tarn-tool thumbnail: out.bmp: the name must end in .png"},
        {"thumbnail missing.mdl out.png 64", "tarn-tool thumbnail: missing.mdl: Unable to open file"},
        {"thumbnail notes.txt out.png 64", "tarn-tool thumbnail: notes.txt: Not a valid MDL file"},
        {"thumbnail square.mdl none/out.png 64", "tarn-tool thumbnail: Cannot write none/out.png: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run_in(dir.path(), c.arguments, &errors), 1) << c.arguments;
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first_line) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.png"))) << c.arguments;
    }
}

} // namespace
