// Where a whole run keeps its settings and its table caches: beside a
// TARN.INI of the current directory when there is one, otherwise in the
// user's configuration and cache folders; and a run started with
// --no-prompt (as the desktop menu does) when no Quake is known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const cache_names[] = {"colormap.lmp", "dejagmap.lmp", "blendmap.lmp", "tlrncmap.lmp", "phong.lmp"};

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s.append(n).append(" ");
    return s;
}

// Which file a cache is (a rewrite goes through a temporary file and a
// rename, so it makes a new one) and when it was last written.
struct Identity {
    ino_t inode;
    long long seconds, nanoseconds;
    bool operator==(const Identity&) const = default;
};
Identity identity_of(const std::string& path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return {st.st_ino, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

// Runs tarn (or tarn-tool, with `program`) in `cwd` with only the given
// variables of the base-directory rules set.
int run_in(const std::string& cwd, const std::string& environment, const std::string& arguments,
           std::string* out, const std::string& program = "tarn") {
    std::string command = "cd '";
    command.append(cwd).append("' && env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME ").append(environment);
    command.append(" ").append(built_program(program)).append(" ").append(arguments).append(" </dev/null");
    return run_command(command, out);
}

struct Places {
    ScratchDir dir;
    std::string home = dir.file("home"), cwd = dir.file("cwd"), script = dir.file("script.txt");
    Places() {
        fs::create_directories(home);
        fs::create_directories(cwd);
        write_file(script, "wait 50\nkey esc\n");
    }
    int run(const std::string& environment, const std::string& flags, std::string* out) {
        std::string e = "HOME='";
        e.append(home).append("' ").append(environment);
        std::string a = "--headless --script='";
        a.append(script).append("' ").append(flags);
        return run_in(cwd, e, a, out);
    }
};

TEST(SessionPlaces, WithoutTarnIniHereSettingsAndCachesGoToTheUserFolders) {
    struct Case {
        const char* environment; // beside HOME; $H stands for the scratch home
        const char* config;      // expected folders, under the scratch home
        const char* cache;
    } cases[] = {
        {"", ".config/tarn", ".cache/tarn"},
        {"XDG_CONFIG_HOME=$H/conf XDG_CACHE_HOME=$H/caches", "conf/tarn", "caches/tarn"},
        // A relative folder is no base folder: the default is used.
        {"XDG_CONFIG_HOME=relative XDG_CACHE_HOME=relative", ".config/tarn", ".cache/tarn"},
    };
    for (const Case& c : cases) {
        Places places;
        std::string environment = c.environment;
        for (size_t at; (at = environment.find("$H")) != std::string::npos;) environment.replace(at, 2, places.home);
        std::string out;
        ASSERT_EQ(places.run(environment, "--no-prompt", &out), 0) << out;
        EXPECT_TRUE(names_in(places.cwd).empty()) << c.environment << ": " << joined(names_in(places.cwd));
        const std::string config = places.home + "/" + c.config, cache = places.home + "/" + c.cache;
        EXPECT_TRUE(file_exists(config + "/TARN.INI")) << c.environment << out;
        std::map<std::string, Identity> first;
        for (const char* name : cache_names) {
            EXPECT_TRUE(file_exists(cache + "/" + name)) << c.environment << ": " << name;
            first[name] = identity_of(cache + "/" + name);
        }
        // The second run reads the caches: not one is written again.
        ASSERT_EQ(places.run(environment, "--no-prompt", &out), 0) << out;
        EXPECT_TRUE(names_in(places.cwd).empty()) << c.environment;
        for (const char* name : cache_names)
            EXPECT_TRUE(identity_of(cache + "/" + name) == first[name]) << c.environment << ": " << name << " was rebuilt";
        // The settings written are read back: a quakedir set in the file is
        // kept, and no question is asked even without --no-prompt.
        write_file(config + "/TARN.INI", "quakedir=" + places.dir.path() + "/id1/\r\nyankee=1\r\n");
        ASSERT_EQ(places.run(environment, "", &out), 0) << out;
        EXPECT_EQ(out.find("Enter location of Quake"), std::string::npos) << out;
        EXPECT_NE(out.find("Happy Quaking!"), std::string::npos) << out;
        EXPECT_NE(read_file(config + "/TARN.INI").find("yankee=1"), std::string::npos);
        EXPECT_TRUE(names_in(places.cwd).empty()) << c.environment;
    }
}

TEST(SessionPlaces, ATarnIniHereKeepsEverythingHere) {
    Places places;
    write_file(places.cwd + "/TARN.INI", "quakedir=" + places.dir.path() + "/id1/\r\n");
    std::string out;
    ASSERT_EQ(places.run("", "", &out), 0) << out;
    std::vector<std::string> expected = {"TARN.INI"};
    for (const char* name : cache_names) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(joined(names_in(places.cwd)), joined(expected));
    EXPECT_TRUE(names_in(places.home).empty()) << joined(names_in(places.home));
}

TEST(SessionPlaces, ToolReadsTheUserSettingsWhenNoneAreHere) {
    Places places;
    fs::create_directories(places.home + "/.config/tarn");
    write_file(places.home + "/.config/tarn/TARN.INI", "yankee=1\r\n");
    std::string out;
    const std::string home = "HOME='" + places.home + "'";
    ASSERT_EQ(run_in(places.cwd, home, "text-width 'Multicolour'", &out, "tarn-tool"), 0);
    EXPECT_EQ(out, "65 14 Multicolour\n") << "yankee=1 was not read";
    ASSERT_EQ(run_in(places.cwd, home, "text-width 'Change armour colour'", &out, "tarn-tool"), 0);
    EXPECT_EQ(out, "117 14 Change armor color\n");
    EXPECT_TRUE(names_in(places.cwd).empty()) << joined(names_in(places.cwd));
    EXPECT_EQ(read_file(places.home + "/.config/tarn/TARN.INI"), "yankee=1\r\n") << "tarn-tool rewrote it";
}

// The screen of a headless run, as an 8-bit BMP.
std::string screen_of(Places& places, const char* settings, const std::string& flags) {
    if (settings) {
        fs::create_directories(places.home + "/.config/tarn");
        write_file(places.home + "/.config/tarn/TARN.INI", settings);
    }
    const std::string shot = places.dir.file("shot.bmp");
    write_file(places.script, "wait 50\nshot " + shot + "\nkey esc\n");
    std::string out;
    EXPECT_EQ(places.run("", flags, &out), 0) << out;
    return file_exists(shot) ? read_file(shot) : std::string();
}

TEST(SessionPlaces, NoPromptStartsWithoutQuakeAndSaysHowToSetIt) {
    std::string help;
    ASSERT_EQ(run_command(built_program("tarn") + " --help", &help), 0);
    EXPECT_NE(help.find("  --no-prompt "), std::string::npos) << help;

    Places without;
    std::string out;
    ASSERT_EQ(without.run("", "--no-prompt", &out), 0);
    EXPECT_EQ(out.find("Enter location of Quake"), std::string::npos) << out;
    EXPECT_NE(out.find("Happy Quaking!"), std::string::npos) << out;

    // The notice is a window in the middle of the screen, which a run that
    // knows a Quake directory does not show.
    Places plain, with_quake;
    const std::string notice = screen_of(plain, nullptr, "--no-prompt");
    const std::string quiet = screen_of(with_quake, ("quakedir=" + with_quake.dir.path() + "/id1/\r\n").c_str(), "--no-prompt");
    ASSERT_EQ(notice.size(), quiet.size());
    ASSERT_GT(notice.size(), 1080u + 640u * 480u - 1);
    constexpr size_t head = 1080;
    int changed_middle = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t at = head + size_t(479 - y) * 640 + size_t(x);
            if (notice[at] == quiet[at]) continue;
            if (x > 10 && x < 630 && y > 100 && y < 380) ++changed_middle;
        }
    EXPECT_GT(changed_middle, 5000);

    // Without the option the console question stays: with no one to answer
    // it the run ends there and writes nothing.
    Places asked;
    ASSERT_EQ(asked.run("", "", &out), 0);
    EXPECT_NE(out.find("Enter location of Quake: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Happy Quaking!"), std::string::npos) << out;
    EXPECT_TRUE(names_in(asked.home).empty()) << joined(names_in(asked.home));
    EXPECT_TRUE(names_in(asked.cwd).empty());
}

} // namespace
