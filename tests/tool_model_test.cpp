// tarn-tool's model sub-commands and the demo data generator, run from the
// outside in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

// Callers that leave out errors do not check standard error.
int run(const std::string& arguments, std::string* output, std::string* errors = nullptr) {
    return run_command(tool() + " " + arguments, output, errors);
}

// A model with a frame group, two objects and known coordinates.
MdlBuilder tool_model() {
    // Returns a new model on each call, so a test may spoil its copy. The two single frames are 0
    // and 1, and the group added below supplies 2 and 3, which makes four frames in all.
    MdlBuilder b = small_model({"walk1", "walk2"});
    // Only x is scaled and shifted. A packed x byte b becomes b * 0.5 - 24, while y and z keep the
    // value of their byte.
    b.scale[0] = 0.5f;
    b.scale_origin[0] = -24.0f;
    b.flags = 8;
    // With x at 255 this vertex lies at 255 * 0.5 - 24 = 103.5, which is printed in units of
    // 1/65536 as 6782976.
    b.frames[0].frames[0].vertices[0] = {255, 1, 2, 0};
    BuilderFrameEntry group;
    group.group = true;
    group.intervals = {0.25f, 0.5f};
    group.frames = {builder_frame("glow1", 5), builder_frame("glow2", 5)};
    b.frames.push_back(group);
    return b;
}

TEST(ToolModel, InfoDescribesTheModel) {
    ScratchDir dir;
    write_file(dir.file("beast.mdl"), tool_model().bytes());
    std::string out;
    ASSERT_EQ(run("mdl-info beast", &out), 0);
    const char* expected[] = {
        "\"file_name\": \"beast\"",
        "\"display_name\": \"Beast\"",
        "\"num_skins\": 1",
        "\"skin_width\": 8",
        "\"skin_height\": 4",
        "\"num_verts\": 5",
        "\"num_tris\": 2",
        "\"num_frames\": 4",
        "\"scale\": [0.5, 1, 1]",
        "\"scale_origin\": [-24, 0, 0]",
        "\"eye_position\": [0, 0, 24]",
        "\"bounding_radius\": 1",
        "\"sync_type\": 0",
        "\"flags\": 8",
        "\"size\": 1",
        "{\"name\": \"\", \"first_frame\": 2, \"frame_count\": 2, \"intervals\": [16384, 32768], \"group\": true}",
        "{\"name\": \"walk\", \"first_frame\": 0, \"frame_count\": 2, \"intervals\": null, \"group\": false}",
        "{\"name\": \"glow\", \"first_frame\": 2, \"frame_count\": 2, \"intervals\": null, \"group\": false}",
        "\"frame_groups\": [\n    {\"first_frame\": 2, \"frame_count\": 2, \"intervals\": [0.25, 0.5]}\n  ]",
        "\"skins\": [\n    {\"first_picture\": 0, \"picture_count\": 1, \"group\": false, \"intervals\": null}\n  ]",
        "{\"name\": \"walk1\", \"bbox_min\": [-1572864, 0, 0], \"bbox_max\": [6782976, 16711680, 16711680]}",
        "\"object_count\": 2",
        "{\"name\": \"Object1\", \"parent\": 0, \"vertices\": [0, 1, 2, 3]}",
        "{\"name\": \"Object2\", \"parent\": 0, \"vertices\": [4]}",
        "\"edge_count\": 5",
    };
    for (const char* text : expected) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(out.front(), '{');
    EXPECT_EQ(out.substr(out.size() - 2), "}\n");
}

TEST(ToolModel, FrameListsTheVerticesInRecordUnits) {
    ScratchDir dir;
    write_file(dir.file("beast.mdl"), tool_model().bytes());
    std::string out;
    ASSERT_EQ(run("mdl-frame beast.mdl 0", &out), 0);
    EXPECT_NE(out.find("\"vertices\": ["), std::string::npos);
    // Position first, then the normal, also in units of 1/65536: -34454 is about -0.5257 and 55748
    // about 0.8507.
    EXPECT_NE(out.find("[6782976, 65536, 131072, -34454, 0, 55748, 0, 0, 0]"), std::string::npos) << out;
    EXPECT_NE(out.find("[-1441792, 524288, 786432, "), std::string::npos) << out; // vertex 4 at (-22, 8, 12)
    // Frame 3 is the second one of the group, so indices count grouped frames singly, and 4 is the
    // first index out of range.
    ASSERT_EQ(run("mdl-frame beast.mdl 3", &out), 0);
    std::string errors;
    EXPECT_EQ(run("mdl-frame beast.mdl 4", &out, &errors), 1);
    EXPECT_FALSE(errors.empty());
    // Not a frame number, or one beyond 32 bits that must not wrap onto a
    // frame that exists.
    for (const char* index : {"x", "-1", "1x", "4294967296", "4294967299", "99999999999999999999"}) {
        // 4294967296 is 2^32 and would wrap to frame 0, 4294967299 would wrap to frame 3, and the
        // last value does not fit in 64 bits either. 1x must not be read as 1.
        EXPECT_EQ(run(std::string("mdl-frame beast.mdl ") + index, &out, &errors), 1) << index;
        EXPECT_EQ(out, "") << index;
    }
}

// Each failure: exit code 1, nothing on standard output, and one line on
// standard error naming the tool, the sub-command and the file.
TEST(ToolModel, FailuresNameTheCommandAndTheFileAndExitOne) {
    ScratchDir dir;
    MdlBuilder sprite = tool_model();
    sprite.ident = "IDSP";
    write_file(dir.file("sprite.mdl"), sprite.bytes());
    MdlBuilder old = tool_model();
    old.version = 5;
    write_file(dir.file("old.mdl"), old.bytes());
    write_file(dir.file("short.mdl"), tool_model().bytes().substr(0, 200));
    write_file(dir.file("beast.mdl"), tool_model().bytes());
    const struct {
        const char* arguments;
        const char* text;
    } cases[] = {
        {"mdl-info missing", "tarn-tool mdl-info: missing: Unable to open file\n"},
        {"mdl-info progs/missing.mdl", "tarn-tool mdl-info: progs/missing.mdl: Unable to open file\n"},
        {"mdl-info sprite.mdl", "tarn-tool mdl-info: sprite.mdl: Not a valid MDL file\n"},
        {"mdl-info old.mdl", "tarn-tool mdl-info: old.mdl: Not a version 6 MDL file\n"},
        {"mdl-info short.mdl", "tarn-tool mdl-info: short.mdl: Unacceptable data encountered in MDL file\n"},
        {"mdl-info", "usage: tarn-tool mdl-info NAME\n"},
        {"mdl-frame missing 0", "tarn-tool mdl-frame: missing: Unable to open file\n"},
        {"mdl-frame short.mdl 0", "tarn-tool mdl-frame: short.mdl: Unacceptable data encountered in MDL file\n"},
        {"mdl-frame beast.mdl 4", "tarn-tool mdl-frame: beast.mdl: frame 4 is not in the model (it has 4 frames)\n"},
        {"mdl-frame beast.mdl x", "usage: tarn-tool mdl-frame NAME INDEX\n"},
        {"mdl-resave short.mdl out.mdl",
         "tarn-tool mdl-resave: short.mdl: Unacceptable data encountered in MDL file\n"},
        {"mdl-resave missing out.mdl", "tarn-tool mdl-resave: missing: Unable to open file\n"},
        {"mdl-resave beast.mdl no/such/dir/out.mdl",
         "tarn-tool mdl-resave: no/such/dir/out.mdl: cannot save the model: No such file or directory\n"},
        {"mdl-resave beast.mdl", "usage: tarn-tool mdl-resave NAME OUT\n"},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(run(c.arguments, &out, &errors), 1) << c.arguments;
        EXPECT_EQ(errors, c.text) << c.arguments;
        EXPECT_EQ(out, "") << c.arguments;
    }
    EXPECT_FALSE(file_exists(dir.file("out.mdl")));
}

TEST(ToolModel, ResaveWritesALoadableFileAndReportsFailure) {
    ScratchDir dir;
    write_file(dir.file("beast.mdl"), tool_model().bytes());
    std::string out, errors;
    ASSERT_EQ(run("mdl-resave beast copy.mdl", &out, &errors), 0) << errors;
    ASSERT_TRUE(file_exists(dir.file("copy.mdl")));
    ASSERT_EQ(run("mdl-info copy.mdl", &out), 0);
    EXPECT_NE(out.find("\"num_frames\": 4"), std::string::npos);
    EXPECT_NE(out.find("{\"name\": \"glow\", \"first_frame\": 2"), std::string::npos);
    // The frame group is written back as a group: its animation keeps its
    // intervals.
    EXPECT_NE(out.find("\"intervals\": ["), std::string::npos);

    EXPECT_EQ(run("mdl-resave beast no/such/dir/copy.mdl", &out, &errors), 1);
    EXPECT_FALSE(errors.empty());
    // A full disk is told as the model window tells it.
    struct stat st;
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        EXPECT_EQ(run("mdl-resave beast /dev/full", &out, &errors), 1);
        EXPECT_EQ(errors, "tarn-tool mdl-resave: /dev/full: cannot save the model: No space left on device\n");
    }
}

TEST(ToolModel, DemoDataOpensThroughItsArchive) {
    ScratchDir dir;
    std::string out, errors;
    ASSERT_EQ(run_command(built_program("tarn-make-demo") + " demo", &out, &errors), 0) << errors;
    ASSERT_TRUE(file_exists(dir.file("demo/id1/pak0.pak")));
    const std::string ini = read_file(dir.file("demo/TARN.INI"));
    // The setting must hold the absolute path of the scratch directory, and the next check wants
    // it to end in a slash and a plain newline.
    EXPECT_NE(ini.find("quakedir=" + dir.path()), std::string::npos) << ini;
    EXPECT_NE(ini.find("/demo/id1/\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("defaultmodel=progs/critter.mdl"), std::string::npos) << ini;

    // Found inside pak0.pak under progs\ by its bare name.
    ASSERT_EQ(run_command("cd demo && " + tool() + " mdl-info critter", &out, &errors), 0) << errors;
    const char* expected[] = {
        "\"num_skins\": 2",
        "{\"name\": \"stand\", \"first_frame\": 0",
        "{\"name\": \"walk\"",
        "{\"name\": \"pain\"",
        "{\"name\": \"death\"",
        "{\"name\": \"wag\"",
        "\"intervals\": [", // the tail wag is a frame group
    };
    for (const char* text : expected) EXPECT_NE(out.find(text), std::string::npos) << text;

    // Seam vertices carry a non-zero flag in the last word.
    ASSERT_EQ(run_command("cd demo && " + tool() + " mdl-frame progs/critter.mdl 0", &out, &errors), 0);
    // Both endings must occur, since a flag set on all vertices or on none would be as wrong as a
    // missing one.
    EXPECT_NE(out.find(", 32]"), std::string::npos);
    EXPECT_NE(out.find(", 0]"), std::string::npos);

    for (const char* name : {"progs/crate.mdl", "progs/torch.mdl"}) {
        EXPECT_EQ(run_command(std::string("cd demo && ") + tool() + " mdl-info " + name, &out, &errors), 0)
            << name << errors;
    }
    // The demo's models save back as plain files.
    EXPECT_EQ(run_command("cd demo && " + tool() + " mdl-resave progs/torch.mdl torch.mdl", &out, &errors), 0)
        << errors;
    // The command ran inside demo, so its relative output name lands there and not in the scratch
    // directory itself.
    EXPECT_TRUE(file_exists(dir.file("demo/torch.mdl")));
}

} // namespace

// Each option of mdl-edit, alone and in a row, as mdl-info reads the file
// written; the edits apply in the order given.
TEST(ToolModel, EditAppliesItsOptionsInOrder) {
    ScratchDir dir;
    MdlBuilder b = tool_model();
    b.add_skin(3);
    write_file(dir.file("beast.mdl"), b.bytes());
    const struct {
        const char* options;
        const char* text; // in mdl-info's description of the file written
    } cases[] = {
        // The vertices stay on the file's grid, so the frames keep their boxes as read.
        {"--rename-frame=1:stand", "{\"name\": \"walk1\", \"bbox_min\": [-1572864, 0, 0], \"bbox_max\": "
                                   "[6782976, 16711680, 16711680]},\n    {\"name\": \"stand\", \"bbox_min\""},
        {"--delete-frame=0", "\"num_frames\": 3,"},
        {"--move-frame=0:3 --rename-frame=3:last",
         "{\"name\": \"glow2\", \"bbox_min\": [-1572864, 0, 0], \"bbox_max\": [6782976, 16711680, 16711680]},\n    "
         "{\"name\": \"last\", \"bbox_min\": [-1572864, 0, 0], \"bbox_max\": [6782976, 16711680, 16711680]}"},
        {"--group-frames=0-1", "{\"first_frame\": 0, \"frame_count\": 2, \"intervals\": [0.100000001, 0.200000003]}"},
        {"--group-frames=0-1:0.5", "{\"first_frame\": 0, \"frame_count\": 2, \"intervals\": [0.5, 1]},\n    "
                                   "{\"first_frame\": 2, \"frame_count\": 2, \"intervals\": [0.25, 0.5]}"},
        {"--ungroup-frames=3", "\"frame_groups\": [],"},
        {"--group-skins=0-1:0.25", "{\"first_picture\": 0, \"picture_count\": 2, \"group\": true, \"intervals\": "
                                   "[0.25, 0.5]}"},
        {"--flags=0", "\"flags\": 0,"},
        {"--flags=+rocket --flags=-rotate --flags=+tracer3", "\"flags\": 129,"},
        {"--flags=3 --flags=+zomgib", "\"flags\": 35,"},
        {"--sync=1", "\"sync_type\": 1,"},
        {"--eye=1.5,-2,30", "\"eye_position\": [1.5, -2, 30],"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out, errors;
        std::filesystem::remove(dir.file("out.mdl"));
        ASSERT_EQ(run(std::string("mdl-edit beast.mdl out.mdl ") + c.options, &out, &errors), 0) << errors;
        EXPECT_EQ(out, "");
        ASSERT_EQ(run("mdl-info out.mdl", &out, &errors), 0) << errors;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}

TEST(ToolModel, EditFailuresNameTheToolTheFileAndTheReasonAndWriteNothing) {
    ScratchDir dir;
    write_file(dir.file("beast.mdl"), tool_model().bytes());
    MdlBuilder single = small_model({"only"});
    write_file(dir.file("one.mdl"), single.bytes());
    write_file(dir.file("ten.mdl"), sized_model(3, 1, 10, 2).bytes());
    write_file(dir.file("heavy.mdl"), sized_model(2001, 1, 1, 1).bytes());
    const std::string usage = std::string("usage: tarn-tool mdl-edit NAME OUT [--rename-frame=I:NAME] [--delete-frame=I] "
                                          "[--move-frame=I:J] [--group-frames=A-B[:SECONDS]] [--ungroup-frames=I] "
                                          "[--group-skins=A-B[:SECONDS]] [--flags=N|+NAME|-NAME] [--sync=0|1] "
                                          "[--eye=X,Y,Z]\n");
    const struct {
        const char* arguments;
        std::string text;
    } cases[] = {
        {"beast.mdl out.mdl --delete-frame=4",
         "tarn-tool mdl-edit: beast.mdl: --delete-frame=4: frame 4 is not in the model (it has 4 frames)\n"},
        {"one.mdl out.mdl --delete-frame=0",
         "tarn-tool mdl-edit: one.mdl: --delete-frame=0: the model's last frame cannot be deleted\n"},
        {"beast.mdl out.mdl --rename-frame=0:abcdefghijklmnopq",
         "tarn-tool mdl-edit: beast.mdl: --rename-frame=0:abcdefghijklmnopq: the name abcdefghijklmnopq is longer "
         "than 16 bytes\n"},
        {"beast.mdl out.mdl --group-frames=1-2",
         "tarn-tool mdl-edit: beast.mdl: --group-frames=1-2: frames 1 to 2 are not all single frames\n"},
        {"beast.mdl out.mdl --group-frames=2-1",
         "tarn-tool mdl-edit: beast.mdl: --group-frames=2-1: the range 2-1 runs backwards\n"},
        {"beast.mdl out.mdl --ungroup-frames=0", "tarn-tool mdl-edit: beast.mdl: --ungroup-frames=0: frame 0 is in no frame group\n"},
        {"beast.mdl out.mdl --group-skins=0-1",
         "tarn-tool mdl-edit: beast.mdl: --group-skins=0-1: skins 0-1 are not in the model (it has 1 skins)\n"},
        {"beast.mdl out.mdl --flags=+sparkle", "tarn-tool mdl-edit: beast.mdl: --flags=+sparkle: no flag is named sparkle\n"},
        {"beast.mdl out.mdl --rename-frame=0:x --delete-frame=9",
         "tarn-tool mdl-edit: beast.mdl: --delete-frame=9: frame 9 is not in the model (it has 4 frames)\n"},
        {"missing.mdl out.mdl --sync=1", "tarn-tool mdl-edit: missing.mdl: Unable to open file\n"},
        // A group's end times past 32767 s do not fit its 16.16 times.
        {"ten.mdl out.mdl --group-frames=0-9:3599",
         "tarn-tool mdl-edit: ten.mdl: --group-frames=0-9:3599: 10 frames of 3599 s each would last 35990 s, more "
         "than a group's times can hold (32767 s)\n"},
        {"ten.mdl out.mdl --group-skins=0-1:3599 --group-frames=0-9:3276.8",
         "tarn-tool mdl-edit: ten.mdl: --group-frames=0-9:3276.8: 10 frames of 3276.8 s each would last 32768 s, more "
         "than a group's times can hold (32767 s)\n"},
        // A model current source ports refuse is not written.
        {"heavy.mdl out.mdl --sync=1",
         "tarn-tool mdl-edit: heavy.mdl: 2001 vertices, more than 2000 (limit of current source ports)\n"},
        {"beast.mdl no/such/dir/out.mdl --sync=1",
         "tarn-tool mdl-edit: no/such/dir/out.mdl: cannot save the model: No such file or directory\n"},
        {"beast.mdl out.mdl --sync=2", usage},
        {"beast.mdl out.mdl --group-frames=0-1:0", usage},
        {"beast.mdl out.mdl --eye=1,2", usage},
        {"beast.mdl out.mdl --shrink", usage},
        {"beast.mdl", usage},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(run(std::string("mdl-edit ") + c.arguments, &out, &errors), 1) << c.arguments;
        EXPECT_EQ(errors, c.text) << c.arguments;
        EXPECT_FALSE(file_exists(dir.file("out.mdl"))) << c.arguments;
    }
    // A full disk is told with the system's reason, as mdl-resave tells it.
    struct stat st;
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        std::string out, errors;
        EXPECT_EQ(run("mdl-edit beast.mdl /dev/full --sync=1", &out, &errors), 1);
        EXPECT_EQ(errors, "tarn-tool mdl-edit: /dev/full: cannot save the model: No space left on device\n");
    }
}

namespace {

// mdl-check: a line for each limit a model breaks, and exit codes that put
// an unreadable file (2) above a broken limit (1).
TEST(ToolModel, CheckReportsEachBrokenLimitWithItsExitCode) {
    ScratchDir dir;
    write_file(dir.file("fine.mdl"), sized_model(3, 1, 1, 1).bytes());
    write_file(dir.file("port.mdl"), sized_model(1500, 1, 1, 1, 10, 4).bytes()); // original engines only
    write_file(dir.file("heavy.mdl"), sized_model(2001, 1, 1, 33).bytes());       // current ports too
    write_file(dir.file("broken.mdl"), "IDPO");
    const struct {
        const char* arguments;
        int status;
        const char* output;
    } cases[] = {
        {"mdl-check fine.mdl", 0, ""},
        {"mdl-check port.mdl", 0,
         "port.mdl: 1500 vertices, more than 1024 (limit of original engines)\n"
         "port.mdl: skin width 10, not a multiple of 4 (limit of original engines)\n"},
        {"mdl-check --original port.mdl fine.mdl", 1,
         "port.mdl: 1500 vertices, more than 1024 (limit of original engines)\n"
         "port.mdl: skin width 10, not a multiple of 4 (limit of original engines)\n"},
        {"mdl-check fine.mdl heavy.mdl", 1,
         "heavy.mdl: 2001 vertices, more than 2000 (limit of current source ports)\n"
         "heavy.mdl: 33 skins, more than 32 (limit of current source ports)\n"},
        {"mdl-check heavy.mdl missing.mdl", 2,
         "heavy.mdl: 2001 vertices, more than 2000 (limit of current source ports)\n"
         "heavy.mdl: 33 skins, more than 32 (limit of current source ports)\n"},
        {"mdl-check broken.mdl fine.mdl", 2, ""},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(run(c.arguments, &out, &errors), c.status) << c.arguments << "\n" << errors;
        EXPECT_EQ(out, c.output) << c.arguments;
    }
    std::string out, errors;
    run("mdl-check fine.mdl missing.mdl", &out, &errors);
    EXPECT_EQ(errors, "tarn-tool mdl-check: missing.mdl: Unable to open file\n");
    EXPECT_EQ(run("mdl-check --original", &out, &errors), 1);
    EXPECT_NE(errors.find("usage: tarn-tool mdl-check [--original] NAME..."), std::string::npos) << errors;
}

// The real corpus is made for current source ports: it passes, and fails
// the original engines' limits by its 29 models of more than 1024 vertices.
TEST(ToolModel, TheCorpusPassesTheCheck) {
    TARN_NEEDS_CORPUS();
    ScratchDir dir;
    const std::string all = corpus_folder() + "/*.mdl";
    std::string out, errors;
    EXPECT_EQ(run("mdl-check " + all, &out, &errors), 0) << errors;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 29) << out;
    EXPECT_EQ(out.find("current source ports"), std::string::npos) << out;
    EXPECT_EQ(run("mdl-check --original " + all, &out, &errors), 1) << errors;
}

} // namespace
