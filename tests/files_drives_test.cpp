// The drives of a POSIX host: C: is the root of the tree, H: the home
// directory; paths name the same places through either, the drives' roots
// answer a label search with their labels, and any host path can be told
// back as a path on a drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files_fixture.h"

namespace {

// Sets $HOME for one test and puts the old value back.
class HomeOverride {
public:
    // The old value is copied into a string at once, because the pointer getenv returns may not
    // outlive the setenv below. An unset HOME leaves had_ false, which keeps it apart from a HOME
    // that is set but empty.
    explicit HomeOverride(const std::string& home) {
        if (const char* old = std::getenv("HOME")) {
            had_ = true;
            old_ = old;
        }
        setenv("HOME", home.c_str(), 1);
    }
    // Overrides may be nested: they end in the reverse order of their making, so each puts back
    // the value that it found.
    ~HomeOverride() {
        if (had_) setenv("HOME", old_.c_str(), 1);
        else unsetenv("HOME");
    }
    // A copy would put the old value back a second time, perhaps in the middle of another
    // override.
    HomeOverride(const HomeOverride&) = delete;
    HomeOverride& operator=(const HomeOverride&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

class DrivesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        std::filesystem::create_directories(dir.file("home/Quake/ID1"));
        write_file(dir.file("home/Quake/ID1/Notes.txt"), "hello");
        // The canonical form has symbolic links resolved, so it can be compared with resolved
        // paths even if the temporary directory is reached through a link. The directory must
        // exist by now, or canonical throws.
        home = std::filesystem::canonical(dir.file("home")).string();
    }
    // A refused path becomes "(none)", so one comparison covers both the result and the text.
    std::string host_of(const char* path) {
        char host[512];
        return dosfs_host_path(path, host, sizeof host) ? std::string(host) : std::string("(none)");
    }
    std::string drive_path_of(const std::string& path) {
        char out[512];
        return dosfs_drive_path(path.c_str(), out, sizeof out) ? std::string(out) : std::string("(none)");
    }
    std::string home;
};

TEST_F(DrivesTest, HomeIsDriveHWhenItIsADirectoryOtherThanTheRoot) {
    const struct {
        std::string home;
        const char* letters;
    } cases[] = {
        {dir.file("home"), "CH"},
        {dir.file("home") + "/", "CH"},
        {"/", "C"},
        {dir.file("missing"), "C"},
        {dir.file("home/Quake/ID1/Notes.txt"), "C"},
    };
    for (const auto& c : cases) {
        // The override lasts for one case, so the letters must follow HOME as it is now. An answer
        // kept from the first case, "CH", would fail at the third.
        HomeOverride override(c.home);
        EXPECT_STREQ(dosfs_drive_letters(), c.letters) << c.home;
    }
}

TEST_F(DrivesTest, DriveHPathsReachTheHomeDirectoryInAnyCase) {
    HomeOverride override(home);
    EXPECT_EQ(host_of("H:"), home);
    // The separator after the colon is kept, so this gives the home directory with a slash, where
    // "H:" alone gives it without.
    EXPECT_EQ(host_of("h:\\"), home + "/");
    EXPECT_EQ(host_of("H:\\quake\\id1\\NOTES.TXT"), home + "/Quake/ID1/Notes.txt");
    // Without a separator after the colon the path still starts at the home directory, and forward
    // slashes work too.
    EXPECT_EQ(host_of("H:quake/id1"), home + "/Quake/ID1");
    EXPECT_EQ(host_of("C:\\"), "/");

    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(vf_load_whole("H:\\Quake\\ID1\\notes.txt", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "hello");
    mem_free(data);

    // The search in H: gives the names as the disk has them.
    char* name = nullptr;
    uint8_t attribute = 0;
    ASSERT_TRUE(find_first("H:\\Quake\\ID1\\*.*", 0, &name, &attribute));
    EXPECT_STREQ(name, "Notes.txt");
    mem_free(name);
    // The directory holds one file, so the second step ends the search.
    EXPECT_FALSE(find_next(&name, &attribute));
}

TEST_F(DrivesTest, WithoutAHomeDriveHIsNotMapped) {
    HomeOverride override("/");
    EXPECT_EQ(host_of("H:\\x"), "(none)");
    FileHandle handle;
    // The fixture did make this file under its home directory, so the failure comes from the drive
    // and not from a missing file.
    EXPECT_FALSE(dos_open_read("H:\\Quake\\ID1\\Notes.txt", &handle));
    EXPECT_EQ(host_of("D:\\x"), "(none)");
}

TEST_F(DrivesTest, APathIsToldOnTheDriveThatHoldsIt) {
    HomeOverride override(home);
    std::filesystem::create_directories(dir.file("elsewhere/deep"));
    // The first argument is the target: elsewhere/link leads from outside the home directory into
    // it.
    std::filesystem::create_symlink(dir.file("home/Quake"), dir.file("elsewhere/link"));
    const std::string outside = std::filesystem::canonical(dir.file("elsewhere")).string();
    // The root's own slash becomes the backslash after the colon: "/tmp/x" is expected as
    // "C:\tmp\x".
    std::string outside_dos = "C:";
    for (char c : outside) outside_dos.push_back(c == '/' ? '\\' : c);
    const struct {
        std::string path, expected;
    } cases[] = {
        {home, "H:"},
        {home + "/", "H:"},
        {home + "/Quake/ID1/", "H:\\Quake\\ID1"},
        {"H:\\quake\\id1\\progs", "H:\\Quake\\ID1\\progs"}, // a part that does not exist is kept
        {"/", "C:"},
        {"C:\\", "C:"},
        {outside + "/deep", outside_dos + "\\deep"},
        {"elsewhere/deep/../deep", outside_dos + "\\deep"}, // relative to the current directory
        {outside + "/link/ID1", "H:\\Quake\\ID1"},         // links are followed
        {home + "x", "C:" + [&] {
             // The home directory must match as whole parts of the path. A bare prefix test would
             // take this path for one on H:.
             std::string s;
             for (char c : home + "x") s.push_back(c == '/' ? '\\' : c);
             return s;
         }()},                                              // a sibling whose name starts alike
    };
    for (const auto& c : cases) EXPECT_EQ(drive_path_of(c.path), c.expected) << c.path;
    // Three bytes hold "H:" and its NUL but not "H:\Quake", so the call must fail and not hand
    // back a shortened path.
    char tiny[3];
    EXPECT_FALSE(dosfs_drive_path("H:\\Quake", tiny, sizeof tiny));
}

TEST_F(DrivesTest, TheDrivesRootsAnswerALabelSearchWithTheirLabels) {
    HomeOverride override(home);
    char host[256] = {};
    // The last byte is held back and stays zero, since gethostname need not terminate a name that
    // it cuts.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // "box.lan" gives "box". Without a dot, find returns npos and the whole name is kept.
    const std::string short_host = std::string(host).substr(0, std::string(host).find('.'));
    const struct {
        const char* pattern;
        const char* label; // null: no label
    } cases[] = {
        {"C:\\*.*", short_host.c_str()},
        {"c:*.*", short_host.c_str()},
        {"H:\\*.*", "Home"},
        {"H:\\Quake\\*.*", nullptr},
        {"D:\\*.*", nullptr},
        {"*.*", nullptr},
    };
    for (const auto& c : cases) {
        char* name = nullptr;
        uint8_t attribute = 0;
        const bool found = find_first(c.pattern, attr_volume, &name, &attribute);
        EXPECT_EQ(found, c.label != nullptr) << c.pattern;
        if (found && c.label) {
            EXPECT_STREQ(name, c.label) << c.pattern;
            EXPECT_EQ(attribute, attr_volume);
        }
        mem_free(name);
        if (found) {
            EXPECT_FALSE(find_next(&name, &attribute)) << "a drive has one label";
        }
    }
    // This goes on top of the first override, which is still alive. With the root as home there is
    // no H:, so its label goes too.
    HomeOverride no_home("/");
    char* name = nullptr;
    uint8_t attribute = 0;
    EXPECT_FALSE(find_first("H:\\*.*", attr_volume, &name, &attribute));
}

} // namespace
