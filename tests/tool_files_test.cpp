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

// Each test gets its own scratch directory, which is also the working directory of the tool it
// starts, so relative names in the arguments and dir.file() mean the same place. SetUp lays out
// the game directory and TARN.INI, and TearDown compares TARN.INI before the dir member removes
// everything.
class ToolFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        palette = read_file(test_data_path("quake-palette.lmp"));
        ASSERT_EQ(palette.size(), 768u);
        std::filesystem::create_directories(dir.file("quake/id1"));
        // The order and lengths here fix the positions pak-list is expected to print, so changing
        // an entry means changing those numbers too.
        pak = pak_bytes({{"gfx/palette.lmp", palette}, {"progs/player.mdl", "IDPO player"}, {"progs/eyes.mdl", "IDPO eyes"}});
        write_file(dir.file("quake/id1/pak0.pak"), pak);
        // The form the program stores: a DOS path ending with a backslash.
        settings = "quakedir=C:" + dos(dir.path()) + "\\QUAKE\\ID1\\\r\nvidmode=2 ; mine\r\n";
        // The stored path is in capitals behind a drive letter while the folder is quake/id1, so
        // the tests that reach the game directory also need the tool to drop the C: and match
        // names without regard to case.
        write_file(dir.file("TARN.INI"), settings);
    }
    // Runs after every test of the class, so a test that removes TARN.INI must put the same bytes
    // back before it ends.
    void TearDown() override { EXPECT_EQ(read_file(dir.file("TARN.INI")), settings) << "TARN.INI was rewritten"; }

    static std::string dos(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // The arguments go to the shell as they stand. A test must quote a name that holds
    // backslashes, or the shell removes them.
    ToolRun tool(const std::string& arguments) {
        ToolRun r;
        r.code = run_command(built_program("tarn-tool") + " " + arguments, &r.out, &r.err);
        return r;
    }
    // A failure: exit code 1, nothing on standard output and this one line
    // on standard error.
    static void expect_failure(const ToolRun& r, const std::string& line, const std::string& what) {
        // EXPECT rather than ASSERT lets one bad row report all three differences and the
        // remaining rows still run. Comparing the whole error text also catches a second line.
        EXPECT_EQ(r.code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, line + "\n") << what;
    }

    ScratchDir dir;
    std::string palette, pak, settings;
};

TEST_F(ToolFilesTest, CatFindsThePaletteInTheArchiveAndALooseFileFirst) {
    // The second name differs in case and separator from the stored entry and must still reach it.
    for (const char* name : {"gfx/palette.lmp", "GFX\\PALETTE.LMP"}) {
        const ToolRun r = tool(std::string("cat '") + name + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, palette) << name;
    }
    // pak0.pak still holds its own gfx/palette.lmp, so getting the loose text shows that the file
    // in the game directory wins over the archive.
    std::filesystem::create_directories(dir.file("quake/id1/gfx"));
    write_file(dir.file("quake/id1/gfx/palette.lmp"), "loose palette");
    EXPECT_EQ(tool("cat gfx/palette.lmp").out, "loose palette");
    write_file(dir.file("gfx.lmp"), "in the current directory");
    EXPECT_EQ(tool("cat gfx.lmp").out, "in the current directory");
}

TEST_F(ToolFilesTest, CatThroughAnArchiveNamedInThePath) {
    EXPECT_EQ(tool("cat 'quake/id1/PAK0.PAK\\progs\\player.mdl'").out, "IDPO player");
    EXPECT_EQ(tool("cat 'pak0.pak\\progs\\eyes.mdl'").out, "IDPO eyes"); // through the game directory
    // The shell's slash, too, as the program's backslash.
    EXPECT_EQ(tool("cat quake/id1/pak0.pak/progs/player.mdl").out, "IDPO player");
    EXPECT_EQ(tool("cat 'quake/id1/PAK0.PAK/progs\\player.mdl'").out, "IDPO player");
}

TEST_F(ToolFilesTest, PakListShowsTheSortedDirectory) {
    const ToolRun r = tool("pak-list quake/id1/pak0.pak");
    EXPECT_EQ(r.code, 0) << r.err;
    // Each line is position, length and name. The contents follow the 12-byte header: the palette
    // at 12, the player at 12 + 768 = 780, the eyes at 780 + 11 = 791. The listing is not in that
    // stored order.
    EXPECT_EQ(r.out, "791 9 progs/eyes.mdl\n780 11 progs/player.mdl\n12 768 gfx/palette.lmp\n");
    EXPECT_EQ(tool("pak-list pak0.pak").out, r.out);
}

TEST_F(ToolFilesTest, PakExtractCopiesOneEntry) {
    ToolRun r = tool("pak-extract pak0.pak GFX/PALETTE.LMP out.lmp");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out.lmp")), palette);
}

// Every failure names the tool, the sub-command and the file to blame.
TEST_F(ToolFilesTest, FailuresNameTheCommandAndTheFileAndExitOne) {
    std::string damaged = pak;
    set_le32(&damaged, 8, 64 * 100);
    write_file(dir.file("damaged.pak"), damaged);
    write_file(dir.file("empty.pak"), "");
    // The first entry of the directory (at the offset the header gives) 100 000 bytes long.
    std::string long_entry = pak;
    const uint32_t directory = uint8_t(pak[4]) | uint8_t(pak[5]) << 8 | uint8_t(pak[6]) << 16 | uint32_t(uint8_t(pak[7])) << 24;
    set_le32(&long_entry, directory + 60, 100000);
    write_file(dir.file("short.pak"), long_entry);
    write_file(dir.file("keep.mdl"), "keep");
    const struct {
        const char* arguments;
        const char* line;
        const char* what;
    } cases[] = {
        {"cat progs/missing.mdl", "tarn-tool cat: progs/missing.mdl: cannot open", "missing entry"},
        {"cat", "usage: tarn-tool cat NAME", "no name"},
        {"pak-list TARN.INI", "tarn-tool pak-list: TARN.INI: Not a PAK file", "not an archive"},
        {"pak-list nothing.pak", "tarn-tool pak-list: nothing.pak: Unable to open file", "missing archive"},
        {"pak-list damaged.pak",
         "tarn-tool pak-list: damaged.pak: The PAK file is damaged: its directory runs past the end of the file",
         "damaged archive"},
        {"pak-list empty.pak", "tarn-tool pak-list: empty.pak: The PAK file is empty", "empty archive"},
        {"pak-list short.pak", "tarn-tool pak-list: short.pak: The PAK file is damaged: an entry runs past the end of the file",
         "an entry past the end"},
        {"pak-list", "usage: tarn-tool pak-list FILE", "no archive"},
        {"pak-extract pak0.pak progs/none.mdl keep.mdl", "tarn-tool pak-extract: pak0.pak: no entry progs/none.mdl",
         "missing entry"},
        {"pak-extract pak0.pak progs/eyes.mdl no/such/dir/out.mdl",
         "tarn-tool pak-extract: no/such/dir/out.mdl: cannot write", "unwritable output"},
        {"pak-extract pak0.pak progs/eyes.mdl", "usage: tarn-tool pak-extract FILE ENTRY OUT", "too few arguments"},
        {"pak-extract none.pak progs/eyes.mdl out.mdl", "tarn-tool pak-extract: none.pak: Unable to open file",
         "missing archive"},
        {"pak-extract damaged.pak progs/eyes.mdl out.mdl",
         "tarn-tool pak-extract: damaged.pak: The PAK file is damaged: its directory runs past the end of the file",
         "damaged archive"},
    };
    for (const auto& c : cases) expect_failure(tool(c.arguments), c.line, c.what);
    EXPECT_EQ(read_file(dir.file("keep.mdl")), "keep");
    EXPECT_FALSE(file_exists(dir.file("out.mdl")));
}

TEST_F(ToolFilesTest, WithoutSettingsOnlyPlainFilesResolve) {
    // The quake folder stays where it is, so the failure below comes from the missing setting
    // alone. The tool must not create a TARN.INI of its own either.
    std::filesystem::remove(dir.file("TARN.INI"));
    write_file(dir.file("plain.txt"), "plain");
    EXPECT_EQ(tool("cat plain.txt").out, "plain");
    expect_failure(tool("cat gfx/palette.lmp"), "tarn-tool cat: gfx/palette.lmp: cannot open", "no Quake directory");
    EXPECT_FALSE(file_exists(dir.file("TARN.INI")));
    write_file(dir.file("TARN.INI"), settings); // for the check on the way out
}

} // namespace
