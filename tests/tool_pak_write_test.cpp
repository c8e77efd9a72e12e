// tarn-tool pak-new, pak-add and pak-compact, run from the outside in a
// scratch directory. The archives are checked by reading their bytes as the
// format lays them out, not with TARN's reader, and then by TARN itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

// A caller that passes no string for the output gets a local one, so run_command receives a valid
// pointer for it in every case.
int run(const std::string& arguments, std::string* out = nullptr, std::string* errors = nullptr) {
    std::string ignored;
    return run_command(tool() + " " + arguments, out ? out : &ignored, errors);
}

// The caller makes sure that four bytes are there. The casts to uint8_t matter where char is
// signed: a byte of 0x80 or more would otherwise spread ones over the higher bits. The bytes 0C 03
// 00 00 give 780.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

struct Entry {
    std::string name, data;
    uint32_t position;
};

// "PACK", the directory's offset and length, and 64-byte entries of a
// NUL-padded 56-byte name, a position and a length; every entry inside the
// file. `ok` false for anything else.
struct Archive {
    // Tests must assert ok before they use the entries, because a file refused halfway keeps those
    // read up to then. The size is set in either case.
    bool ok = false;
    std::vector<Entry> entries;
    size_t size = 0;
};

// Checks every offset against the file before it reads there. An archive with an empty directory,
// such as a new one of 12 bytes, passes with no entries.
Archive read_archive(const std::string& path) {
    const std::string b = read_file(path);
    Archive a;
    a.size = b.size();
    if (b.size() < 12 || b.compare(0, 4, "PACK") != 0) return a;
    const uint32_t offset = le32(b, 4), length = le32(b, 8);
    // The sum is made in 64 bits because in 32 bits an offset of 4294967232 with a length of 64
    // would wrap to 0 and pass.
    if (length % 64 != 0 || uint64_t(offset) + length > b.size()) return a;
    for (uint32_t at = offset; at < offset + length; at += 64) {
        const std::string field = b.substr(at, 56);
        // At least one NUL must stand in the 56 bytes, so a name has 55 characters at most.
        if (field.find('\0') == std::string::npos) return a;
        const uint32_t position = le32(b, at + 56), size = le32(b, at + 60);
        if (uint64_t(position) + size > b.size()) return a;
        a.entries.push_back({field.substr(0, field.find('\0')), b.substr(position, size), position});
    }
    a.ok = true;
    return a;
}

class ToolPakWriteTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(ToolPakWriteTest, MadeFilledAndCompactedArchivesReadByTheFormatAndByTarn) {
    ASSERT_EQ(run("pak-new new.pak"), 0);
    Archive a = read_archive(dir.file("new.pak"));
    ASSERT_TRUE(a.ok);
    // Only the header: the mark, the directory offset and a length of zero.
    EXPECT_EQ(a.size, 12u);
    EXPECT_TRUE(a.entries.empty());

    std::filesystem::create_directories("progs");
    write_file("progs/one.mdl", "first contents");
    write_file("two.txt", "2");
    write_file("Three.LMP", std::string(300, 'x'));
    // The ./ in front of two.txt must not become part of the entry name.
    ASSERT_EQ(run("pak-add new.pak progs/one.mdl ./two.txt"), 0);
    // The quotes carry the backslash through the shell, and the entry is expected with a slash in
    // its place.
    ASSERT_EQ(run("pak-add new.pak Three.LMP '--as=gfx\\three.lmp'"), 0);
    // A name already there is replaced, keeping its place in the directory.
    write_file("progs/one.mdl", "second, longer contents");
    ASSERT_EQ(run("pak-add new.pak progs/one.mdl"), 0);
    a = read_archive(dir.file("new.pak"));
    ASSERT_TRUE(a.ok);
    const struct {
        const char* name;
        std::string data;
    } expected[] = {{"progs/one.mdl", "second, longer contents"}, {"two.txt", "2"}, {"gfx/three.lmp", std::string(300, 'x')}};
    ASSERT_EQ(a.entries.size(), std::size(expected));
    // The size of an archive without gaps: 12 for the header, 3 * 64 for the directory, then 23 +
    // 1 + 300 bytes of contents, 528 in all.
    size_t reachable = 12 + 64 * a.entries.size();
    for (size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_EQ(a.entries[i].name, expected[i].name) << i;
        EXPECT_TRUE(a.entries[i].data == expected[i].data) << i;
        reachable += expected[i].data.size();
    }
    EXPECT_GT(a.size, reachable); // the old contents of progs/one.mdl are still there

    ASSERT_EQ(run("pak-compact new.pak"), 0);
    const Archive c = read_archive(dir.file("new.pak"));
    ASSERT_TRUE(c.ok);
    // Compacting must drop just the replaced contents, so the size is exact here where it was only
    // a lower bound before.
    EXPECT_EQ(c.size, reachable);
    ASSERT_EQ(c.entries.size(), a.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        // The order must survive as well as the names and data, since entries are compared by
        // index.
        EXPECT_EQ(c.entries[i].name, a.entries[i].name);
        EXPECT_TRUE(c.entries[i].data == a.entries[i].data);
    }

    // TARN's reader sees the same.
    std::string listing;
    ASSERT_EQ(run("pak-list new.pak", &listing), 0);
    for (const auto& e : expected) EXPECT_NE(listing.find(e.name), std::string::npos) << listing;
    // The entry was added from Three.LMP under another name and is asked for in capitals, so
    // lookup has to ignore case.
    ASSERT_EQ(run("pak-extract new.pak GFX/THREE.LMP out.lmp"), 0);
    EXPECT_EQ(read_file(dir.file("out.lmp")), std::string(300, 'x'));
}

// A model put into a new archive is drawn from there as from the file.
TEST_F(ToolPakWriteTest, AModelInAMadeArchiveDrawsAsTheFileDoes) {
    std::string out, errors;
    ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    // pak-extract does not create missing folders for its output, so the folder has to be there
    // first.
    std::filesystem::create_directories("mine/progs");
    ASSERT_EQ(run("pak-extract id1/pak0.pak progs/crate.mdl mine/progs/crate.mdl"), 0);
    ASSERT_EQ(run("pak-new mine.pak"), 0);
    // With this entry name the model has the same path inside the archive as below the folder
    // mine, so the two thumbnail sheets start from equal names and data.
    ASSERT_EQ(run("pak-add mine.pak mine/progs/crate.mdl --as=progs/crate.mdl"), 0);
    ASSERT_EQ(run("thumbs mine.pak from-archive.bmp --size=40x30"), 0);
    ASSERT_EQ(run("thumbs mine from-folder.bmp --size=40x30"), 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole pictures.
    EXPECT_TRUE(read_file(dir.file("from-archive.bmp")) == read_file(dir.file("from-folder.bmp")));
}

TEST_F(ToolPakWriteTest, RefusesWithoutTouchingTheArchive) {
    ASSERT_EQ(run("pak-new old.pak"), 0);
    write_file("a.txt", "a");
    ASSERT_EQ(run("pak-add old.pak a.txt"), 0);
    const std::string before = read_file(dir.file("old.pak"));
    write_file("taken.pak", "something else");
    write_file("huge.pak", std::string("PACK\x0c\0\0\0\xc0\xff\xff\xff", 12));
    const std::string long_name(60, 'n');
    const struct {
        std::string arguments;
        std::string first_line; // a prefix when it ends with a space
    } cases[] = {
        {"pak-new", "usage: tarn-tool pak-new FILE.pak"},
        {"pak-new old.pak", "tarn-tool pak-new: old.pak: already exists (pak-new never writes over a file)"},
        {"pak-new taken.pak", "tarn-tool pak-new: taken.pak: already exists (pak-new never writes over a file)"},
        {"pak-new no/such/folder.pak", "tarn-tool pak-new: "},
        {"pak-add old.pak", "usage: tarn-tool pak-add FILE.pak NAME... [--as=ENTRY]"},
        {"pak-add old.pak a.txt missing.txt", "tarn-tool pak-add: missing.txt: not a file"},
        {"pak-add old.pak a.txt .", "tarn-tool pak-add: .: not a file"},
        {"pak-add old.pak ../a.txt", "tarn-tool pak-add: ../a.txt: is outside this folder; name its entry with --as=ENTRY"},
        {"pak-add old.pak a.txt a.txt --as=b.txt", "tarn-tool pak-add: --as names the entry of one file only"},
        {"pak-add old.pak a.txt --as=" + long_name, "tarn-tool pak-add: a.txt: "},
        {"pak-add old.pak a.txt --as=", "tarn-tool pak-add: bad option --as="},
        {"pak-add old.pak a.txt --force", "tarn-tool pak-add: bad option --force"},
        {"pak-add taken.pak a.txt", "tarn-tool pak-add: Cannot read taken.pak: "},
        {"pak-add missing.pak a.txt", "tarn-tool pak-add: Cannot read missing.pak: "},
        // Entry names that would unpack outside the game folder.
        {"pak-add old.pak a.txt --as=../../escape/evil.mdl",
         "tarn-tool pak-add: a.txt: ../../escape/evil.mdl: the name has an empty, \".\" or \"..\" part"},
        {"pak-add old.pak a.txt --as=/x/evil.mdl", "tarn-tool pak-add: a.txt: /x/evil.mdl: the name starts at the root"},
        {"pak-add old.pak a.txt '--as=C:evil.mdl'", "tarn-tool pak-add: a.txt: C:evil.mdl: the name starts with a drive"},
        {"pak-add old.pak a.txt '--as=progs//a.mdl'", "tarn-tool pak-add: a.txt: progs//a.mdl: the name has an empty, \".\" or \"..\" part"},
        // A header claiming a 4 GB directory in a 12-byte file.
        {"pak-add huge.pak a.txt", "tarn-tool pak-add: Cannot read huge.pak: the archive is damaged"},
        {"pak-compact huge.pak", "tarn-tool pak-compact: Cannot read huge.pak: the archive is damaged"},
        {"pak-compact", "usage: tarn-tool pak-compact FILE.pak"},
        {"pak-compact taken.pak", "tarn-tool pak-compact: Cannot read taken.pak: "},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run(c.arguments, nullptr, &errors), 1) << c.arguments;
        const std::string first = errors.substr(0, errors.find('\n'));
        if (c.first_line.back() == ' ')
            EXPECT_EQ(first.rfind(c.first_line, 0), 0u) << c.arguments << ": " << errors;
        else
            EXPECT_EQ(first, c.first_line) << c.arguments;
        EXPECT_TRUE(read_file(dir.file("old.pak")) == before) << c.arguments;
        EXPECT_EQ(read_file(dir.file("taken.pak")), "something else") << c.arguments;
        EXPECT_EQ(read_file(dir.file("huge.pak")).size(), 12u) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("missing.pak"))) << c.arguments;
    }
}

} // namespace
