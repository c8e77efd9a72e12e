// tarn-tool thumbs, run from the outside in a scratch directory with the
// demo data: every model of a folder or an archive on one sheet, each cell
// the picture render makes of it, with the model's name beneath.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

int run(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " " + arguments, &out, errors);
}

class ToolThumbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out, errors;
        ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    }
    ScratchDir dir;
};

// The sheet's layout: a 4-pixel gap around and between cells, each cell the
// picture and a line of text (the built-in font is 14 high, 2 more).
constexpr int32_t gap = 4, label = 16;

TEST_F(ToolThumbsTest, AnArchiveGivesOneCellPerModelAsRenderDrawsIt) {
    std::string errors;
    ASSERT_EQ(run("thumbs id1/pak0.pak sheet.bmp --size=80x60 --columns=2", &errors), 0) << errors;
    EXPECT_EQ(errors, ""); // no progress when standard error is not a terminal
    const BmpPicture sheet = read_bmp(dir.file("sheet.bmp"));
    // Three models, by name: crate, critter, torch; two columns, two rows.
    ASSERT_EQ(sheet.width, 2 * (80 + gap) + gap);
    ASSERT_EQ(sheet.height, 2 * (60 + label + gap) + gap);
    const char* models[] = {"progs/crate.mdl", "progs/critter.mdl", "progs/torch.mdl"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(run(std::string("render ") + models[i] + " cell.bmp --size=80x60"), 0);
        const BmpPicture cell = read_bmp(dir.file("cell.bmp"));
        const int32_t x = gap + i % 2 * (80 + gap), y = gap + i / 2 * (60 + label + gap);
        EXPECT_TRUE(sheet.block(x, y, 80, 60) == cell.pixels) << models[i];
        // The name is written under the picture.
        const std::vector<uint8_t> name = sheet.block(x, y + 60, 80, label);
        EXPECT_NE(std::count(name.begin(), name.end(), name[0]), long(name.size())) << models[i];
    }
    // The fourth place of the grid stays background.
    const std::vector<uint8_t> empty = sheet.block(gap + 80 + gap, gap + 60 + label + gap, 80, 60 + label);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), sheet.at(0, 0)), long(empty.size()));
}

TEST_F(ToolThumbsTest, AFolderAndItsSubfoldersWithAModelThatDoesNotLoad) {
    std::filesystem::create_directories("models/sub");
    write_file("models/a.mdl", small_model({"one"}).bytes());
    write_file("models/b.mdl", "not a model");
    write_file("models/sub/c.MDL", small_model({"two"}).bytes());
    write_file("models/notes.txt", "skipped");
    std::string errors;
    ASSERT_EQ(run("thumbs models sheet.bmp --size=64x48", &errors), 0) << errors;
    const BmpPicture sheet = read_bmp(dir.file("sheet.bmp"));
    // Three cells in a row (fewer models than the default columns).
    ASSERT_EQ(sheet.width, 3 * (64 + gap) + gap);
    ASSERT_EQ(sheet.height, 64 / 64 * (48 + label + gap) + gap);
    // The cell of the file that is no model is filled with one colour under
    // its text, unlike the black of a pane.
    const uint8_t failed = sheet.at(gap + 64 + gap + 1, gap + 47);
    EXPECT_NE(failed, 0);
    EXPECT_NE(failed, sheet.at(0, 0));
    EXPECT_EQ(sheet.at(gap, gap), 0);
    EXPECT_EQ(sheet.at(gap + 2 * (64 + gap), gap), 0);
}

// Links to folders are followed, but each folder is visited once: a link to
// an ancestor or to the folder itself ends there instead of running on.
TEST_F(ToolThumbsTest, LinksThatLoopAreVisitedOnce) {
    std::filesystem::create_directories("models/sub");
    write_file("models/a.mdl", small_model({"one"}).bytes());
    write_file("models/sub/c.mdl", small_model({"two"}).bytes());
    std::filesystem::create_directory_symlink(".", "models/self");
    std::filesystem::create_directory_symlink("..", "models/sub/up");
    std::filesystem::create_directory_symlink("sub", "models/again");
    std::string out, errors;
    ASSERT_EQ(run_command("timeout 60 " + tool() + " thumbs models sheet.bmp --size=64x48", &out, &errors), 0) << errors;
    const BmpPicture sheet = read_bmp(dir.file("sheet.bmp"));
    EXPECT_EQ(sheet.width, 2 * (64 + gap) + gap) << "two models, each once";
}

TEST_F(ToolThumbsTest, WritesTheFormatItsNameAsks) {
    ASSERT_EQ(run("thumbs id1/pak0.pak sheet.png --size=40x30"), 0);
    EXPECT_EQ(read_file(dir.file("sheet.png")).substr(1, 3), "PNG");
    ASSERT_EQ(run("decode sheet.png decoded.bmp"), 0);
    ASSERT_EQ(run("thumbs id1/pak0.pak sheet.bmp --size=40x30"), 0);
    EXPECT_TRUE(read_bmp(dir.file("decoded.bmp")).pixels == read_bmp(dir.file("sheet.bmp")).pixels);
}

// On a terminal (here the one `script` gives it) a count and a bar.
TEST_F(ToolThumbsTest, ShowsProgressOnATerminal) {
    std::string out;
    if (run_command("command -v script", &out) != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    ASSERT_EQ(run_command("script -qec '" + tool() + " thumbs id1/pak0.pak sheet.png' /dev/null", &out), 0) << out;
    const std::string bar = std::string(10, '#') + std::string(20, '.');
    EXPECT_NE(out.find("\r1/3 [" + bar + "]"), std::string::npos) << out;
    EXPECT_NE(out.find("\r3/3 [" + std::string(30, '#') + "]"), std::string::npos) << out;
}

TEST_F(ToolThumbsTest, RefusesWhatItCannotDo) {
    std::filesystem::create_directories("empty");
    std::filesystem::create_directories("broken");
    write_file("broken/x.mdl", "IDPO");
    const struct {
        std::string arguments;
        std::string first_line;
    } cases[] = {
        {"thumbs id1/pak0.pak", "usage: tarn-tool thumbs DIR|FILE.pak OUT.(png|bmp|gif|pcx) [--size=WxH] [--columns=N]"},
        {"thumbs id1/pak0.pak out.png --columns=0", "tarn-tool thumbs: bad option --columns=0"},
        {"thumbs id1/pak0.pak out.png --size=10", "tarn-tool thumbs: bad option --size=10"},
        {"thumbs id1/pak0.pak out.png --frame=1", "tarn-tool thumbs: bad option --frame=1"},
        {"thumbs id1/pak0.pak out.tga",
         "tarn-tool thumbs: out.tga: cannot write pictures of this kind (the name must end in .bmp, .png, .gif or .pcx)"},
        {"thumbs nowhere out.png", "tarn-tool thumbs: nowhere: neither a folder nor a readable PAK archive"},
        {"thumbs TARN.INI out.png", "tarn-tool thumbs: TARN.INI: neither a folder nor a readable PAK archive"},
        {"thumbs empty out.png", "tarn-tool thumbs: empty: holds no models"},
        {"thumbs broken out.png", "tarn-tool thumbs: broken: no model could be loaded"},
        {"thumbs id1/pak0.pak no/such/out.png", "tarn-tool thumbs: Cannot write no/such/out.png: "},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors), 1) << c.arguments;
        const std::string first = errors.substr(0, errors.find('\n'));
        if (c.first_line.back() == ' ')
            EXPECT_EQ(first.rfind(c.first_line, 0), 0u) << c.arguments << ": " << errors;
        else
            EXPECT_EQ(first, c.first_line) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.png"))) << c.arguments;
    }
}

} // namespace
