// "TARN.INI": the syntax as read, and the rewrite that keeps the user's
// lines, comments and key spellings.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "support/files_fixture.h"

namespace {

using SettingsTest = FilesTest;

// A picture of the settings at one moment, so that a test can compare them in one go. Members are
// filled by position in `defaults` and `current()`, so a change of order here must be made in
// both. The two strings are borrowed pointers that nothing here frees.
struct Values {
    const char* quakedir;
    const char* defaultmodel;
    int32_t vidmode, yankee, reversepanning, reversepitch, tmodeshambler, animateplasma, startinonepane,
        defaultlighting, notransculling, nolfns, nowin95;
};

// The values expected with no file. A null string means the key was not set, which differs from
// "". The three non-zero numbers are animateplasma 1, startinonepane 1 and defaultlighting 2.
constexpr Values defaults = {nullptr, nullptr, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0};

// Copies the globals, but only the pointers of the two strings, so the result must be used before
// those strings are freed.
Values current() {
    return {quakedir,      defaultmodel,  vidmode,        yankee,         reversepanning, reversepitch, tmodeshambler,
            animateplasma, startinonepane, defaultlighting, notransculling, nolfns,         nowin95};
}

// EXPECT_STREQ takes null as equal only to null, so an unset string and an empty one do not pass
// for each other. The numbers go through two arrays that must list the settings in the same order;
// the index in a failure message counts from vidmode as 0.
void expect_values(const Values& want, const std::string& label) {
    const Values got = current();
    EXPECT_STREQ(got.quakedir, want.quakedir) << label;
    EXPECT_STREQ(got.defaultmodel, want.defaultmodel) << label;
    const int32_t g[] = {got.vidmode, got.yankee, got.reversepanning, got.reversepitch, got.tmodeshambler,
                         got.animateplasma, got.startinonepane, got.defaultlighting, got.notransculling, got.nolfns,
                         got.nowin95};
    const int32_t w[] = {want.vidmode, want.yankee, want.reversepanning, want.reversepitch, want.tmodeshambler,
                         want.animateplasma, want.startinonepane, want.defaultlighting, want.notransculling,
                         want.nolfns, want.nowin95};
    for (size_t i = 0; i < std::size(g); ++i) EXPECT_EQ(g[i], w[i]) << label << " number " << i;
}

// Takes `v` by value, so `defaults` stays as it is and each case states only what differs from it.
// `change` is a plain function pointer, so the lambdas passed in cannot capture.
Values with(Values v, void (*change)(Values*)) {
    change(&v);
    return v;
}

TEST_F(SettingsTest, TheSyntaxAsRead) {
    const struct {
        const char* text;
        Values want;
    } cases[] = {
        {"", defaults},
        {"QUAKEDIR=D:\\GAMES\\QUAKE\\id1\\\r\n", with(defaults, [](Values* v) { v->quakedir = "D:\\GAMES\\QUAKE\\id1\\"; })},
        {"vidmode=2;mode for my monitor\r\n", with(defaults, [](Values* v) { v->vidmode = 2; })},
        {"vidmode = 2\r\n", defaults},
        {"vidmode= 2\n", defaults},
        {"   VidMode=3\nyankee=1", with(defaults, [](Values* v) { v->vidmode = 3; v->yankee = 1; })},
        {"vidmode=12abc\n", with(defaults, [](Values* v) { v->vidmode = 12; })},
        {"vidmode=\n", defaults},
        {"vidmode=-1\n", defaults},
        {"vidmode=1\nvidmode=3\n", with(defaults, [](Values* v) { v->vidmode = 3; })},
        {"defaultmodel=a.mdl\r\ndefaultmodel= b c .mdl \r\n",
         with(defaults, [](Values* v) { v->defaultmodel = " b c .mdl "; })},
        {"; vidmode=2\nvid;mode=2\ncolour=red\njust a line\n=5\n", defaults},
        {"animateplasma=0\rstartinonepane=0\rdefaultlighting=0", with(defaults, [](Values* v) {
             v->animateplasma = 0;
             v->startinonepane = 0;
             v->defaultlighting = 0;
         })},
        {"reversepanning=1\nreversepitch=1\ntmodeshambler=1\nnotransculling=1\nnolfns=1\nnowin95=1\n",
         with(defaults, [](Values* v) {
             v->reversepanning = v->reversepitch = v->tmodeshambler = v->notransculling = v->nolfns = v->nowin95 = 1;
         })},
        {"quakedir=", with(defaults, [](Values* v) { v->quakedir = ""; })},
        // Numbers too large for 32 bits are held at the largest instead of wrapping.
        {"vidmode=4294967297\n", with(defaults, [](Values* v) { v->vidmode = 2147483647; })},
        {"vidmode=99999999999999999999\n", with(defaults, [](Values* v) { v->vidmode = 2147483647; })},
        {"vidmode=2147483647x\n", with(defaults, [](Values* v) { v->vidmode = 2147483647; })},
        {"vidmode=2147483648\n", with(defaults, [](Values* v) { v->vidmode = 2147483647; })},
        {"vidmode=0000000000000000000000007\n", with(defaults, [](Values* v) { v->vidmode = 7; })},
    };
    for (const auto& c : cases) {
        write_file(dir.file("TARN.INI"), c.text);
        settings_load();
        expect_values(c.want, c.text);
        reset_settings();
    }
    std::filesystem::remove(dir.file("TARN.INI"));
    settings_load();
    expect_values(defaults, "no file");
}

TEST_F(SettingsTest, TheRewriteKeepsTheUsersLines) {
    const struct {
        const char* old_text; // null: no file
        const char* command_line_model;
        const char* typed_quakedir;
        const char* new_text;
    } cases[] = {
        // A fresh file: the Quake directory and the settings that start non-zero.
        {nullptr, nullptr, "C:\\QUAKE\\id1\\",
         "quakedir=C:\\QUAKE\\id1\\\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n"},
        {nullptr, "b.mdl", "C:\\QUAKE\\id1\\",
         "quakedir=C:\\QUAKE\\id1\\\r\ndefaultmodel=b.mdl\r\nanimateplasma=1\r\nstartinonepane=1\r\n"
         "defaultlighting=2\r\n"},
        // Keys keep their spelling, comments and unknown lines stay.
        {"QUAKEDIR=D:\\GAMES\\QUAKE\\id1\\\r\nvidmode=2;mode for my monitor\r\ncolour=red\r\nvidmode = 2\r\n"
         "; a comment\r\n\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n",
         nullptr, nullptr,
         "QUAKEDIR=D:\\GAMES\\QUAKE\\id1\\\r\nvidmode=2;mode for my monitor\r\ncolour=red\r\nvidmode = 2\r\n"
         "; a comment\r\n\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n"},
        // Values are rewritten: numbers in decimal, and a value of 0 stays on its line.
        // Appended lines end as the file's own lines do (LF here).
        {"vidmode=02junk;x\nyankee=\nnowin95=0\n", nullptr, "q\\id1\\",
         "vidmode=2;x\nyankee=0\nnowin95=0\nquakedir=q\\id1\\\nanimateplasma=1\nstartinonepane=1\n"
         "defaultlighting=2\n"},
        // Appended entries begin on a line of their own.
        {"animateplasma=0\nstartinonepane=0\ndefaultlighting=0", nullptr, "q\\",
         "animateplasma=0\nstartinonepane=0\ndefaultlighting=0\nquakedir=q\\\n"},
        // A file with CR-only line ends is read as lines and grows by them.
        {"vidmode=2\ryankee=1", nullptr, "q\\",
         "vidmode=2\ryankee=1\rquakedir=q\\\ranimateplasma=1\rstartinonepane=1\rdefaultlighting=2\r"},
        {"; notes\r\nvidmode=2\n", nullptr, nullptr,
         "; notes\r\nvidmode=2\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n"},
        {"animateplasma=0\nstartinonepane=0\ndefaultlighting=0;end", nullptr, nullptr,
         "animateplasma=0\nstartinonepane=0\ndefaultlighting=0;end"},
        // The command line's model replaces the file's; every occurrence is rewritten.
        {"defaultmodel=a.mdl\r\nDefaultModel=c.mdl ; old\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n",
         "b.mdl", nullptr,
         "defaultmodel=b.mdl\r\nDefaultModel=b.mdl; old\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n"},
        {"", nullptr, nullptr, "animateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n"},
        {"   \n", nullptr, nullptr, "   \nanimateplasma=1\nstartinonepane=1\ndefaultlighting=2\n"},
    };
    for (const auto& c : cases) {
        if (c.old_text) write_file(dir.file("TARN.INI"), c.old_text);
        settings_load();
        if (c.command_line_model) {
            mem_free(defaultmodel);
            defaultmodel = mem_strdup(c.command_line_model);
        }
        if (c.typed_quakedir) {
            mem_free(quakedir);
            quakedir = mem_strdup(c.typed_quakedir);
        }
        EXPECT_TRUE(settings_save());
        EXPECT_EQ(read_file(dir.file("TARN.INI")), c.new_text) << (c.old_text ? c.old_text : "(no file)");
        // Read back, the file gives the same settings.
        const std::string first = read_file(dir.file("TARN.INI"));
        reset_settings();
        settings_load();
        EXPECT_TRUE(settings_save());
        EXPECT_EQ(read_file(dir.file("TARN.INI")), first);
        reset_settings();
        std::filesystem::remove(dir.file("TARN.INI"));
    }
}

// screen= and scale= are the user's alone: read, never rewritten, even when
// the run's values differ (a --screen flag); windowsize= changes only in
// the rewrite at exit, which touches nothing else.
TEST_F(SettingsTest, TheWindowsSettingsAreWrittenOnlyWhereTheyBelong) {
    const std::string old = "quakedir=q\\\r\nSCREEN=1920x1080 ; big\r\nscale=03\r\nvidmode=2\r\n"
                            "windowsize=800x600\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n";
    write_file(dir.file("TARN.INI"), old);
    settings_load();
    EXPECT_STREQ(screen, "1920x1080 ");
    EXPECT_EQ(scale, 3);
    EXPECT_STREQ(windowsize, "800x600");
    mem_free(screen);
    screen = mem_strdup("window");
    scale = 5;
    mem_free(windowsize);
    windowsize = mem_strdup("1000x700");
    EXPECT_TRUE(settings_save());
    EXPECT_EQ(read_file(dir.file("TARN.INI")), old) << "the rewrite at start leaves all three as they were";

    // At exit only windowsize= takes its value, even where the file now
    // says something else of another key.
    vidmode = 3;
    EXPECT_TRUE(settings_save_at_exit());
    std::string want = old;
    want.replace(want.find("800x600"), 7, "1000x700");
    EXPECT_EQ(read_file(dir.file("TARN.INI")), want);

    // A file without the line gets it appended, and nothing else.
    write_file(dir.file("TARN.INI"), "vidmode=1");
    EXPECT_TRUE(settings_save_at_exit());
    EXPECT_EQ(read_file(dir.file("TARN.INI")), "vidmode=1\r\nwindowsize=1000x700\r\n");
    // screen= and scale= are never appended.
    write_file(dir.file("TARN.INI"), "");
    EXPECT_TRUE(settings_save());
    EXPECT_EQ(read_file(dir.file("TARN.INI")),
              "quakedir=q\\\r\nvidmode=3\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n");
}

TEST_F(SettingsTest, NumbersTooLargeForTheirBitsAreRewrittenHeldAtTheLargest) {
    for (const char* value : {"4000000000", "99999999999999999999"}) {
        write_file(dir.file("TARN.INI"), std::string("vidmode=") + value + "\r\n");
        settings_load();
        EXPECT_EQ(vidmode, 2147483647) << value;
        EXPECT_TRUE(settings_save());
        EXPECT_EQ(read_file(dir.file("TARN.INI")),
                  "vidmode=2147483647\r\nanimateplasma=1\r\nstartinonepane=1\r\ndefaultlighting=2\r\n");
        reset_settings();
    }
}

TEST_F(SettingsTest, AFailedRewriteIsReportedAndKeepsTheOldFile) {
    const std::string old = "quakedir=C:\\QUAKE\\id1\\\r\nvidmode=2\r\n; the user's own notes\r\n";
    write_file(dir.file("TARN.INI"), old);
    settings_load();
    // Makes the new text differ from the old, so an unchanged file shows that nothing of the
    // rewrite reached it.
    vidmode = 3;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that settings_save() can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The first line alone is longer than 20 bytes, so the save cannot finish. Only the soft limit
    // is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = settings_save();
    // Limit and signal are put back before any check, since a failing check may itself need to
    // write to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_file(dir.file("TARN.INI")), old);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left behind

    std::filesystem::remove(dir.file("TARN.INI"));
    // A folder under the file's name is a second way to fail: the save must report it and leave
    // the folder in place.
    std::filesystem::create_directories(dir.file("TARN.INI"));
    EXPECT_FALSE(settings_save());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("TARN.INI")));
}

TEST_F(SettingsTest, DamagedFilesAreReadWithoutHarm) {
    const std::string sound = "quakedir=C:\\QUAKE\\id1\\\r\nvidmode=2;c\r\ndefaultmodel=x.mdl\r\nnolfns=1\n";
    std::string binary;
    // 37 is odd, so the 512 steps run through all 256 byte values twice, control characters and
    // zero included.
    for (int i = 0; i < 512; ++i) binary.push_back(char(i * 37 + 11));
    // The length of 19 keeps the text after the embedded zero byte; without it the string would
    // end at "vidmode=1".
    const std::string texts[] = {
        std::string("vidmode=1\0yankee=1\n", 19), binary, std::string(5000, '='), std::string(5000, ';'),
        "quakedir=" + std::string(10000, 'x'), "\r\r\r\n\n===;;;\r", "=", ";", "quakedir",
    };
    // Only the outcome of load and save is checked here, not the values read from such text.
    for (const std::string& text : texts) {
        write_file(dir.file("TARN.INI"), text);
        settings_load();
        EXPECT_TRUE(settings_save());
        reset_settings();
    }
    // Every truncation of a sound file.
    for (size_t n = 0; n <= sound.size(); ++n) {
        // Runs from the empty file to the whole one, so cuts fall inside keys and values, after
        // '=' and between CR and LF.
        write_file(dir.file("TARN.INI"), sound.substr(0, n));
        settings_load();
        EXPECT_TRUE(settings_save()) << n;
        reset_settings();
    }
}

} // namespace
