// tarn-tool record, run from the outside in a scratch directory with the
// demo data: an animation as the looping GIF a pane records, each frame the
// picture render makes of that frame of the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Runs tarn-tool record and checks the GIF by its block structure instead of decoding it. walk_gif
// splits a file into frames with their delays and still-compressed data, and skip_sub_blocks steps
// over or collects the contents of a block. The fixture fills a scratch directory with the demo
// data, and its rendered() makes the one-frame GIF that a recorded frame is compared with. The
// tests cover frames, timing and looping, an output that already exists, and the first error line
// for refused arguments.
std::string tool() { return built_program("tarn-tool"); }

int run(const std::string& arguments, std::string* errors = nullptr) {
    std::string out;
    return run_command(tool() + " " + arguments, &out, errors);
}

uint32_t le16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }

// A GIF walked block by block, without decompressing: each frame's delay
// and its compressed data, which is the same for the same pixels since
// every GIF of the program comes from one writer.
struct GifBlocks {
    // Becomes true only when the trailer is found as the very last byte, so a file cut short or
    // with bytes after its end stays false.
    bool ok = false;
    uint32_t width = 0, height = 0;
    int32_t loop_count = -1; // -1: no NETSCAPE2.0 block
    struct Frame {
        uint32_t delay, left, top, width, height;
        std::string data; // the minimum code size and every sub-block
    };
    std::vector<Frame> frames;
};

// The sub-blocks from `at` up to and including the empty one.
bool skip_sub_blocks(const std::string& b, size_t* at, std::string* collect = nullptr) {
    // A sub-block is a length byte and that many bytes. The length bytes are collected too, so
    // frames compare equal only when they are also split alike.
    while (*at < b.size()) {
        const size_t n = uint8_t(b[*at]);
        if (*at + 1 + n > b.size()) return false;
        if (collect) collect->append(b, *at, 1 + n);
        *at += 1 + n;
        if (n == 0) return true;
    }
    // The data ran out before an empty sub-block closed it.
    return false;
}

// Damage ends the walk early with ok still false, and the frames found before it are kept.
GifBlocks walk_gif(const std::string& b) {
    GifBlocks g;
    if (b.size() < 13 || b.compare(0, 6, "GIF89a") != 0) return g;
    g.width = le16(b, 6);
    g.height = le16(b, 8);
    size_t at = 13;
    // The top bit announces a colour table of 3 bytes an entry, and the low three bits give its
    // length: 7 makes 3 << 8, the 768 bytes of 256 colours.
    if (uint8_t(b[10]) & 0x80) at += 3u << ((uint8_t(b[10]) & 7) + 1);
    uint32_t delay = 0;
    while (at < b.size()) {
        const uint8_t kind = uint8_t(b[at++]);
        if (kind == 0x3B) {
            g.ok = at == b.size();
            return g;
        }
        if (kind == 0x21 && at + 1 < b.size()) {
            const uint8_t label = uint8_t(b[at++]);
            // The size byte and the flags come before the delay, which counts hundredths of a
            // second. `at` stays on the size byte, because skip_sub_blocks must start there.
            if (label == 0xF9 && at + 5 < b.size()) delay = le16(b, at + 2);
            if (label == 0xFF && b.compare(at, 12, std::string("\x0bNETSCAPE2.0", 12)) == 0 && at + 16 < b.size())
                g.loop_count = int32_t(le16(b, at + 14));
            if (!skip_sub_blocks(b, &at)) return g;
        } else if (kind == 0x2C && at + 10 < b.size()) {
            GifBlocks::Frame f{delay, le16(b, at), le16(b, at + 2), le16(b, at + 4), le16(b, at + 6), {}};
            const uint8_t flags = uint8_t(b[at + 8]);
            // Four 16-bit numbers and the flags make 9 bytes; a frame's own colour table may
            // follow.
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            // The minimum code size stands before the sub-blocks and has no length byte, so it is
            // taken separately.
            f.data.push_back(b[at++]);
            if (!skip_sub_blocks(b, &at, &f.data)) return g;
            g.frames.push_back(f);
        } else {
            return g;
        }
    }
    return g;
}

class ToolRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out, errors;
        // A fatal failure in SetUp keeps the test body from running without its models.
        ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    }
    // The one frame of render's GIF of the model's frame f.
    std::string rendered(int f, const std::string& options) {
        // EXPECT, since ASSERT can only be used in functions that return void.
        EXPECT_EQ(run("render progs/critter.mdl frame.gif --frame=" + std::to_string(f) + " " + options), 0);
        const GifBlocks g = walk_gif(read_file(dir.file("frame.gif")));
        EXPECT_EQ(g.frames.size(), 1u);
        // The empty string makes the caller's comparison fail instead of indexing an empty vector.
        return g.frames.empty() ? std::string() : g.frames[0].data;
    }
    ScratchDir dir;
};

// The critter's animations: 0 a frame group (14 to 17), 1 "stand" (0 to
// 5), 2 "walk" (6 to 13), and three more.
TEST_F(ToolRecordTest, EachFrameOfTheAnimationATenthOfASecondApieceLooping) {
    // A choice by name in either case, by number, and none at all, which records animation 0. For
    // WALK, frame i of the GIF must be model frame 6 + i, so the last of its 8 is frame 13.
    const struct {
        std::string choice;
        int first, count;
    } cases[] = {{"--animation=stand", 0, 6}, {"--animation=WALK", 6, 8}, {"--animation=1", 0, 6}, {"", 14, 4}};
    for (const auto& c : cases) {
        // Record and render get the same options; a different size, light or angle would change
        // the compressed data.
        const std::string options = "--size=96x72 --lighting=2 --yaw=512";
        ASSERT_EQ(run("record progs/critter.mdl anim.gif " + c.choice + " " + options), 0) << c.choice;
        const GifBlocks g = walk_gif(read_file(dir.file("anim.gif")));
        ASSERT_TRUE(g.ok) << c.choice;
        EXPECT_EQ(g.width, 96u);
        EXPECT_EQ(g.height, 72u);
        // A count of 0 means looping without end, while -1 would mean that the block is absent.
        EXPECT_EQ(g.loop_count, 0);
        ASSERT_EQ(g.frames.size(), size_t(c.count)) << c.choice;
        for (int i = 0; i < c.count; ++i) {
            const GifBlocks::Frame& f = g.frames[size_t(i)];
            EXPECT_EQ(f.delay, 10u);
            EXPECT_EQ(f.width, 96u);
            EXPECT_EQ(f.height, 72u);
            EXPECT_TRUE(f.data == rendered(c.first + i, options)) << c.choice << " frame " << i;
        }
    }
    // Nothing is left beside the recording.
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".tarn"), std::string::npos) << e.path();
}

TEST_F(ToolRecordTest, AnOldRecordingIsReplacedOnlyByAWholeOne) {
    write_file(dir.file("old.gif"), "old");
    std::filesystem::create_directory("sub");
    ASSERT_EQ(run("record progs/critter.mdl sub/new.gif --size=32x24 --animation=stand"), 0);
    EXPECT_EQ(walk_gif(read_file(dir.file("sub/new.gif"))).frames.size(), 6u);
    std::string errors;
    // The unknown animation makes the command fail, and the three old bytes must still be there.
    EXPECT_EQ(run("record progs/critter.mdl old.gif --animation=nothing", &errors), 1);
    EXPECT_EQ(read_file(dir.file("old.gif")), "old");
}

TEST_F(ToolRecordTest, RefusesWhatItCannotDo) {
    const std::string usage = "usage: tarn-tool record NAME OUT.gif [--animation=N|NAME] ";
    const struct {
        std::string arguments;
        // A text that ends with a space is compared as a prefix, any other as the whole line.
        std::string first_line;
    } cases[] = {
        {"progs/critter.mdl", usage},
        {"progs/critter.mdl out.gif more.gif", usage},
        {"progs/critter.mdl out.bmp", "tarn-tool record: out.bmp: a recording is a GIF (the name must end in .gif)"},
        {"progs/critter.mdl out.gif --animation=", "tarn-tool record: bad option --animation="},
        {"progs/critter.mdl out.gif --size=0x0", "tarn-tool record: bad option --size=0x0"},
        {"progs/critter.mdl out.gif --animation=6", "tarn-tool record: progs/critter.mdl: the model has 6 animations"},
        {"progs/critter.mdl out.gif --animation=run",
         "tarn-tool record: progs/critter.mdl: the model has no animation run"},
        {"progs/critter.mdl out.gif --skin=7", "tarn-tool record: progs/critter.mdl: the model has 2 skins"},
        {"nothing.mdl out.gif", "tarn-tool record: nothing.mdl: Unable to open file"},
        {"progs/critter.mdl no/such/out.gif", "tarn-tool record: no/such/out.gif: cannot write here "},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run("record " + c.arguments, &errors), 1) << c.arguments;
        const std::string first = errors.substr(0, errors.find('\n'));
        if (c.first_line.back() == ' ')
            EXPECT_EQ(first.rfind(c.first_line, 0), 0u) << c.arguments << ": " << errors;
        else
            EXPECT_EQ(first, c.first_line) << c.arguments;
        // Checked after each case, so a file left by one refusal is not blamed on a later one.
        EXPECT_FALSE(file_exists(dir.file("out.gif"))) << c.arguments;
    }
}

} // namespace
