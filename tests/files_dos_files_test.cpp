// The DOS file services on a POSIX disk: path spelling, handles, 4 KB
// transfers, full disks, date and time words and the directory search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "support/files_fixture.h"

namespace {

using DosFilesTest = FilesTest;

// Gives the names exactly as the disk spells them, in a set because the order of a directory
// listing is not fixed.
std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) names.insert(e.path().filename().string());
    return names;
}

// Expects an absolute path: /tmp/x becomes C:\tmp\x.
std::string dos_spelling(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "C:" + path;
}

std::string read_through_handle(const char* path) {
    FileHandle h;
    if (!dos_open_read(path, &h)) return "<no open>";
    std::string bytes(dos_file_size(h), '\0');
    // The string is cut to the number of bytes really read, so a short read shows up as a wrong
    // result.
    bytes.resize(dos_read(h, bytes.data(), uint32_t(bytes.size())));
    dos_close(h);
    return bytes;
}

// Runs a body with the size of files this process may write limited: the
// kernel then refuses writes past the limit as a full disk would.
template <typename Body>
void with_file_size_limit(rlim_t bytes, Body body) {
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring the signal turns a write past the limit into an error return; its default action
    // would end the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again without special rights.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

TEST_F(DosFilesTest, PartsAreFoundWhateverTheirLetterCaseAndSeparators) {
    std::filesystem::create_directories(dir.file("Quake/Id1/gfx"));
    write_file(dir.file("Quake/Id1/gfx/Palette.lmp"), "palette");
    const std::string absolute = dir.path() + "/Quake/Id1/gfx/Palette.lmp";
    // Besides letter case, the spellings cover doubled and mixed separators, "." and ".." parts,
    // and drive C:, which stands for the root of the POSIX disk.
    const std::string spellings[] = {
        "Quake/Id1/gfx/Palette.lmp",  "QUAKE\\ID1\\GFX\\PALETTE.LMP", "quake/id1\\gfx//palette.LMP",
        "./quake/./ID1/gfx/../gfx/palette.lmp", absolute, dos_spelling(dir.path() + "/QUAKE/id1/GFX/palette.lmp"),
        "c:" + absolute,
    };
    for (const std::string& s : spellings) EXPECT_EQ(read_through_handle(s.c_str()), "palette") << s;
}

TEST_F(DosFilesTest, BadPathsFailCleanly) {
    write_file(dir.file("file.txt"), "x");
    const std::string absolute = dir.path() + "/file.txt";
    // A path of 255 characters works, one of 256 does not, though both name the file.
    const std::string at_limit = std::string(255 - absolute.size(), '/') + absolute;
    std::string too_long = "/" + at_limit;
    EXPECT_EQ(read_through_handle(at_limit.c_str()), "x");
    // The other bad paths are a drive that is not there, an empty name, a missing file, a file
    // used as a directory with and without a further part, and a directory opened as a file.
    const std::string bad[] = {too_long, "D:" + absolute, "", "missing.txt", "file.txt/", "file.txt\\more", "."};
    for (const std::string& s : bad) {
        FileHandle h;
        EXPECT_FALSE(dos_open_read(s.c_str(), &h)) << s;
    }
    FileHandle h;
    EXPECT_FALSE(dos_create(too_long.c_str(), &h));
    EXPECT_FALSE(dos_create(("D:" + absolute).c_str(), &h));
    // A null name is an ordinary failure too.
    EXPECT_FALSE(dos_open_read(nullptr, &h));
}

TEST_F(DosFilesTest, CreatingKeepsTheNameAsWrittenOrReplacesTheFileItMatches) {
    std::filesystem::create_directories(dir.file("Models"));
    write_file(dir.file("Models/OLD.MDL"), "old contents");
    FileHandle h;
    // The directory part is matched to Models on disk, while the new last part has no match and
    // keeps the spelling given here.
    ASSERT_TRUE(dos_create("models\\NewFile.Mdl", &h));
    EXPECT_TRUE(dos_write(h, "new", 3));
    EXPECT_TRUE(dos_close(h));
    // The name matches OLD.MDL, which is emptied and keeps its own spelling. The new text is
    // shorter than the old one, so any leftover bytes would show.
    ASSERT_TRUE(dos_create("MODELS/old.mdl", &h));
    EXPECT_TRUE(dos_write(h, "replaced", 8));
    EXPECT_TRUE(dos_close(h));
    EXPECT_EQ(names_in(dir.file("Models")), (std::set<std::string>{"NewFile.Mdl", "OLD.MDL"}));
    EXPECT_EQ(read_file(dir.file("Models/NewFile.Mdl")), "new");
    EXPECT_EQ(read_file(dir.file("Models/OLD.MDL")), "replaced");
}

TEST_F(DosFilesTest, ReadOnlyFilesAndDirectoriesAreNotCreatedOver) {
    write_file(dir.file("locked.txt"), "keep");
    // Mode bits do not hold back a process run as root, so the refusal cannot rest on the kernel
    // alone if the test is to pass there.
    chmod(dir.file("locked.txt").c_str(), 0444);
    std::filesystem::create_directories(dir.file("folder"));
    FileHandle h;
    EXPECT_FALSE(dos_create("locked.txt", &h));
    EXPECT_FALSE(dos_create("folder", &h));
    EXPECT_FALSE(dos_open_read("folder", &h));
    EXPECT_EQ(read_file(dir.file("locked.txt")), "keep");
}

TEST_F(DosFilesTest, HandlesAreSmallDistinctAndCheckedOnUse) {
    write_file(dir.file("a"), "aaaa");
    FileHandle handles[20];
    for (FileHandle& h : handles) ASSERT_TRUE(dos_open_read("a", &h));
    std::set<FileHandle> seen(std::begin(handles), std::end(handles));
    EXPECT_EQ(seen.size(), 20u);
    // Staying below the flag lets the archive-aware layer tell plain handles from those of archive
    // entries.
    for (FileHandle h : handles) EXPECT_LT(h, vf_virtual_flag);
    for (FileHandle h : handles) EXPECT_TRUE(dos_close(h));
    char byte;
    // A closed handle is refused by every call: close and write report failure, and read gives 0
    // bytes.
    EXPECT_FALSE(dos_close(handles[0]));
    EXPECT_EQ(dos_read(handles[0], &byte, 1), 0u);
    EXPECT_FALSE(dos_write(handles[0], &byte, 1));
    EXPECT_EQ(dos_read(0, &byte, 1), 0u); // the standard devices are not this layer's
    EXPECT_FALSE(dos_close(1));
}

TEST_F(DosFilesTest, TransfersMoveAtMostFourKilobytesPerCall) {
    std::string pattern(10000, '\0');
    // i * 7 alone repeats every 256 bytes, so pieces in the wrong order could look right. Adding i
    // / 256 sets them apart: byte 0 is 0 and byte 4096 is 16.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + i / 256);
    FileHandle h;
    ASSERT_TRUE(dos_create("big.bin", &h));
    uint32_t done;
    // The lower call moves one piece and still reports success, so its caller must look at done.
    // dos_write below repeats it for the remaining 5904 bytes, which need two pieces.
    EXPECT_TRUE(dosfs_write(h, pattern.data(), 10000, &done));
    EXPECT_EQ(done, dosfs_transfer_limit);
    EXPECT_TRUE(dos_write(h, pattern.data() + done, 10000 - done));
    EXPECT_TRUE(dos_close(h));
    EXPECT_EQ(read_file(dir.file("big.bin")), pattern);

    ASSERT_TRUE(dos_open_read("big.bin", &h));
    // The filler shows later that nothing is written into the buffer past the 10000 bytes of the
    // file.
    std::string back(12000, 'x');
    EXPECT_TRUE(dosfs_read(h, back.data(), 12000, &done));
    EXPECT_EQ(done, dosfs_transfer_limit);
    // The single transfer above moved the position, so it goes back to the start before the full
    // read.
    EXPECT_TRUE(dos_seek_abs(h, 0));
    // One call of the file layer reads the whole file in pieces; past the end it is short.
    EXPECT_EQ(dos_read(h, back.data(), 12000), 10000u);
    EXPECT_EQ(back.substr(0, 10000), pattern);
    EXPECT_EQ(back.substr(10000), std::string(2000, 'x'));
    EXPECT_TRUE(dos_seek_abs(h, 9000));
    EXPECT_EQ(dos_file_size(h), 10000u);
    char c;
    EXPECT_EQ(dos_read(h, &c, 1), 1u); // the size query kept the position
    EXPECT_EQ(c, pattern[9000]);
    // Seeking past the end is allowed; only the read there comes back empty.
    EXPECT_TRUE(dos_seek_abs(h, 20000));
    EXPECT_EQ(dos_read(h, &c, 1), 0u);
    EXPECT_TRUE(dos_close(h));
}

TEST_F(DosFilesTest, AFullDiskIsAFailedWrite) {
    FileHandle h;
    // This Linux device can be opened but answers writes with a "no space left" error.
    ASSERT_TRUE(dos_create("/dev/full", &h));
    EXPECT_FALSE(dos_write(h, "x", 1));
    // Closing still succeeds after a failed write, so the failure has to be noticed at the write.
    EXPECT_TRUE(dos_close(h));

    const std::string block(6000, 'b');
    with_file_size_limit(5000, [&] {
        ASSERT_TRUE(dos_create("limited.bin", &h));
        // The first piece of 4096 bytes fits, and of the remaining 1904 only 904 do. A write that
        // is cut short counts as failed.
        EXPECT_FALSE(dos_write(h, block.data(), uint32_t(block.size())));
        EXPECT_TRUE(dos_close(h));
        ASSERT_TRUE(dos_create("fits.bin", &h));
        EXPECT_TRUE(dos_write(h, block.data(), 5000));
        EXPECT_TRUE(dos_close(h));
    });
    // The part that fitted stays on disk: dos_write does not undo it, so a caller that must keep
    // the old file needs the safe writing functions.
    EXPECT_EQ(std::filesystem::file_size(dir.file("limited.bin")), 5000u);
}

TEST_F(DosFilesTest, DateAndTimeWordsAreTheLocalModificationTime) {
    write_file(dir.file("stamp.lmp"), "x");
    struct tm when = {};
    when.tm_year = 97;
    when.tm_mon = 4;
    when.tm_mday = 5;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    // -1 lets mktime find out whether daylight saving time applies, so the local hour stays 13 in
    // any zone.
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("stamp.lmp").c_str(), times, 0), 0);
    uint16_t time, date;
    file_get_datetime("STAMP.LMP", &time, &date);
    // The hour starts at bit 11 and the minute at bit 5. Seconds are counted in twos, so 31 is
    // stored as 15 and reads back as 30.
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
    // The year counts from 1980 and the month from 1, so 1997 is 17 and tm_mon 4 becomes 5.
    EXPECT_EQ(date, (17 << 9) | (5 << 5) | 5);

    const uint16_t christmas_2001 = (21 << 9) | (12 << 5) | 25;
    // Setting a date also puts the time to midnight, which is why the time word is 0 below.
    EXPECT_TRUE(file_set_date("stamp.lmp", christmas_2001));
    file_get_datetime("stamp.lmp", &time, &date);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(date, christmas_2001);
    EXPECT_EQ(read_file(dir.file("stamp.lmp")), "x");

    // Before 1980 DOS has no words; the first day it has stands in.
    const struct timespec old_times[2] = {{86400 * 400, 0}, {86400 * 400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("stamp.lmp").c_str(), old_times, 0), 0);
    file_get_datetime("stamp.lmp", &time, &date);
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);

    file_get_datetime("missing.lmp", &time, &date);
    // A missing file is reported through the date word alone, as file_get_datetime gives no result
    // to test here.
    EXPECT_EQ(date, 0xFFFF);
    EXPECT_FALSE(file_set_date("missing.lmp", christmas_2001));
}

class DirectorySearchTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        std::filesystem::create_directories(dir.file("models/Sub"));
        // Sub, Player.MDL, notes.txt and NOEXT fit the short form of eight characters, a dot and
        // three more. The long name, the one with two dots and the one starting with a dot do not.
        for (const char* name : {"Player.MDL", "a_really_long_name.mdl", "two.dots.mdl", ".hidden", "notes.txt", "NOEXT"})
            write_file(dir.file(std::string("models/") + name), "x");
        // Taking away write permission is what gives notes.txt its read-only attribute.
        chmod(dir.file("models/notes.txt").c_str(), 0444);
    }
    // Runs one whole search and maps each name to its attribute. Each name arrives as a heap block
    // that the caller must free, and no name may come twice.
    std::map<std::string, uint8_t> search(const char* pattern, uint8_t mask) {
        std::map<std::string, uint8_t> found;
        char* name;
        uint8_t attribute;
        for (bool ok = find_first(pattern, mask, &name, &attribute); ok; ok = find_next(&name, &attribute)) {
            EXPECT_TRUE(mem_is_block(name));
            EXPECT_EQ(found.count(name), 0u) << name;
            found[name] = attribute;
            mem_free(name);
        }
        return found;
    }
};

TEST_F(DirectorySearchTest, LongNamesWithTheAttributesOfTheFileSystem) {
    lfn_available = 1;
    const auto all = search("models\\*.*", attr_directory | attr_hidden);
    // The attribute bits add up: 0x20 marks a file, 0x10 a directory, 0x02 hidden and 0x01
    // read-only, so .hidden has 0x22 and notes.txt 0x21. A leading dot makes an entry hidden,
    // except for "." and "..".
    const std::map<std::string, uint8_t> expected = {
        {".", 0x10},          {"..", 0x10},         {"Sub", 0x10},        {"Player.MDL", 0x20},
        {"a_really_long_name.mdl", 0x20},           {"two.dots.mdl", 0x20}, {".hidden", 0x22},
        {"notes.txt", 0x21},  {"NOEXT", 0x20},
    };
    EXPECT_EQ(all, expected);
    // Hidden entries and directories only when asked for.
    const auto plain = search("MODELS/*.*", 0);
    // Player.MDL, the long name, two.dots.mdl, notes.txt and NOEXT remain; a read-only file needs
    // no mask bit.
    EXPECT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain.count(".hidden") + plain.count("Sub") + plain.count("."), 0u);
    EXPECT_EQ(search("models/*.mdl", 0), (std::map<std::string, uint8_t>{
                                             {"Player.MDL", 0x20}, {"a_really_long_name.mdl", 0x20}, {"two.dots.mdl", 0x20}}));
    EXPECT_EQ(search("models/p?AYER.*", 0), (std::map<std::string, uint8_t>{{"Player.MDL", 0x20}}));
    // As in DOS, the pattern ".*" also matches a name that has no dot.
    EXPECT_EQ(search("models/noext.*", 0), (std::map<std::string, uint8_t>{{"NOEXT", 0x20}}));
}

TEST_F(DirectorySearchTest, WithoutLongNamesOnlyShortNamesInCapitals) {
    lfn_available = 0;
    const auto all = search("models\\*.*", attr_directory | attr_hidden);
    // Names that do not fit the short form are left out, not shortened, and the others are turned
    // into capitals whatever the disk says.
    const std::map<std::string, uint8_t> expected = {
        {".", 0x10}, {"..", 0x10}, {"SUB", 0x10}, {"PLAYER.MDL", 0x20}, {"NOTES.TXT", 0x21}, {"NOEXT", 0x20},
    };
    EXPECT_EQ(all, expected);
    // The capital spellings still open.
    EXPECT_EQ(read_through_handle("models\\PLAYER.MDL"), "x");
}

TEST_F(DirectorySearchTest, SearchesEndCleanly) {
    char* name = nullptr;
    uint8_t attribute;
    EXPECT_FALSE(find_first("missing\\*.*", 0, &name, &attribute));
    // A search that finds nothing leaves the name pointer as it was.
    EXPECT_EQ(name, nullptr);
    EXPECT_FALSE(find_first("models\\*.zip", 0, &name, &attribute));
    EXPECT_FALSE(find_next(&name, &attribute)); // nothing in progress
    EXPECT_FALSE(find_first("models\\*.*", attr_volume, &name, &attribute)); // no volume labels
    // Stopped early, then a new search starts afresh.
    ASSERT_TRUE(find_first("models\\*.*", 0, &name, &attribute));
    // The name already handed out belongs to the caller, so it is freed apart from closing the
    // search.
    mem_free(name);
    find_close();
    EXPECT_FALSE(find_next(&name, &attribute));
    // A pattern without wildcards finds that one file, and the search then ends.
    ASSERT_TRUE(find_first("models\\notes.txt", 0, &name, &attribute));
    EXPECT_STREQ(name, "notes.txt");
    mem_free(name);
    EXPECT_FALSE(find_next(&name, &attribute));
}

TEST_F(DosFilesTest, LongNamesAreAvailableUnlessTurnedOff) {
    nolfns = 0;
    // nolfns takes effect only when detect_lfn runs, so it is called again after each change.
    detect_lfn();
    EXPECT_EQ(lfn_available, 1);
    nolfns = 1;
    detect_lfn();
    EXPECT_EQ(lfn_available, 0);
}

} // namespace
