// Saves that survive a crash: a process is killed (SIGKILL) at random
// moments while it saves, again and again, and the file it writes must be
// the old complete file or the new complete one every time, never anything
// in between. Models are saved by tarn-tool mdl-resave (boss.mdl when the
// corpus is present, else a large model built here); settings rewrites and
// picture writes (GIF and BMP) by a child of the test process that saves in
// a loop until it is killed.
//
// A killed save may leave its temporary file (NAME.tarn~) beside the target:
// "after the next start" means after the next save of the same file (for
// TARN.INI, every start of the program rewrites it), which takes the stale
// temporary over, whatever it is, and leaves none behind. A full disk or a
// file-size limit makes a model's save fail with the old file kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "graphics/bmp_writer.h"
#include "graphics/gif_writer.h"
#include "graphics/image.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "support/files_fixture.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

#ifdef TARN_HEAP_POISONING
// The sanitizer build's programs are several times slower.
constexpr int model_kills = 16;
#else
constexpr int model_kills = 40;
#endif
constexpr int child_kills = 60;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleep_for(double seconds) {
    timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    nanosleep(&t, nullptr);
}

// The temporary files left in the current directory.
std::vector<std::string> temporaries() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().find(safe_write_suffix) != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// The temporaries killed saves have left so far: no later save removes
// them, since it cannot tell them from another user's files.
size_t left_behind = 0;

void kill_and_reap(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// A model of about 1 MB for a run without the corpus: 400 vertices in 600
// frames and a 320 × 200 skin; `shade` makes two different files.
std::string large_model(uint8_t shade) {
    MdlBuilder b;
    b.skin_width = 320;
    b.skin_height = 200;
    b.add_skin(shade);
    for (int v = 0; v < 400; ++v) b.skin_vertices.push_back({0, v % 320, v % 200});
    for (int t = 0; t + 2 < 400; t += 3) b.triangles.push_back({1, t, t + 1, t + 2});
    for (int f = 0; f < 600; ++f) {
        BuilderFrame frame;
        frame.name = "frame";
        frame.name += std::to_string(f);
        for (int v = 0; v < 400; ++v)
            frame.vertices.push_back({uint8_t(v + f), uint8_t(v * 3 + shade), uint8_t(f), uint8_t(v % 162)});
        b.add_frame(frame);
    }
    return b.bytes();
}

class CrashSafeTest : public FilesTest {};

// ---------------------------------------------------------------------------
// Models: tarn-tool mdl-resave killed while it loads, encodes or writes.

pid_t start_resave(const std::string& input, const std::string& output) {
    const std::string tool = built_program("tarn-tool");
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(tool.c_str(), tool.c_str(), "mdl-resave", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int finish(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CrashSafeTest, AModelSaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    std::string inputs[2];
    if (corpus_present()) {
        inputs[0] = corpus_path("boss.mdl");
        inputs[1] = corpus_path("shambler.mdl");
    } else {
        if (corpus_required()) FAIL() << corpus_missing_reason();
        write_file("large-a.mdl", large_model(3));
        write_file("large-b.mdl", large_model(9));
        inputs[0] = dir.file("large-a.mdl");
        inputs[1] = dir.file("large-b.mdl");
    }
    // What each input saves as, and how long a whole save takes.
    std::string expected[2];
    double longest = 0;
    for (int k = 0; k < 2; ++k) {
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(finish(start_resave(inputs[k], dir.file("expected.mdl"))), 0);
        longest = std::max(longest, seconds_since(start));
        expected[k] = read_file(dir.file("expected.mdl"));
        ASSERT_GT(expected[k].size(), 500000u);
    }
    ASSERT_NE(expected[0], expected[1]);
    std::filesystem::remove(dir.file("expected.mdl"));

    const std::string target = dir.file("saved.mdl");
    write_file(target, expected[0]);
    std::mt19937 random(18);
    int killed_mid_save = 0;
    left_behind = 0;
    for (int i = 0; i < model_kills; ++i) {
        const int k = (i + 1) % 2;
        const std::string before = read_file(target);
        const pid_t child = start_resave(inputs[k], target);
        sleep_for(std::uniform_real_distribution<double>(0, longest * 1.1)(random));
        kill_and_reap(child);
        const std::string after = read_file(target);
        EXPECT_TRUE(after == before || after == expected[k])
            << "kill " << i << ": a damaged model of " << after.size() << " bytes";
        if (temporaries().size() > left_behind) ++killed_mid_save;
        left_behind = temporaries().size();
        // Now and then a save that is not killed works beside what the
        // killed ones left, and leaves nothing of its own.
        if (i % 5 == 4) {
            ASSERT_EQ(finish(start_resave(inputs[k], target)), 0);
            EXPECT_EQ(read_file(target), expected[k]);
            EXPECT_EQ(temporaries().size(), left_behind) << "a stray temporary after a whole save";
        }
    }
    ASSERT_EQ(finish(start_resave(inputs[0], target)), 0);
    EXPECT_EQ(read_file(target), expected[0]);
    EXPECT_EQ(temporaries().size(), left_behind);
    EXPECT_GT(killed_mid_save, 0) << "no kill came while a save was under way";
    std::printf("%d model saves killed, %d of them with the temporary file open\n", model_kills, killed_mid_save);
}

// ---------------------------------------------------------------------------
// Settings and pictures: a child saving in a loop, killed at random.

// Runs `save(i)` for i = 0, 1, 2, ... in a child until it is killed (or
// after a minute, as a guard); the child never returns into the test.
template <typename Save>
pid_t start_saving(Save save) {
    const pid_t child = fork();
    if (child == 0) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; seconds_since(start) < 60; ++i) save(i);
        _exit(0);
    }
    return child;
}

// Kills `child_kills` children at random moments of their save loops; each
// time every file in `targets` must hold one of its `versions`.
template <typename Save>
int kill_while_saving(Save save, const std::vector<std::string>& targets,
                      const std::vector<std::vector<std::string>>& versions, double save_seconds, uint32_t seed) {
    std::mt19937 random(seed);
    int stray = 0;
    left_behind = 0;
    for (int i = 0; i < child_kills; ++i) {
        const pid_t child = start_saving(save);
        sleep_for(std::uniform_real_distribution<double>(0, save_seconds * 4)(random));
        kill_and_reap(child);
        for (size_t t = 0; t < targets.size(); ++t) {
            const std::string bytes = read_file(targets[t]);
            bool known = false;
            for (const std::string& v : versions[t]) known = known || bytes == v;
            EXPECT_TRUE(known) << "kill " << i << ": " << targets[t] << " is damaged (" << bytes.size() << " bytes)";
        }
        if (temporaries().size() > left_behind) ++stray;
        left_behind = temporaries().size();
    }
    return stray;
}

TEST_F(CrashSafeTest, ASettingsRewriteKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    // A long file of the user's own lines, so that a rewrite takes many
    // writes; the two versions differ in one value.
    std::string text = "quakedir=/games/quake/id1/\r\n";
    for (int line = 0; line < 6000; ++line) text += "; a line the user wrote, kept by every rewrite\r\n";
    text += "vidmode=1\r\n";
    write_file(settings_file_name, text);
    settings_load();
    std::string versions[2];
    Clock::time_point start = Clock::now();
    for (int k = 0; k < 2; ++k) {
        vidmode = k + 1;
        ASSERT_TRUE(settings_save());
        versions[k] = read_file(settings_file_name);
    }
    const double save_seconds = seconds_since(start) / 2;
    ASSERT_NE(versions[0], versions[1]);

    const int stray = kill_while_saving(
        [](int i) {
            vidmode = 1 + i % 2;
            settings_save();
        },
        {dir.file(settings_file_name)}, {{versions[0], versions[1]}}, save_seconds, 7);
    // The next start rewrites the file and leaves no temporary of its own.
    vidmode = 1;
    ASSERT_TRUE(settings_save());
    EXPECT_EQ(read_file(settings_file_name), versions[0]);
    EXPECT_EQ(temporaries().size(), left_behind);
    std::printf("%d settings rewrites killed, %d of them with the temporary file open\n", child_kills, stray);
}

Image* picture(int shade) {
    Image* image = image_alloc(320, 200);
    for (uint32_t i = 0; i < 320u * 200u; ++i) image->pixels[i] = uint8_t((i * (3 + shade) / 7 + shade) % 251);
    return image;
}

bool write_pictures(int version) {
    Image* first = picture(version);
    Image* second = picture(version + 2);
    GifWriter gif;
    bool ok = gif_begin(&gif, "anim.gif", 320, 200) && gif_loop_extension(&gif, 0) &&
              gif_frame(&gif, first, 0, 0, 10) && gif_frame(&gif, second, 0, 0, 10);
    ok = gif_end(&gif) && ok;
    ok = bmp_write("shot.bmp", first) && ok;
    mem_free(first);
    mem_free(second);
    return ok;
}

TEST_F(CrashSafeTest, PictureWritesKilledAtAnyMomentLeaveTheOldOrTheNewFile) {
    std::vector<std::vector<std::string>> versions(2);
    const Clock::time_point start = Clock::now();
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(write_pictures(k));
        versions[0].push_back(read_file("anim.gif"));
        versions[1].push_back(read_file("shot.bmp"));
    }
    const double save_seconds = seconds_since(start) / 2;
    ASSERT_NE(versions[0][0], versions[0][1]);
    ASSERT_NE(versions[1][0], versions[1][1]);

    const int stray = kill_while_saving([](int i) { write_pictures(i % 2); },
                                        {dir.file("anim.gif"), dir.file("shot.bmp")}, versions, save_seconds, 11);
    ASSERT_TRUE(write_pictures(0));
    EXPECT_EQ(temporaries().size(), left_behind);
    std::printf("%d picture writes killed, %d of them with a temporary file open\n", child_kills, stray);
}

// ---------------------------------------------------------------------------
// What stands beside the target under a temporary's name (a killed save's
// leftover, another user's link) is neither written through nor removed.

TEST_F(CrashSafeTest, TheNextSaveLeavesAStaleTemporaryOfAnyKindAlone) {
    const std::string outside = dir.file("outside.txt");
    struct Case {
        const char* what;
        void (*make)(const std::string& temporary, const std::string& outside);
    } cases[] = {
        {"a part-written file", [](const std::string& t, const std::string&) { write_file(t, "half a save"); }},
        {"a read-only file",
         [](const std::string& t, const std::string&) {
             write_file(t, "half a save");
             chmod(t.c_str(), 0444);
         }},
        // A link there must not make the save write through it.
        {"a link to another file",
         [](const std::string& t, const std::string& o) { std::filesystem::create_symlink(o, t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(outside, "not to be touched");
        write_file("target.txt", "the old file");
        std::string temporary = "target.txt";
        temporary += safe_write_suffix;
        c.make(temporary, outside);
        const std::string stale = std::filesystem::is_symlink(temporary) ? "" : read_file(temporary);
        ASSERT_TRUE(file_save_whole("target.txt", "the new file", 12));
        EXPECT_EQ(read_file("target.txt"), "the new file");
        EXPECT_FALSE(std::filesystem::is_symlink("target.txt"));
        EXPECT_EQ(read_file(outside), "not to be touched");
        EXPECT_EQ(temporaries(), std::vector<std::string>{temporary}) << "the stale one stays, no other";
        if (!stale.empty()) {
            EXPECT_EQ(read_file(temporary), stale);
        }
        std::filesystem::remove(temporary); // unlinking needs only the folder's write permission
    }
}

// ---------------------------------------------------------------------------
// A model saved onto a full disk: a reported failure and the old file.

TEST_F(CrashSafeTest, AModelSaveOnAFullDiskFailsAndKeepsTheOldFile) {
    const std::string bytes = large_model(5);
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("large.mdl", reinterpret_cast<const uint8_t*>(bytes.data()),
                                        uint32_t(bytes.size()), &failure);
    ASSERT_NE(model, nullptr) << failure;

    struct stat st;
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        EXPECT_FALSE(save_mdl("/dev/full", model));
    }

    write_file("limited.mdl", "an older model");
    {
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_FALSE(save_mdl("limited.mdl", model));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(read_file("limited.mdl"), "an older model");
    EXPECT_TRUE(temporaries().empty());
    destroy_model(model);

    // The companion tool reports it and exits 1.
    write_file("large.mdl", bytes);
    std::string output, errors;
    const std::string tool = built_program("tarn-tool");
    std::string command = "ulimit -f 100; ";
    command += tool;
    command += " mdl-resave large.mdl limited.mdl";
    EXPECT_EQ(run_command(command, &output, &errors), 1);
    EXPECT_NE(errors.find("cannot save the model"), std::string::npos) << errors;
    EXPECT_EQ(read_file("limited.mdl"), "an older model");
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        command = tool;
        command += " mdl-resave large.mdl /dev/full";
        EXPECT_EQ(run_command(command, &output, &errors), 1);
    }
    EXPECT_TRUE(temporaries().empty());
}

} // namespace
