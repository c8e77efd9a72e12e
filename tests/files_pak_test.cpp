// PAK archives: the header check, the ordered directory, entry lookup, and
// damaged archives that must fail without reading outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/files_fixture.h"
#include "support/pak_builder.h"

namespace {

using PakTest = FilesTest;

// A name of full length has no NUL after it in the record, so the length must be bounded by the
// field.
std::string entry_name(const PakEntry& e) { return std::string(e.name, strnlen(e.name, pak_name_size)); }

TEST_F(PakTest, OpensAndOrdersTheDirectoryFurthestFirst) {
    // The data starts behind the 12-byte header in the order given: "pal" at 12, "model data" at
    // 15 and "m" at 25. The directory is expected the other way round, with position 25 first.
    write_file(dir.file("a.pak"), pak_bytes({{"gfx/palette.lmp", "pal"}, {"progs/player.mdl", "model data"}, {"maps/e1m1.bsp", "m"}}));
    // The file on disk is a.pak, so the archive's own path is matched without regard to case as
    // well.
    PakArchive* pak = pak_open("A.PAK");
    ASSERT_NE(pak, nullptr);
    ASSERT_EQ(uint32_t(pak->count), 3u);
    EXPECT_EQ(entry_name(pak->directory[0]), "maps/e1m1.bsp");
    EXPECT_EQ(entry_name(pak->directory[1]), "progs/player.mdl");
    EXPECT_EQ(entry_name(pak->directory[2]), "gfx/palette.lmp");
    EXPECT_EQ(uint32_t(pak->directory[2].position), 12u);
    EXPECT_EQ(uint32_t(pak->directory[2].length), 3u);
    EXPECT_EQ(uint32_t(pak->directory[1].position), 15u);
    uint32_t index;
    const struct {
        const char* name;
        int index; // -1: not found
    } lookups[] = {
        {"gfx/palette.lmp", 2}, {"GFX\\PALETTE.LMP", 2}, {"Progs/Player.Mdl", 1}, {"gfx/palette.lm", -1},
        {"gfx/palette.lmpx", -1}, {"gfx", -1}, {"", -1}, {"/gfx/palette.lmp", -1},
    };
    // Case and the kind of slash do not matter, but the whole name must match: a shorter name, a
    // longer one and one with a leading slash are all missed.
    for (const auto& l : lookups) {
        const bool found = pak_find_entry(pak, l.name, &index);
        EXPECT_EQ(found, l.index >= 0) << l.name;
        if (found) {
            // The index is looked at only after a hit, as nothing is expected of it otherwise.
            EXPECT_EQ(int(index), l.index) << l.name;
        }
    }
    pak_close(pak);
}

TEST_F(PakTest, OfTwoEntriesWithOneNameTheLaterInTheFileIsFound) {
    write_file(dir.file("dup.pak"), pak_bytes({{"progs/player.mdl", "first"}, {"x", "y"}, {"PROGS/PLAYER.MDL", "second"}}));
    PakArchive* pak = pak_open("dup.pak");
    ASSERT_NE(pak, nullptr);
    uint32_t index;
    ASSERT_TRUE(pak_find_entry(pak, "progs/player.mdl", &index));
    // The lengths tell the two apart: "first" has 5 bytes and "second" has 6. The names differ in
    // case only and so count as one.
    EXPECT_EQ(uint32_t(pak->directory[index].length), 6u);
    pak_close(pak);
}

TEST_F(PakTest, NamesFillingAllFiftySixBytesEndThere) {
    // A name of 56 bytes leaves no room for a NUL in its field. The lookups with 57 and 55
    // characters check that the comparison neither stops early nor runs on into the position that
    // follows the name.
    const std::string full(56, 'n');
    std::string bytes = pak_bytes({{full, "data"}});
    write_file(dir.file("full.pak"), bytes);
    PakArchive* pak = pak_open("full.pak");
    ASSERT_NE(pak, nullptr);
    uint32_t index;
    EXPECT_TRUE(pak_find_entry(pak, full.c_str(), &index));
    EXPECT_FALSE(pak_find_entry(pak, (full + "n").c_str(), &index));
    EXPECT_FALSE(pak_find_entry(pak, full.substr(0, 55).c_str(), &index));
    pak_close(pak);
}

TEST_F(PakTest, DirectoryLengthIsCountedInWholeEntries) {
    const struct {
        uint32_t length;
        uint32_t count;
    } cases[] = {{0, 0}, {63, 0}, {64, 1}, {100, 1}, {128, 2}};
    for (const auto& c : cases) {
        // Two entries' worth of directory, of which the header claims a part.
        std::string bytes = pak_bytes({{"one", "1"}, {"two", "22"}});
        // The directory's length is at byte 8 of the header. Division by 64 rounds down: 63 gives
        // 0 entries, 100 gives 1 and 128 gives 2. A count of 0 is still an archive that opens.
        set_le32(&bytes, 8, c.length);
        write_file(dir.file("n.pak"), bytes);
        PakArchive* pak = pak_open("n.pak");
        ASSERT_NE(pak, nullptr) << c.length;
        EXPECT_EQ(uint32_t(pak->count), c.count) << c.length;
        uint32_t index;
        // "one" is the first record, so it is there as soon as one entry is counted.
        EXPECT_EQ(pak_find_entry(pak, "one", &index), c.count >= 1) << c.length;
        pak_close(pak);
    }
}

TEST_F(PakTest, TheMagicIsTestedExactly) {
    for (const char* magic : {"pack", "Pack", "PACk", "KCAP", "PAC\0"}) {
        std::string bytes = pak_bytes({{"a", "b"}});
        // Four bytes are copied whatever the text holds, so the NUL in "PAC\0" goes into the file
        // too.
        std::memcpy(bytes.data(), magic, 4);
        write_file(dir.file("m.pak"), bytes);
        EXPECT_EQ(pak_open("m.pak"), nullptr) << magic;
    }
    EXPECT_EQ(pak_open("missing.pak"), nullptr);
    EXPECT_EQ(pak_open(nullptr), nullptr);
}

TEST_F(PakTest, DamagedArchivesFailCleanly) {
    PakLayout layout;
    const std::string good = pak_bytes({{"gfx/palette.lmp", std::string(768, 'p')}, {"progs/a.mdl", "aaaa"}}, &layout);
    const uint32_t size = uint32_t(good.size());
    // In the header the directory's offset is at 4 and its length at 8. In each 64-byte record the
    // position is at 56 and the length at 60. The damages below write to these places.
    const uint32_t first_entry = layout.directory_offset;
    const uint32_t second_entry = layout.directory_offset + 64;
    using Damage = std::function<void(std::string*)>;
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"empty file", [](std::string* b) { b->clear(); }},
        {"header cut short", [](std::string* b) { b->resize(11); }},
        {"directory cut short", [&](std::string* b) { b->resize(size - 1); }},
        {"directory missing", [&](std::string* b) { b->resize(layout.directory_offset); }},
        {"directory offset past the end", [&](std::string* b) { set_le32(b, 4, size); }},
        {"directory offset huge", [](std::string* b) { set_le32(b, 4, 0xFFFFFFF0u); }},
        {"directory length past the end", [&](std::string* b) { set_le32(b, 8, layout.directory_length + 64); }},
        {"directory length huge", [](std::string* b) { set_le32(b, 8, 0xFFFFFFFFu); }},
        {"entry position past the end", [&](std::string* b) { set_le32(b, first_entry + 56, size); }},
        {"entry position huge", [&](std::string* b) { set_le32(b, second_entry + 56, 0xFFFFFFFFu); }},
        {"entry one byte too long", [&](std::string* b) { set_le32(b, first_entry + 60, size - 12 + 1); }},
        {"entry length huge", [&](std::string* b) { set_le32(b, second_entry + 60, 0xFFFFFFFFu); }},
        {"entry position negative", [&](std::string* b) { set_le32(b, first_entry + 56, 0x80000000u); }},
    };
    // The huge values catch sums made in 32 bits: offset 0xFFFFFFF0 plus the 128 bytes of two
    // records wraps to 112, which would seem to lie inside the file. The entry that is one byte
    // too long starts at 12 with length size - 11 and so ends at size + 1.
    for (const auto& c : cases) {
        // Each case starts from the sound bytes, so just one damage is at work.
        std::string bytes = good;
        c.damage(&bytes);
        write_file(dir.file("damaged.pak"), bytes);
        EXPECT_EQ(pak_open("damaged.pak"), nullptr) << c.what;
        // A refused archive must also give back its file handle and the memory taken before the
        // damage was found.
        EXPECT_EQ(dosfs_handles_in_use(), 0) << c.what;
        EXPECT_TRUE(mem_all_released()) << c.what;
    }
    // Every truncation of a sound archive is refused as well.
    for (uint32_t n = 0; n < size; ++n) {
        // The directory lies at the end of the file, so even the longest cut, which lacks one
        // byte, leaves the last record incomplete.
        write_file(dir.file("cut.pak"), good.substr(0, n));
        EXPECT_EQ(pak_open("cut.pak"), nullptr) << n;
    }
    // An entry that ends exactly at the end of the file is sound.
    std::string exact = good;
    // From position 12, a length of size - 12 ends right at size. The entry now overlaps the other
    // one and the directory, which is allowed: only the end of the file bounds it.
    set_le32(&exact, first_entry + 60, size - 12);
    write_file(dir.file("exact.pak"), exact);
    PakArchive* pak = pak_open("exact.pak");
    EXPECT_NE(pak, nullptr);
    pak_close(pak);
}

TEST_F(PakTest, TheStandardArchivesComeFromTheGameDirectory) {
    make_quake(pak_bytes({{"a", "0"}}), pak_bytes({{"b", "1"}}));
    open_quake_paks();
    ASSERT_NE(pak0_archive, nullptr);
    ASSERT_NE(pak1_archive, nullptr);
    uint32_t index;
    EXPECT_TRUE(pak_find_entry(pak0_archive, "a", &index));
    EXPECT_TRUE(pak_find_entry(pak1_archive, "b", &index));
    close_quake_paks();
    EXPECT_EQ(pak0_archive, nullptr);
    std::filesystem::remove(dir.file("quake/id1/pak0.pak"));
    // A missing pak0 must not keep pak1 from being opened.
    open_quake_paks();
    EXPECT_EQ(pak0_archive, nullptr);
    EXPECT_NE(pak1_archive, nullptr);
    // The shutdown closes the archive that is still open, which the null pointer and the handle
    // count then show.
    files_shutdown();
    EXPECT_EQ(pak1_archive, nullptr);
    EXPECT_EQ(dosfs_handles_in_use(), 0);
}

} // namespace
