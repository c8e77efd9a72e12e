// tarn-tool cat, pak-list and pak-extract from the outside, on a Quake
// layout made in the test: quakedir names a game directory with pak0.pak.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/pak_builder.h"
#include "support/test_support.h"

namespace {

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

class ToolFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        palette = read_file(shared_path("data/quake-palette.lmp"));
        ASSERT_EQ(palette.size(), 768u);
        std::filesystem::create_directories(dir.file("quake/id1"));
        pak = pak_bytes({{"gfx/palette.lmp", palette}, {"progs/player.mdl", "IDPO player"}, {"progs/eyes.mdl", "IDPO eyes"}});
        write_file(dir.file("quake/id1/pak0.pak"), pak);
        // The form the program stores: a DOS path ending with a backslash.
        settings = "quakedir=C:" + dos(dir.path()) + "\\QUAKE\\ID1\\\r\nvidmode=2 ; mine\r\n";
        write_file(dir.file("TARN.INI"), settings);
    }
    void TearDown() override { EXPECT_EQ(read_file(dir.file("TARN.INI")), settings) << "TARN.INI was rewritten"; }

    static std::string dos(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    ToolRun tool(const std::string& arguments) {
        ToolRun r;
        r.code = run_command(built_program("tarn-tool") + " " + arguments, &r.out, &r.err);
        return r;
    }
    static void expect_failure(const ToolRun& r, const std::string& what) {
        EXPECT_EQ(r.code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        ASSERT_FALSE(r.err.empty()) << what;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    }

    ScratchDir dir;
    std::string palette, pak, settings;
};

TEST_F(ToolFilesTest, CatFindsThePaletteInTheArchiveAndALooseFileFirst) {
    for (const char* name : {"gfx/palette.lmp", "GFX\\PALETTE.LMP"}) {
        const ToolRun r = tool(std::string("cat '") + name + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, palette) << name;
    }
    std::filesystem::create_directories(dir.file("quake/id1/gfx"));
    write_file(dir.file("quake/id1/gfx/palette.lmp"), "loose palette");
    EXPECT_EQ(tool("cat gfx/palette.lmp").out, "loose palette");
    write_file(dir.file("gfx.lmp"), "in the current directory");
    EXPECT_EQ(tool("cat gfx.lmp").out, "in the current directory");
}

TEST_F(ToolFilesTest, CatThroughAnArchiveNamedInThePath) {
    EXPECT_EQ(tool("cat 'quake/id1/PAK0.PAK\\progs\\player.mdl'").out, "IDPO player");
    EXPECT_EQ(tool("cat 'pak0.pak\\progs\\eyes.mdl'").out, "IDPO eyes"); // through the game directory
    expect_failure(tool("cat 'quake/id1/pak0.pak/progs/player.mdl'"), "slash after .pak");
    expect_failure(tool("cat progs/missing.mdl"), "missing entry");
    expect_failure(tool("cat"), "no name");
}

TEST_F(ToolFilesTest, PakListShowsTheSortedDirectory) {
    const ToolRun r = tool("pak-list quake/id1/pak0.pak");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "791 9 progs/eyes.mdl\n780 11 progs/player.mdl\n12 768 gfx/palette.lmp\n");
    EXPECT_EQ(tool("pak-list pak0.pak").out, r.out);
    expect_failure(tool("pak-list TARN.INI"), "not an archive");
    expect_failure(tool("pak-list nothing.pak"), "missing archive");
    std::string damaged = pak;
    set_le32(&damaged, 8, 64 * 100);
    write_file(dir.file("damaged.pak"), damaged);
    expect_failure(tool("pak-list damaged.pak"), "damaged archive");
}

TEST_F(ToolFilesTest, PakExtractCopiesOneEntry) {
    ToolRun r = tool("pak-extract pak0.pak GFX/PALETTE.LMP out.lmp");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.lmp")), palette);
    write_file(dir.file("keep.mdl"), "keep");
    expect_failure(tool("pak-extract pak0.pak progs/none.mdl keep.mdl"), "missing entry");
    EXPECT_EQ(read_file(dir.file("keep.mdl")), "keep");
    expect_failure(tool("pak-extract pak0.pak progs/eyes.mdl no/such/dir/out.mdl"), "unwritable output");
    expect_failure(tool("pak-extract pak0.pak progs/eyes.mdl"), "too few arguments");
    expect_failure(tool("pak-extract none.pak progs/eyes.mdl out.mdl"), "missing archive");
    EXPECT_FALSE(file_exists(dir.file("out.mdl")));
}

TEST_F(ToolFilesTest, WithoutSettingsOnlyPlainFilesResolve) {
    std::filesystem::remove(dir.file("TARN.INI"));
    write_file(dir.file("plain.txt"), "plain");
    EXPECT_EQ(tool("cat plain.txt").out, "plain");
    expect_failure(tool("cat gfx/palette.lmp"), "no Quake directory");
    EXPECT_FALSE(file_exists(dir.file("TARN.INI")));
    write_file(dir.file("TARN.INI"), settings); // for the check on the way out
}

} // namespace
