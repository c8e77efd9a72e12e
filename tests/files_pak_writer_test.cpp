// Writing PAK archives: what TARN makes, fills and compacts is read back by
// a reader of the format written here from the bytes (not TARN's) and by
// TARN's reader; names are replaced, compacting keeps order and contents
// and drops what no entry reaches, and a failed or killed write leaves the
// old archive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "core/memory.h"
#include "files/pak.h"
#include "files/pak_writer.h"
#include "support/files_fixture.h"
#include "support/pak_builder.h"
#include "support/write_failures.h"

namespace {

// The format read straight from the bytes: "PACK", the directory's offset
// and length, then 64-byte records of a 56-byte NUL-padded name, the
// data's offset and its length, little-endian.
struct ParsedEntry {
    std::string name;
    std::string data;
    // Kept so that a test can point one entry at another's data.
    uint32_t offset;
};
struct ParsedPak {
    // Becomes true only at the end of parse_pak. After an early return, entries may hold the
    // records read up to that point.
    bool sound = false;
    std::vector<ParsedEntry> entries;
    uint64_t reachable = 0; // bytes of header, directory and distinct entry data
    uint64_t size = 0;
};

uint32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 0c 00 00 00 give 12. The cast keeps bytes
    // above 127 from being sign-extended. The caller must have checked that four bytes are there.
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// Stricter than TARN's reader: the directory must be whole records, where that reader takes a
// length of 100 as one entry, and a name must end within its field.
ParsedPak parse_pak(const std::string& bytes) {
    ParsedPak pak;
    pak.size = bytes.size();
    if (bytes.size() < 12 || bytes.compare(0, 4, "PACK") != 0) return pak;
    // Held in 64 bits so that the sum of offset and length cannot wrap and pass the size check.
    const uint64_t dir = le32(bytes, 4), len = le32(bytes, 8);
    if (len % 64 != 0 || dir + len > bytes.size()) return pak;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (uint64_t at = dir; at < dir + len; at += 64) {
        const char* name = bytes.data() + at;
        const uint32_t offset = le32(bytes, size_t(at) + 56), length = le32(bytes, size_t(at) + 60);
        // The NUL must be found before the name is made into a string, which would otherwise run
        // on past the field. The first addend is widened so that this sum cannot wrap either.
        if (uint64_t(offset) + length > bytes.size() || memchr(name, 0, 56) == nullptr) return pak;
        pak.entries.push_back({std::string(name), bytes.substr(offset, length), offset});
        spans.emplace_back(offset, length);
    }
    // unique drops only neighbours, hence the sort. Entries with the same offset and length count
    // once: two that share 5 bytes add 5, not 10. Spans that merely overlap are each counted in
    // full.
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    pak.reachable = 12 + len;
    for (const auto& s : spans) pak.reachable += s.second;
    pak.sound = true;
    return pak;
}

// Leaves the offsets out, so archives compare equal by names, data and order wherever the data
// lies.
std::vector<std::pair<std::string, std::string>> contents(const ParsedPak& pak) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ParsedEntry& e : pak.entries) out.emplace_back(e.name, e.data);
    return out;
}

// What TARN's reader finds under a name.
std::string tarn_read(const std::string& path, const char* name) {
    // Failures come back as texts that match no expected data, so a failed comparison shows how
    // far the reading got.
    PakArchive* archive = pak_open(path.c_str());
    if (!archive) return "<no archive>";
    uint32_t index;
    std::string data = "<missing>";
    if (pak_find_entry(archive, name, &index)) {
        FileHandle handle;
        if (vf_open_entry(archive, index, false, &handle)) {
            data.assign(vf_size(handle), '\0');
            // Cut to the number of bytes really read, so that a short read shows as a difference
            // and not as trailing zeros.
            data.resize(vf_read(handle, data.data(), uint32_t(data.size())));
            vf_close(handle);
        }
    }
    pak_close(archive);
    return data;
}

// The addition points into the string, which must outlive it.
PakAddition addition(const char* name, const std::string& data) {
    // The name is kept as a pointer too, so it must live as long as the data.
    return PakAddition{name, reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size())};
}

class PakWriterTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        vhandle_table_create();
    }
    // Starts as an empty string so that it can be printed even when a call has written nothing
    // into it.
    char failure[512] = "";
};

} // namespace

TEST_F(PakWriterTest, MadeFilledAndCompactedArchivesReadByTheFormatAndByTarn) {
    const std::string path = dir.file("made.pak");
    ASSERT_TRUE(pak_write_new(path.c_str(), failure, sizeof failure)) << failure;
    // An archive without entries is the header alone, with the directory at 12 and of length 0.
    // The count of 12 is given because the text holds NULs, at which the string would otherwise
    // end.
    EXPECT_EQ(read_file(path), std::string("PACK\x0c\0\0\0\0\0\0\0", 12));

    const std::string model = "model bytes", sound(5000, 's'), picture = "palette";
    const PakAddition first[] = {addition("progs/player.mdl", model), addition("sound\\hit.wav", sound)};
    ASSERT_TRUE(pak_add(path.c_str(), first, 2, failure, sizeof failure)) << failure;
    const PakAddition second[] = {addition("GFX/Palette.lmp", picture)};
    ASSERT_TRUE(pak_add(path.c_str(), second, 1, failure, sizeof failure)) << failure;

    // Names are stored in lower case with forward slashes: "sound\hit.wav" and "GFX/Palette.lmp"
    // were given differently above.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"progs/player.mdl", model}, {"sound/hit.wav", sound}, {"gfx/palette.lmp", picture}};
    ParsedPak filled = parse_pak(read_file(path));
    ASSERT_TRUE(filled.sound);
    EXPECT_EQ(contents(filled), expected);
    // Equality means there are no holes: the second addition has not left the first one's
    // directory behind as dead bytes.
    EXPECT_EQ(filled.reachable, filled.size);

    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure)) << failure;
    const ParsedPak compacted = parse_pak(read_file(path));
    // With nothing to drop, compacting must change neither the order nor the contents.
    EXPECT_EQ(contents(compacted), expected);
    EXPECT_EQ(compacted.reachable, compacted.size);
    for (const auto& [name, data] : expected) EXPECT_EQ(tarn_read(path, name.c_str()), data) << name;
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST_F(PakWriterTest, AddingANameThatIsThereReplacesItInItsPlace) {
    const std::string path = dir.file("old.pak");
    write_file(path, pak_bytes({{"progs/a.mdl", "first a"}, {"maps/x.bsp", "x"}, {"PROGS/A.MDL", "shadowed a"}}));
    const std::string b = "new b", a = "second a", a_last = "last a";
    // One call gives the same name twice, in different cases, and the last one counts.
    // "progs/b.mdl" comes first here but is new, so it goes behind the entries that were there.
    const PakAddition more[] = {addition("progs/b.mdl", b), addition("Progs/A.mdl", a), addition("progs/a.mdl", a_last)};
    ASSERT_TRUE(pak_add(path.c_str(), more, 3, failure, sizeof failure)) << failure;
    const ParsedPak pak = parse_pak(read_file(path));
    ASSERT_TRUE(pak.sound);
    // One entry of the name, where the first was, with the last bytes given;
    // the old bytes stay behind until a compaction.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"progs/a.mdl", a_last}, {"maps/x.bsp", "x"}, {"progs/b.mdl", b}};
    EXPECT_EQ(contents(pak), expected);
    // At least "first a" and "shadowed a" are now reached by no entry, so the file is larger than
    // what its directory accounts for.
    EXPECT_GT(pak.size, pak.reachable);
    EXPECT_EQ(tarn_read(path, "progs/a.mdl"), a_last);
}

TEST_F(PakWriterTest, CompactingDropsUnreachableBytesAndKeepsOrderContentsAndSharing) {
    // Between the entries lie bytes no entry reaches; two entries share data.
    std::string bytes = pak_bytes({{"one", "11111"}, {"junk", "unreachable"}, {"two", "22"}, {"three", "333"}});
    const ParsedPak built = parse_pak(bytes);
    ASSERT_EQ(built.entries.size(), 4u);
    // Drop "junk" from the directory, point "three" at "one"'s data.
    const size_t at = le32(bytes, 4);
    std::string directory = bytes.substr(at);
    // "junk" is the second record, at bytes 64 to 127. With it gone, "three" moves up to byte 128,
    // where the next two lines change its position and length. Its own "333" is then out of reach
    // as well.
    directory.erase(64, 64);
    set_le32(&directory, 128 + 56, built.entries[0].offset);
    set_le32(&directory, 128 + 60, 5);
    // The 100 filler bytes push the directory back, so the header must get its new offset and its
    // new length of three records.
    bytes = bytes.substr(0, at) + std::string(100, '!') + directory;
    set_le32(&bytes, 4, uint32_t(at + 100));
    set_le32(&bytes, 8, uint32_t(directory.size()));
    const std::string path = dir.file("holes.pak");
    write_file(path, bytes);

    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure)) << failure;
    const ParsedPak pak = parse_pak(read_file(path));
    ASSERT_TRUE(pak.sound);
    const std::vector<std::pair<std::string, std::string>> expected = {{"one", "11111"}, {"two", "22"}, {"three", "11111"}};
    EXPECT_EQ(contents(pak), expected);
    EXPECT_EQ(pak.size, pak.reachable);
    // That is 12 + 5 + 2 + 192 = 211 bytes. The five bytes that "one" and "three" share are there
    // once; a copy for each would make 216.
    EXPECT_EQ(pak.size, 12u + 5 + 2 + 3 * 64);
    EXPECT_EQ(tarn_read(path, "three"), "11111");
}

TEST_F(PakWriterTest, BadArchivesAndLongNamesAreRefusedWithAReason) {
    const std::string path = dir.file("a.pak");
    write_file(path, pak_bytes({{"x", "y"}}));
    const std::string before = read_file(path);
    // The reader takes names of 56 characters, but the writer keeps room for a NUL and stops at
    // 55. The refusal must come before the archive is touched.
    const std::string long_name(56, 'n'), data = "data";
    const PakAddition too_long[] = {addition(long_name.c_str(), data)};
    EXPECT_FALSE(pak_add(path.c_str(), too_long, 1, failure, sizeof failure));
    EXPECT_NE(std::string(failure).find("longer than 55"), std::string::npos) << failure;
    EXPECT_EQ(read_file(path), before);
    const std::string fits(55, 'n');
    // The longest name allowed, which checks the limit from its other side.
    const PakAddition just_fits[] = {addition(fits.c_str(), data)};
    EXPECT_TRUE(pak_add(path.c_str(), just_fits, 1, failure, sizeof failure)) << failure;
    EXPECT_EQ(tarn_read(path, fits.c_str()), "data");

    // At 21 bytes the text is longer than a header, so it is refused for what it says and not for
    // being short.
    write_file(dir.file("text.pak"), "not an archive at all");
    EXPECT_FALSE(pak_compact(dir.file("text.pak").c_str(), failure, sizeof failure));
    EXPECT_NE(std::string(failure).find("not a PAK archive"), std::string::npos) << failure;
    EXPECT_EQ(read_file(dir.file("text.pak")), "not an archive at all");
    EXPECT_FALSE(pak_compact(dir.file("missing.pak").c_str(), failure, sizeof failure));
    // For a file that cannot be opened, the reason carries the system's own error text.
    EXPECT_NE(std::string(failure).find("No such file"), std::string::npos) << failure;
}

TEST_F(PakWriterTest, AFailedWriteKeepsTheOldArchiveAndSaysWhy) {
    write_file(dir.file("plain"), "a plain file");
    const std::string old = pak_bytes({{"keep", std::string(3000, 'k')}});
    write_file(dir.file("limited.pak"), old);
    // The old archive stays well below the limit of 20000 bytes set further down, while these
    // 100000 bytes go beyond it, so the write fails part of the way through.
    const std::string big(100000, 'b');
    const PakAddition more[] = {addition("big", big)};
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
        // Chooses the call as well: pak_add under a limit for true, pak_write_new without one for
        // false.
        bool size_limit;
    } cases[] = {
        {"a path through a plain file", dir.file("plain/new.pak"), "Not a directory", false},
        {"a file-size limit", dir.file("limited.pak"), "File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok;
        if (c.size_limit) {
            // Lives in this block only, so that the limit covers pak_add and not the checks after
            // it.
            FileSizeLimit limit(20000);
            ok = pak_add(c.path.c_str(), more, 1, failure, sizeof failure);
        } else {
            ok = pak_write_new(c.path.c_str(), failure, sizeof failure);
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(failure).find(c.reason), std::string::npos) << failure;
        // A search backwards from position 0 can match only at the very start, so this tests the
        // beginning of the text.
        EXPECT_EQ(std::string(failure).rfind("Cannot write ", 0), 0u) << failure;
    }
    EXPECT_EQ(read_file(dir.file("limited.pak")), old);
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST_F(PakWriterTest, AKillDuringTheWriteLeavesTheOldArchiveOrTheNewOneWhole) {
    const std::string path = dir.file("big.pak");
    const std::string a(3 << 20, 'a'), b(3 << 20, 'b'), small = "a small entry";
    const PakAddition first[] = {addition("small", small), addition("big", a)};
    ASSERT_TRUE(pak_write_new(path.c_str(), failure, sizeof failure)) << failure;
    ASSERT_TRUE(pak_add(path.c_str(), first, 2, failure, sizeof failure)) << failure;
    std::mt19937 random(19);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Back and forth between two big contents, compacting each time so
            // that the archive stays the same size.
            char reason[256];
            for (int k = 0;; ++k) {
                const PakAddition swap[] = {addition("big", k % 2 ? a : b)};
                pak_add(path.c_str(), swap, 1, reason, sizeof reason);
                pak_compact(path.c_str(), reason, sizeof reason);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const ParsedPak pak = parse_pak(read_file(path));
        ASSERT_TRUE(pak.sound) << "round " << round;
        ASSERT_EQ(pak.entries.size(), 2u);
        EXPECT_EQ(pak.entries[0].data, small);
        EXPECT_TRUE(pak.entries[1].data == a || pak.entries[1].data == b) << "round " << round;
    }
    // The next write works beside what a killed one left behind, and
    // removes only its own temporary file: a leftover may be anyone's.
    auto left = temporary_files(dir.path());
    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure)) << failure;
    auto after = temporary_files(dir.path());
    std::sort(left.begin(), left.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, left);
}

TEST_F(PakWriterTest, AfterAChangeNewReadsSeeItAndOpenHandlesReadOnInTheOldFile) {
    make_quake(pak_bytes({{"progs/old.mdl", "old"}}));
    open_quake_paks();
    ASSERT_NE(pak0_archive, nullptr);
    // A handle that is reading the old archive when it changes reads on in
    // the old file.
    FileHandle reading;
    ASSERT_TRUE(vf_open("progs/old.mdl", &reading));
    char first[2];
    // Leaves the handle in the middle of the entry, with one of its three bytes still to come.
    ASSERT_EQ(vf_read(reading, first, 2), 2u);
    // So does one on an entry of an archive opened for that handle alone.
    const std::string mod = dir.file("mod.pak");
    write_file(mod, pak_bytes({{"a", "old entry"}}));
    FileHandle own;
    ASSERT_TRUE(vf_open((mod + "\\a").c_str(), &own));
    char own_first[4];
    ASSERT_EQ(vf_read(own, own_first, 4), 4u);
    // The new body is longer than the old one, and the compaction below drops the old bytes from
    // the new file. Reading on by position in the file now at this path would therefore not give
    // the old text.
    const std::string bigger(100, 'x');
    const PakAddition over[] = {addition("a", bigger)};
    ASSERT_TRUE(pak_add(mod.c_str(), over, 1, failure, sizeof failure)) << failure;
    ASSERT_TRUE(pak_compact(mod.c_str(), failure, sizeof failure)) << failure;
    char own_rest[16] = {};
    // Four of the nine bytes of "old entry" have been read, so five are left and the read stops at
    // the entry's end although 16 were asked for. The zeroed buffer terminates the text.
    EXPECT_EQ(vf_read(own, own_rest, sizeof own_rest), 5u);
    EXPECT_EQ(std::string(own_first, 4) + own_rest, "old entry");
    vf_close(own);

    const std::string path = dir.file("quake/id1/pak0.pak");
    const std::string replacement = "a longer new body", added = "fresh";
    const PakAddition more[] = {addition("progs/new.mdl", added), addition("progs/old.mdl", replacement)};
    ASSERT_TRUE(pak_add(path.c_str(), more, 2, failure, sizeof failure)) << failure;
    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure)) << failure;

    char rest[8] = {};
    // The third and last byte of "old", read after pak0 has been both added to and compacted.
    EXPECT_EQ(vf_read(reading, rest, sizeof rest), 1u);
    EXPECT_EQ(std::string(first, 2) + rest, "old");
    vf_close(reading);

    uint8_t* data = nullptr;
    uint32_t size = 0;
    // This name was not there when open_quake_paks read the directory, and the test has not called
    // it again. Finding it shows that the change reached the archive that was already open.
    ASSERT_TRUE(vf_load_whole("progs/new.mdl", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), added);
    mem_free(data);
    // The replaced name must give the new body, though the handle above read the old one to its
    // end.
    ASSERT_TRUE(vf_load_whole("progs/old.mdl", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), replacement);
    mem_free(data);
}

// Entry names come from archives, which are outside input: a name is joined
// to a folder only when it is a relative path of plain parts.
TEST(PakEntryNameTest, OnlyPlainRelativePathsPass) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"progs/player.mdl", true}, {"progs\\player.mdl", true}, {"a", true}, {"maps/e1m1.bsp", true},
        {"..x/y.mdl", true},        {"x./y", true},              {"~/evil.mdl", true},
        {"", false},                {"/x/evil.mdl", false},      {"\\x\\evil.mdl", false},
        {"../../escape/evil.mdl", false}, {"progs/../../evil.mdl", false}, {"progs/..", false},
        {"./progs/a.mdl", false},   {"progs//a.mdl", false},     {"progs/", false},
        {"progs\\.\\a.mdl", false}, {"C:evil.mdl", false},       {"c:/x/evil.mdl", false},
        {"progs/a\x01.mdl", false}, {"progs/a\x1f", false},      {"progs/a\x7f", false},
        {"progs/a\tb", false},
    };
    for (const auto& c : cases) {
        const char* reason = "unset";
        EXPECT_EQ(pak_entry_name_is_plain(c.name, &reason), c.plain) << c.name;
        if (c.plain) EXPECT_EQ(reason, nullptr) << c.name;
        else EXPECT_NE(reason, nullptr) << c.name;
    }
    EXPECT_FALSE(pak_entry_name_is_plain(nullptr, nullptr));
}

TEST_F(PakWriterTest, NamesThatLeaveTheFolderAreNeverWrittenButStillRead) {
    const std::string path = dir.file("hostile.pak");
    write_file(path, pak_bytes({{"../../escape/evil.mdl", "evil"}, {"progs/a.mdl", "a"}}));
    const std::string before = read_file(path);
    const std::string data = "data";
    for (const char* name : {"../x.mdl", "/abs/x.mdl", "C:x.mdl", "progs//x.mdl", "progs/./x", "a\x01"}) {
        const PakAddition bad[] = {addition(name, data)};
        EXPECT_FALSE(pak_add(path.c_str(), bad, 1, failure, sizeof failure)) << name;
        EXPECT_NE(std::string(failure).find("the name"), std::string::npos) << failure;
        EXPECT_EQ(read_file(path), before) << name;
    }
    // Reading and listing such an archive still works, and adding a plain
    // name keeps the hostile entry as it was.
    EXPECT_EQ(tarn_read(path, "../../escape/evil.mdl"), "evil");
    const PakAddition good[] = {addition("progs/b.mdl", data)};
    ASSERT_TRUE(pak_add(path.c_str(), good, 1, failure, sizeof failure)) << failure;
    EXPECT_EQ(tarn_read(path, "../../escape/evil.mdl"), "evil");
    EXPECT_EQ(tarn_read(path, "progs/b.mdl"), "data");
}

// A header that claims a directory far larger than the file must be refused
// before anything is allocated for it.
namespace {
uint32_t largest_request = 0;
void note_request(uint32_t size) {
    if (size > largest_request) largest_request = size;
}
} // namespace

TEST_F(PakWriterTest, AHeaderClaimingMoreThanTheFileAllocatesNothingLarger) {
    const std::string data = "data";
    const PakAddition one[] = {addition("progs/a.mdl", data)};
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a 4 GB directory", std::string("PACK\x0c\0\0\0\xc0\xff\xff\xff", 12)},
        {"a directory past the end", std::string("PACK\xf0\xff\xff\xff\x40\0\0\0", 12)},
        {"a directory longer than the file", std::string("PACK\x0c\0\0\0\0\0\0\x10", 12) + std::string(64, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("claims.pak");
        write_file(path, c.bytes);
        largest_request = 0;
        mem_request_hook = note_request;
        const bool added = pak_add(path.c_str(), one, 1, failure, sizeof failure);
        const std::string add_failure = failure;
        const bool compacted = pak_compact(path.c_str(), failure, sizeof failure);
        mem_request_hook = nullptr;
        EXPECT_FALSE(added);
        EXPECT_FALSE(compacted);
        EXPECT_NE(add_failure.find("the archive is damaged"), std::string::npos) << add_failure;
        EXPECT_LE(largest_request, c.bytes.size()) << "no request larger than the file";
        EXPECT_EQ(read_file(path), c.bytes);
    }
}

// An entry reaching into the header or the directory would have its bytes
// changed by a rewrite that did not replace it: such an archive is refused
// for writing, and still reads.
TEST_F(PakWriterTest, EntriesOverlappingTheHeaderOrTheDirectoryAreRefusedForWriting) {
    PakLayout layout;
    const std::string sound = pak_bytes({{"a", "aaaa"}, {"b", "bbbbbb"}}, &layout);
    const struct {
        const char* what;
        uint32_t position, length;
    } cases[] = {
        {"into the directory", layout.directory_offset - 2, 10},
        {"all of the directory", layout.directory_offset, layout.directory_length},
        {"the header", 0, 4},
        {"the header's end", 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = sound;
        set_le32(&bytes, layout.directory_offset + 64 + 56, c.position); // entry "b"
        set_le32(&bytes, layout.directory_offset + 64 + 60, c.length);
        const std::string path = dir.file("overlap.pak");
        write_file(path, bytes);
        const std::string seen = tarn_read(path, "b");
        EXPECT_EQ(seen, bytes.substr(c.position, c.length)) << "it still reads";
        const std::string data = "new";
        const PakAddition one[] = {addition("c", data)};
        EXPECT_FALSE(pak_add(path.c_str(), one, 1, failure, sizeof failure));
        EXPECT_NE(std::string(failure).find("the archive is damaged"), std::string::npos) << failure;
        EXPECT_FALSE(pak_compact(path.c_str(), failure, sizeof failure));
        EXPECT_EQ(read_file(path), bytes);
    }
    // Empty entries anywhere overlap nothing.
    std::string bytes = sound;
    set_le32(&bytes, layout.directory_offset + 64 + 56, 0);
    set_le32(&bytes, layout.directory_offset + 64 + 60, 0);
    write_file(dir.file("empty.pak"), bytes);
    const std::string data = "new";
    const PakAddition one[] = {addition("c", data)};
    EXPECT_TRUE(pak_add(dir.file("empty.pak").c_str(), one, 1, failure, sizeof failure)) << failure;
    EXPECT_EQ(tarn_read(dir.file("empty.pak"), "a"), "aaaa");
    EXPECT_EQ(tarn_read(dir.file("empty.pak"), "c"), "new");
}

// Many entries, many of them sharing data: compacting gives each distinct
// stretch one place, in directory order, as a walk over every earlier piece
// would.
TEST_F(PakWriterTest, CompactingManySharedEntriesKeepsTheFirstPlaceOfEach) {
    std::vector<PakSource> sources;
    for (int i = 0; i < 300; ++i) sources.push_back({std::string("e").append(std::to_string(i)), std::string(size_t(i % 7 + 1), char('a' + i % 26))});
    std::string bytes = pak_bytes(sources);
    const ParsedPak built = parse_pak(bytes);
    // Every third entry points at the data of the entry 30 places later
    // (later in the file, earlier in no order), or at an empty stretch.
    const size_t at = le32(bytes, 4);
    for (size_t i = 0; i + 30 < built.entries.size(); i += 3) {
        set_le32(&bytes, at + i * 64 + 56, built.entries[i + 30].offset);
        set_le32(&bytes, at + i * 64 + 60, uint32_t(built.entries[i + 30].data.size()));
    }
    set_le32(&bytes, at + 1 * 64 + 60, 0);
    const std::string path = dir.file("many.pak");
    write_file(path, bytes);
    const std::vector<std::pair<std::string, std::string>> expected = contents(parse_pak(bytes));
    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure)) << failure;
    const ParsedPak pak = parse_pak(read_file(path));
    ASSERT_TRUE(pak.sound);
    EXPECT_EQ(contents(pak), expected);
    EXPECT_EQ(pak.size, pak.reachable);
    // The first entry of each stretch (in directory order) has the lowest
    // new place, and entries sharing one share it still.
    uint32_t last = 0;
    std::vector<std::pair<uint32_t, uint32_t>> old_spans;
    for (size_t i = 0; i < pak.entries.size(); ++i) {
        const uint32_t old_offset = le32(bytes, at + i * 64 + 56), old_length = le32(bytes, at + i * 64 + 60);
        const bool seen = std::find(old_spans.begin(), old_spans.end(), std::make_pair(old_offset, old_length)) != old_spans.end();
        if (!seen) {
            EXPECT_GE(pak.entries[i].offset, last) << i;
            last = pak.entries[i].offset;
            old_spans.emplace_back(old_offset, old_length);
        }
    }
}

// Long work tells its progress: first after half a second, then at most
// every 100 ms; quick work says nothing.
TEST_F(PakWriterTest, LongWorkReportsItsProgressAtMostEveryTenthOfASecond) {
    std::vector<PakSource> sources;
    for (int i = 0; i < 64; ++i) sources.push_back({std::string("e").append(std::to_string(i)), std::string(100000, char('a' + i % 26))});
    const std::string path = dir.file("big.pak");
    write_file(path, pak_bytes(sources));
    static uint32_t now;
    static std::vector<std::pair<uint32_t, uint64_t>> reports;
    static uint64_t total_seen;
    reports.clear();
    now = 1000;
    PakProgress progress{[](void*, uint64_t done, uint64_t total) {
                             reports.emplace_back(now, done);
                             total_seen = total;
                         },
                         nullptr, [] { return now += 37; }};
    ASSERT_TRUE(pak_compact(path.c_str(), failure, sizeof failure, &progress)) << failure;
    ASSERT_FALSE(reports.empty());
    EXPECT_GE(reports.front().first, 1000u + pak_progress_delay_ms);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first - reports[i - 1].first, pak_progress_interval_ms);
        EXPECT_GE(reports[i].second, reports[i - 1].second);
    }
    EXPECT_EQ(total_seen, read_file(path).size());
    EXPECT_LE(reports.back().second, total_seen);

    reports.clear();
    PakProgress quick{progress.report, nullptr, [] { return now; }};
    const std::string data = "x";
    const PakAddition one[] = {addition("x", data)};
    ASSERT_TRUE(pak_add(path.c_str(), one, 1, failure, sizeof failure, &quick)) << failure;
    EXPECT_TRUE(reports.empty());
}
