// Moving files to the desktop's trash: the file is renamed into
// Trash/files, a .trashinfo beside it in Trash/info says where it came from
// (URL-encoded) and when; a taken name gets a number; $XDG_DATA_HOME is
// honoured; what is no file, or is missing, stays where it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/trash.h"
#include "support/env_override.h"
#include "support/test_support.h"

namespace {

std::string info_line(const std::string& info, const std::string& key) {
    const size_t at = info.find("\n" + key + "=");
    if (at == std::string::npos) return "(missing)";
    const size_t start = at + key.size() + 2;
    return info.substr(start, info.find('\n', start) - start);
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::canonical(dir.path()).string();
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/work/sub dir");
    }
    ScratchDir dir;
    std::string root;
};

TEST_F(TrashTest, AFileMovesToTheHomeTrashWithItsInfo) {
    EnvOverride home("HOME", (root + "/home").c_str());
    EnvOverride data("XDG_DATA_HOME", nullptr);
    const std::string file = root + "/work/sub dir/My notes%1.txt";
    write_file(file, "notes");
    const time_t before = std::time(nullptr);
    const char* failure = nullptr;
    ASSERT_TRUE(trash_file(file.c_str(), &failure)) << failure;

    const std::string trash = root + "/home/.local/share/Trash";
    EXPECT_FALSE(file_exists(file));
    EXPECT_EQ(read_file(trash + "/files/My notes%1.txt"), "notes");
    const std::string info = read_file(trash + "/info/My notes%1.txt.trashinfo");
    EXPECT_EQ(info.substr(0, 13), "[Trash Info]\n");
    EXPECT_EQ(info_line(info, "Path"), root + "/work/sub%20dir/My%20notes%251.txt");
    // DeletionDate is local time, YYYY-MM-DDThh:mm:ss, taken during the call.
    struct tm when = {};
    const std::string date = info_line(info, "DeletionDate");
    ASSERT_EQ(date.size(), 19u) << date;
    ASSERT_NE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr) << date;
    when.tm_isdst = -1;
    const time_t stamped = mktime(&when);
    EXPECT_GE(stamped, before - 1);
    EXPECT_LE(stamped, std::time(nullptr) + 1);
    // A desktop's trash is private to its user.
    struct stat st;
    ASSERT_EQ(stat((trash + "/files").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, TakenNamesGetANumberBeforeTheExtension) {
    EnvOverride data("XDG_DATA_HOME", (root + "/data").c_str());
    const struct {
        const char* name;
        const char* second;
        const char* third;
    } cases[] = {
        {"player.mdl", "player.2.mdl", "player.3.mdl"},
        {"README", "README.2", "README.3"},
        {".hidden", ".hidden.2", ".hidden.3"},
        {"a.tar.gz", "a.tar.2.gz", "a.tar.3.gz"},
    };
    const std::string trash = root + "/data/Trash";
    for (const auto& c : cases) {
        const std::string file = root + "/work/" + c.name;
        for (const char* expected : {c.name, c.second, c.third}) {
            write_file(file, expected);
            ASSERT_TRUE(trash_file(file.c_str(), nullptr)) << expected;
            EXPECT_EQ(read_file(trash + "/files/" + expected), expected);
            EXPECT_EQ(info_line(read_file(trash + "/info/" + expected + ".trashinfo"), "Path"), file);
        }
    }
    // A file in files/ without its info takes the name all the same.
    write_file(trash + "/files/orphan.txt", "old");
    write_file(root + "/work/orphan.txt", "new");
    ASSERT_TRUE(trash_file((root + "/work/orphan.txt").c_str(), nullptr));
    EXPECT_EQ(read_file(trash + "/files/orphan.txt"), "old");
    EXPECT_EQ(read_file(trash + "/files/orphan.2.txt"), "new");
    EXPECT_FALSE(file_exists(trash + "/info/orphan.txt.trashinfo"));
}

TEST_F(TrashTest, WhatIsNoFileStaysWhereItIs) {
    EnvOverride data("XDG_DATA_HOME", (root + "/data").c_str());
    const char* failure = nullptr;
    EXPECT_FALSE(trash_file((root + "/work/sub dir").c_str(), &failure));
    EXPECT_STREQ(failure, "Only files can be moved to the trash");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/work/sub dir"));
    failure = nullptr;
    EXPECT_FALSE(trash_file((root + "/work/missing.txt").c_str(), &failure));
    EXPECT_STREQ(failure, "There is no such file");
    EXPECT_FALSE(trash_file(nullptr, &failure));
    EXPECT_FALSE(file_exists(root + "/data/Trash/info"));

    // A link goes to the trash as a link; what it points to stays.
    write_file(root + "/work/target.txt", "kept");
    std::filesystem::create_symlink(root + "/work/target.txt", root + "/work/link.txt");
    ASSERT_TRUE(trash_file((root + "/work/link.txt").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/data/Trash/files/link.txt"));
    EXPECT_EQ(read_file(root + "/work/target.txt"), "kept");

    // A trash that cannot be made: the file is left alone.
    write_file(root + "/blocked", "a file where the trash would go");
    EnvOverride blocked("XDG_DATA_HOME", (root + "/blocked").c_str());
    write_file(root + "/work/stays.txt", "x");
    failure = nullptr;
    EXPECT_FALSE(trash_file((root + "/work/stays.txt").c_str(), &failure));
    EXPECT_NE(failure, nullptr);
    EXPECT_EQ(read_file(root + "/work/stays.txt"), "x");
}

TEST_F(TrashTest, DosPathsAndTheHomeFolder) {
    EnvOverride home("HOME", (root + "/home").c_str());
    EnvOverride data("XDG_DATA_HOME", "relative/is/ignored");
    char folder[512];
    ASSERT_TRUE(trash_home_folder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), root + "/home/.local/share/Trash");
    char tiny[4];
    EXPECT_FALSE(trash_home_folder(tiny, sizeof tiny));

    // H: is the home directory; names are matched without regard to case.
    std::filesystem::create_directories(root + "/home/Quake");
    write_file(root + "/home/Quake/Old.MDL", "m");
    ASSERT_TRUE(trash_file("H:\\quake\\old.mdl", nullptr));
    EXPECT_EQ(read_file(root + "/home/.local/share/Trash/files/Old.MDL"), "m");
    EXPECT_EQ(info_line(read_file(root + "/home/.local/share/Trash/info/Old.MDL.trashinfo"), "Path"),
              root + "/home/Quake/Old.MDL");
}

} // namespace
