// The archive-aware file layer: where vf_open finds a name, reading entries
// as files, whole-file load and save, safe rewriting and the path helpers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/files_fixture.h"
#include "support/pak_builder.h"

namespace {

// The tests name files relative to the temporary directory, so a plain name such as plain.txt and
// dir.file("plain.txt") mean the same file.
class AccessTest : public FilesTest {
protected:
    // pak0 and pak1 in quake/id1/, opened as the Quake location step does.
    void open_standard(const std::vector<PakSource>& pak0, const std::vector<PakSource>& pak1) {
        // An empty list is passed on as an empty string instead of being packed into an archive
        // with no entries.
        make_quake(pak0.empty() ? "" : pak_bytes(pak0), pak1.empty() ? "" : pak_bytes(pak1));
        open_quake_paks();
        // Without the table no archive entry can be opened, so the tests that read entries depend
        // on this call.
        vhandle_table_create();
    }
};

// Reads on until vf_read returns 0, the only sign of the end. With the default piece of 7, a
// 10-byte entry comes as 7, 3 and then 0 bytes, so the position has to carry over between calls. A
// piece may be at most 64, the size of the buffer.
std::string read_all(FileHandle h, uint32_t piece = 7) {
    std::string out;
    char buffer[64];
    for (;;) {
        const uint32_t got = vf_read(h, buffer, piece);
        if (got == 0) break;
        out.append(buffer, got);
    }
    return out;
}

// A failed load gives a marker text, so it can be told apart from an empty file, which gives an
// empty string.
std::string load(const char* name) {
    uint8_t* data;
    uint32_t size;
    if (!vf_load_whole(name, &data, &size)) return "<missing>";
    // The length comes from the reported size, so zero bytes inside the contents are kept.
    std::string s(reinterpret_cast<char*>(data), size);
    // The loaded block belongs to the caller and goes back through mem_free.
    mem_free(data);
    return s;
}

TEST_F(AccessTest, SearchOrderFileThenGameDirectoryThenPak0ThenPak1) {
    // Each copy of player.mdl holds its own text, so the loaded contents show which archive was
    // used. x.lmp starts out in pak1 alone and is hidden twice further down.
    open_standard({{"progs/player.mdl", "pak0 player"}, {"progs/only0.mdl", "zero"}},
                  {{"progs/player.mdl", "pak1 player"}, {"progs/only1.mdl", "one"}, {"gfx/x.lmp", "pak1 x"}});
    EXPECT_EQ(load("progs/player.mdl"), "pak0 player");
    EXPECT_EQ(load("PROGS\\PLAYER.MDL"), "pak0 player");
    EXPECT_EQ(load("progs/only1.mdl"), "one");
    EXPECT_EQ(load("progs/only0.mdl"), "zero");
    EXPECT_EQ(load("progs/none.mdl"), "<missing>");

    std::filesystem::create_directories(dir.file("quake/id1/gfx"));
    // A loose file in the game directory now hides the entry of the same name in pak1.
    write_file(dir.file("quake/id1/gfx/x.lmp"), "game directory x");
    EXPECT_EQ(load("gfx/x.lmp"), "game directory x");
    std::filesystem::create_directories(dir.file("gfx"));
    // The same relative name under the current directory comes before both the game directory and
    // the archives.
    write_file(dir.file("gfx/x.lmp"), "current directory x");
    EXPECT_EQ(load("gfx/x.lmp"), "current directory x");
    // A full path names one file directly, so the copy in the current directory no longer hides
    // it.
    EXPECT_EQ(load((dir.path() + "/quake/id1/gfx/x.lmp").c_str()), "game directory x");
}

TEST_F(AccessTest, ArchiveEntriesNeedTheHandleTable) {
    make_quake(pak_bytes({{"progs/player.mdl", "pak0 player"}}));
    open_quake_paks();
    FileHandle h;
    // Both ways to an entry are refused while there is no table: the search through the opened
    // archives and the path that names the archive itself.
    EXPECT_FALSE(vf_open("progs/player.mdl", &h));
    EXPECT_FALSE(vf_open("quake/id1/pak0.pak\\progs/player.mdl", &h));
    vhandle_table_create();
    ASSERT_TRUE(vf_open("progs/player.mdl", &h));
    // The first slot has offset 0, so its handle is the bare flag.
    EXPECT_EQ(h, vf_virtual_flag);
    vf_close(h);
}

// When the path itself names an archive, vf_open opens that archive for the one handle, and
// closing the handle must close the archive too. The count of DOS handles in use makes this
// visible.
TEST_F(AccessTest, AnArchiveNamedInThePathBelongsToTheHandle) {
    std::filesystem::create_directories(dir.file("mods"));
    write_file(dir.file("mods/my.pak"), pak_bytes({{"progs/player.mdl", "mod player"}, {"a", "b"}}));
    vhandle_table_create();
    // Letter case may differ in the archive's part of the path as well as in the entry's name,
    // also when the path is absolute.
    const std::string absolute = dir.path() + "/MODS/MY.PAK\\progs\\PLAYER.mdl";
    for (const std::string& name : {std::string("mods\\my.pak\\progs/player.mdl"), std::string("MODS/My.Pak\\PROGS\\player.MDL"), absolute}) {
        FileHandle h;
        ASSERT_TRUE(vf_open(name.c_str(), &h)) << name;
        EXPECT_NE(h & vf_virtual_flag, 0);
        EXPECT_EQ(vf_size(h), 10u);
        EXPECT_EQ(read_all(h), "mod player");
        EXPECT_EQ(dosfs_handles_in_use(), 1);
        vf_close(h);
        EXPECT_EQ(dosfs_handles_in_use(), 0); // the archive closed with its handle
    }
    FileHandle h;
    EXPECT_FALSE(vf_open("mods\\my.pak/progs/player.mdl", &h)); // a slash after .pak is no archive path
    // Here the archive exists and the entry does not, so the failed open must not leave the
    // archive open; the count of 0 below checks it.
    EXPECT_FALSE(vf_open("mods\\my.pak\\progs\\other.mdl", &h));
    EXPECT_FALSE(vf_open("mods\\none.pak\\progs\\player.mdl", &h));
    EXPECT_EQ(dosfs_handles_in_use(), 0);
    // Shutdown comes first because the check after it expects that no heap block is left.
    files_shutdown();
    EXPECT_TRUE(mem_all_released());
}

TEST_F(AccessTest, ReadingAnEntryStopsAtItsEnd) {
    open_standard({{"first", "12345"}, {"second", "abcdefghij"}, {"empty", ""}}, {});
    FileHandle h;
    ASSERT_TRUE(vf_open("first", &h));
    EXPECT_EQ(vf_size(h), 5u);
    char buffer[32] = {};
    EXPECT_EQ(vf_read(h, buffer, 3), 3u);
    // Thirty bytes are asked for but only two of the five remain. Reading on would bring in bytes
    // of the archive that lie outside the entry.
    EXPECT_EQ(vf_read(h, buffer + 3, 30), 2u);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(vf_read(h, buffer, 30), 0u);
    // The size is that of the whole entry, not of what is left to read.
    EXPECT_EQ(vf_size(h), 5u);
    vf_close(h);
    EXPECT_EQ(load("second"), "abcdefghij");
    // An empty entry is found and loads as an empty string, not as the missing marker.
    EXPECT_EQ(load("empty"), "");
    // Two handles on one archive keep their own positions.
    FileHandle a, b;
    ASSERT_TRUE(vf_open("second", &a));
    ASSERT_TRUE(vf_open("first", &b));
    EXPECT_EQ(vf_read(a, buffer, 4), 4u);
    EXPECT_EQ(vf_read(b, buffer, 2), 2u);
    // Handle a stands at offset 4 after "abcd", so its next two bytes are "ef" although b has read
    // from the same archive in between.
    EXPECT_EQ(vf_read(a, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    vf_close(a);
    vf_close(b);
}

TEST_F(AccessTest, TheHandleTableHoldsTwoHundredFiftySixEntries) {
    open_standard({{"e", "entry"}}, {});
    write_file(dir.file("plain.txt"), "plain");
    std::vector<FileHandle> handles;
    for (int k = 0; k < vhandle_slot_count; ++k) {
        FileHandle h;
        ASSERT_TRUE(vf_open("e", &h));
        // Handles step by 12 from 0x8000: slot 1 is 0x800C and slot 255 is 0x8BF4. They are given
        // out from the lowest slot up.
        EXPECT_EQ(h, FileHandle(0x8000 + 12 * k));
        handles.push_back(h);
    }
    FileHandle extra;
    EXPECT_FALSE(vf_open("e", &extra));
    ASSERT_TRUE(vf_open("plain.txt", &extra)); // plain files are not affected
    EXPECT_LT(extra, vf_virtual_flag);
    vf_close(extra);
    // Freeing slot 17 leaves one free place in a full table, so the next open has to return the
    // same handle, 0x80CC.
    vf_close(handles[17]);
    ASSERT_TRUE(vf_open("e", &extra));
    EXPECT_EQ(extra, handles[17]);
    // The list also covers extra, which now has the value of handles[17].
    for (FileHandle h : handles) vf_close(h);
    // Handles that were never given out are refused.
    char c;
    // 0x8000 is a real slot but closed by now, 0x8001 falls between two slots, 0x8C00 is the first
    // place past the 256 slots, and 0xFFFF is far beyond. Reading and sizing give 0, and closing
    // must do no harm.
    for (FileHandle bogus : {FileHandle(0x8000), FileHandle(0x8001), FileHandle(0x8000 + 12 * 256), FileHandle(0xFFFF)}) {
        EXPECT_EQ(vf_read(bogus, &c, 1), 0u);
        EXPECT_EQ(vf_size(bogus), 0u);
        vf_close(bogus);
    }
}

TEST_F(AccessTest, LoadWhole) {
    write_file(dir.file("empty.bin"), "");
    uint8_t* data;
    uint32_t size;
    ASSERT_TRUE(vf_load_whole("empty.bin", &data, &size));
    EXPECT_EQ(size, 0u);
    // An empty file still yields a block, which holds just the closing zero; null is kept for
    // failure.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0);
    mem_free(data);
    // The file is larger than one 4 KB transfer, so loading has to join several pieces. The zero
    // byte in the middle shows that the length is not found by looking for the end of a string.
    std::string big(20000, 'q');
    big[12345] = 0;
    write_file(dir.file("big.bin"), big);
    ASSERT_TRUE(vf_load_whole("big.bin", &data, &size));
    EXPECT_EQ(size, 20000u);
    EXPECT_EQ(std::memcmp(data, big.data(), size), 0);
    EXPECT_EQ(data[size], 0);
    // The zero after the contents must lie inside the block, which therefore needs room for size +
    // 1 bytes.
    EXPECT_GE(mem_block_size(data), size + 1);
    mem_free(data);
    // Both results start with wrong values, so the test shows that a failed load resets them.
    data = reinterpret_cast<uint8_t*>(1);
    size = 7;
    EXPECT_FALSE(vf_load_whole("missing.bin", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(AccessTest, SaveWhole) {
    auto* block = static_cast<char*>(mem_alloc(10));
    std::memcpy(block, "0123456789", 10);
    ASSERT_TRUE(file_save_whole("block.bin", block, 0));
    // Size 0 stands for the whole heap block. Its length is compared with mem_block_size and not
    // with 10, since a block may be larger than what was asked for.
    EXPECT_EQ(std::filesystem::file_size(dir.file("block.bin")), mem_block_size(block));
    EXPECT_EQ(read_file(dir.file("block.bin")).substr(0, 10), "0123456789");
    // A shorter save leaves nothing of the longer file behind.
    ASSERT_TRUE(file_save_whole("block.bin", block, 4));
    EXPECT_EQ(read_file(dir.file("block.bin")), "0123");
    mem_free(block);

    // Size 0 of something that is not a heap block fails without writing.
    char on_stack[64] = "not a heap block";
    EXPECT_FALSE(file_save_whole("stack.bin", on_stack + 20, 0));
    EXPECT_FALSE(file_save_whole("null.bin", nullptr, 0));
    EXPECT_FALSE(file_exists(dir.file("stack.bin")));
    EXPECT_FALSE(file_exists(dir.file("null.bin")));

    // A name inside an archive is written as a plain file.
    const std::string pak = pak_bytes({{"x.lmp", "old"}});
    write_file(dir.file("game.pak"), pak);
    vhandle_table_create();
    // Saving does not look into archives. The path needs game.pak to be a directory, but it is a
    // file, so the save fails and the archive keeps its bytes. Loading takes the same name as an
    // archive path and still finds the entry.
    EXPECT_FALSE(file_save_whole("game.pak\\x.lmp", "x", 1));
    EXPECT_EQ(read_file(dir.file("game.pak")), pak);
    EXPECT_EQ(load("game.pak\\x.lmp"), "old");
    std::filesystem::create_directories(dir.file("sub"));
    EXPECT_FALSE(file_save_whole("sub", "x", 1)); // a directory is not replaced
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

TEST_F(AccessTest, SafeWriteThroughALinkReplacesTheLinkedFile) {
    std::filesystem::create_directories(dir.file("mods"));
    write_file(dir.file("mods/ogre.mdl"), "old ogre");
    // Renaming the temporary file over the link itself would turn the link into a plain file and
    // leave the old contents in mods, so the link has to be followed first.
    std::filesystem::create_symlink(dir.file("mods/ogre.mdl"), dir.file("ogre.mdl"));
    EXPECT_TRUE(file_save_whole("ogre.mdl", "new ogre", 8));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("ogre.mdl"))) << "the link stays a link";
    EXPECT_EQ(read_file(dir.file("mods/ogre.mdl")), "new ogre");
    EXPECT_FALSE(file_exists(dir.file("mods/ogre.mdl.tarn~")));
}

// A device or a pipe takes the bytes itself: a temporary file renamed over
// it would replace the device node (as root, /dev/null itself).
TEST_F(AccessTest, SafeWriteIntoAPipeWritesThePipe) {
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The reading end is opened first: without a reader, opening the pipe for writing would block
    // or fail. O_NONBLOCK lets this open return although there is no writer yet.
    const int reader = open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(file_save_whole("pipe", "through", 7));
    struct stat st;
    ASSERT_EQ(stat(dir.file("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
    char got[16] = {};
    // The seven bytes wait in the pipe after the save has returned, so reading them afterwards in
    // the same thread is enough.
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    EXPECT_FALSE(file_exists(dir.file("pipe.tarn~")));
}

TEST_F(AccessTest, SafeWriteKeepsThePermissionsOfTheReplacedFile) {
    write_file(dir.file("private.mdl"), "old");
    // The replacement is a new file with a mode of its own, so the old mode, here 0600, has to be
    // carried over or a private file could become readable by others.
    std::filesystem::permissions(dir.file("private.mdl"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(file_save_whole("private.mdl", "new", 3));
    EXPECT_EQ(std::filesystem::status(dir.file("private.mdl")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(read_file(dir.file("private.mdl")), "new");
}

TEST_F(AccessTest, SafeWriteReplacesTheTargetOnlyWhenEveryByteIsWritten) {
    write_file(dir.file("model.mdl"), "the user's model");
    SafeWrite w;
    // The capital spelling must find the existing model.mdl, so that the commit replaces it
    // instead of adding a second file.
    ASSERT_TRUE(safe_write_begin(&w, "MODEL.MDL"));
    EXPECT_TRUE(safe_write(&w, "new ", 4));
    EXPECT_EQ(read_file(dir.file("model.mdl")), "the user's model"); // untouched while writing
    EXPECT_TRUE(safe_write(&w, "model", 5));
    EXPECT_TRUE(safe_write_commit(&w));
    EXPECT_EQ(read_file(dir.file("model.mdl")), "new model");
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "model.mdl");

    ASSERT_TRUE(safe_write_begin(&w, "model.mdl"));
    EXPECT_TRUE(safe_write(&w, "half", 4));
    safe_write_abort(&w);
    // A second abort does nothing, and a commit after an abort reports failure without touching
    // the target.
    safe_write_abort(&w);
    EXPECT_FALSE(safe_write_commit(&w));
    EXPECT_EQ(read_file(dir.file("model.mdl")), "new model");

    // A full disk in the middle leaves the old file and no temporary one.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default the signal sent for passing the file size limit ends the process; when it is
    // ignored, the write returns an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 3000;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(8000, 'z');
    ASSERT_TRUE(safe_write_begin(&w, "model.mdl"));
    // 8000 bytes cannot fit under the limit of 3000. The result is kept and checked once the limit
    // and the signal handler are restored.
    const bool written = safe_write(&w, big.data(), uint32_t(big.size()));
    EXPECT_FALSE(safe_write(&w, "more", 4));
    const bool committed = safe_write_commit(&w);
    const bool saved_whole = file_save_whole("model.mdl", big.data(), uint32_t(big.size()));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(saved_whole);
    EXPECT_EQ(read_file(dir.file("model.mdl")), "new model");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);

    write_file(dir.file("locked.txt"), "locked");
    chmod(dir.file("locked.txt").c_str(), 0444);
    // A rename needs write permission only on the directory, so a read-only target must be refused
    // up front.
    EXPECT_FALSE(safe_write_begin(&w, "locked.txt"));
    EXPECT_FALSE(safe_write_begin(&w, std::string(300, 'a').c_str()));
    // Paths on drive D: have no place on this disk and are refused.
    EXPECT_FALSE(safe_write_begin(&w, "D:\\x.txt"));
}

TEST_F(AccessTest, QuakePath) {
    // While quakedir is not set, the name comes back unchanged.
    EXPECT_STREQ(make_quake_path("gfx/palette.lmp"), "gfx/palette.lmp");
    quakedir = mem_strdup("C:\\QUAKE\\id1\\");
    EXPECT_STREQ(make_quake_path("pak0.pak"), "C:\\QUAKE\\id1\\pak0.pak");
    // quakedir has 13 characters, so the name gets 242 and the joined path is exactly 255 long,
    // the longest allowed. One more character gives null.
    const std::string name(255 - std::strlen(quakedir), 'n');
    EXPECT_NE(make_quake_path(name.c_str()), nullptr);
    EXPECT_EQ(make_quake_path((name + "n").c_str()), nullptr);
}

TEST(PathHelpers, ExtensionCodes) {
    // The code packs the lower-case letters after the last dot, one byte each with the last one
    // lowest: m, d, l give 0x6D646C. Only four bytes fit, so "abcdef" keeps its last four letters,
    // "cdef". No dot, or nothing after it, gives 0.
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"player.mdl", 0x6D646C}, {"PLAYER.MDL", 0x6D646C}, {"c:\\x\\Player.Mdl", 0x6D646C}, {"x.qc", 0x7163},
        {"archive.tar.gz", 0x677A}, {"name.", 0},           {"name", 0},                    {"", 0},
        {"a.abcdef", 0x63646566}, {".lmp", 0x6C6D70},
    };
    for (const auto& c : cases) EXPECT_EQ(ext_code(c.name), c.code) << c.name;
}

TEST(PathHelpers, FilePartAndNameWithoutExtension) {
    // The directory is cut off first, then the name ends at its first dot, so "armor.v2.mdl"
    // becomes "armor", whereas ext_code looks at the last dot. A name that starts with a dot
    // leaves an empty string.
    const struct {
        const char* path;
        const char* part;
        const char* bare;
    } cases[] = {
        {"c:\\quake\\id1\\progs/player.mdl", "player.mdl", "player"},
        {"progs\\armor.v2.mdl", "armor.v2.mdl", "armor"},
        {"noext", "noext", "noext"},
        {"dir.d/", "", ""},
        {".hidden", ".hidden", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(path_file_part(c.path), c.part) << c.path;
        // The result is a heap block of its own even when it is empty, and the caller frees it.
        char* bare = name_without_ext(c.path);
        EXPECT_STREQ(bare, c.bare) << c.path;
        mem_free(bare);
    }
    EXPECT_TRUE(mem_all_released());
}

} // namespace
