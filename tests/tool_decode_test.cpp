// tarn-tool decode, run from the outside in a scratch directory that holds
// the demo game directory: its pictures decode from inside pak0.pak, Quake's
// palette and damaged files fail with one line naming the reason, table
// files show at their sizes, and the BMP written holds the decoded pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/test_support.h"

namespace {

// The parts one after another, appended step by step (g++ 12 at -O3 takes
// chains of + on strings for overlapping copies).
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string s;
    (s.append(parts), ...);
    return s;
}

std::string tool() { return built_program("tarn-tool"); }

int decode(const std::string& arguments, std::string* out, std::string* errors) {
    return run_command(join(tool(), " decode ", arguments), out, errors);
}

class ToolDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out, errors;
        ASSERT_EQ(run_command(built_program("tarn-make-demo") + " .", &out, &errors), 0) << errors;
    }
    ScratchDir dir;
};

TEST_F(ToolDecodeTest, DemoPicturesDecodeFromTheArchiveWithTheirOwnPixels) {
    for (const char* name : {"gfx/stones.lmp", "gfx/tarnlogo.lmp"}) {
        SCOPED_TRACE(name);
        std::string lmp, out, errors;
        ASSERT_EQ(run_command(join(tool(), " cat ", name), &lmp, &errors), 0) << errors;
        ASSERT_GT(lmp.size(), 8u);
        ASSERT_EQ(decode(join(name, " out.bmp"), &out, &errors), 0) << errors;
        const BmpPicture p = read_bmp("out.bmp");
        EXPECT_EQ(out, join(std::to_string(le32(lmp, 0)), " ", std::to_string(le32(lmp, 4)), "\n"));
        EXPECT_EQ(uint32_t(p.width), le32(lmp, 0));
        EXPECT_EQ(uint32_t(p.height), le32(lmp, 4));
        EXPECT_EQ(p.bytes(), lmp.substr(8));
    }
    // What the tool wrote reads back as the same picture.
    std::string out, errors;
    ASSERT_EQ(decode("gfx/stones.lmp first.bmp", &out, &errors), 0) << errors;
    ASSERT_EQ(decode("first.bmp second.bmp", &out, &errors), 0) << errors;
    EXPECT_EQ(out, "64 64\n");
    const std::string first = read_bmp("first.bmp").bytes(), second = read_bmp("second.bmp").bytes();
    ASSERT_EQ(first.size(), second.size());
    // Equal colours of the palette may come back as another index of the
    // same colour: compare the colours.
    const std::string palette = read_file(test_data_path("quake-palette.lmp"));
    for (size_t i = 0; i < first.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(uint8_t(palette[uint8_t(first[i]) * 3 + k]) >> 2, uint8_t(palette[uint8_t(second[i]) * 3 + k]) >> 2) << i;
}

TEST_F(ToolDecodeTest, TablesShowAtTheirSizesAndThePaletteIsRefused) {
    std::string out, errors;
    ASSERT_EQ(run_command(join(tool(), " tables"), &out, &errors), 0) << errors;
    ASSERT_EQ(decode("colormap.lmp cm.bmp", &out, &errors), 0) << errors;
    EXPECT_EQ(out, "256 64\n");
    EXPECT_EQ(read_bmp("cm.bmp").bytes(), read_file("colormap.lmp").substr(0, 256 * 64));
    ASSERT_EQ(decode("tlrncmap.lmp t.bmp", &out, &errors), 0) << errors;
    EXPECT_EQ(out, "256 256\n");

    // The lighting table: each light level as a shade of palette entry 7;
    // level 32 leaves the colour as it is.
    std::string phong("\x00\x01\x00\x00\x00\x01\x00\x00", 8);
    phong.append(65536, char(32));
    phong[8 + 5] = 0;
    write_file("phong.lmp", phong);
    ASSERT_EQ(decode("PHONG.LMP ph.bmp", &out, &errors), 0) << errors;
    const BmpPicture lit = read_bmp("ph.bmp");
    ASSERT_EQ(lit.pixels.size(), 65536u);
    EXPECT_EQ(uint8_t(lit.pixels[0]), 7);
    EXPECT_NE(uint8_t(lit.pixels[5]), 7);

    EXPECT_EQ(decode("gfx/palette.lmp p.bmp", &out, &errors), 1);
    EXPECT_EQ(errors, "tarn-tool decode: gfx/palette.lmp: palette.lmp holds Quake's colours, not a picture\n");
    EXPECT_FALSE(file_exists("p.bmp"));
}

TEST_F(ToolDecodeTest, FailuresPrintOneLineWithTheReason) {
    write_file("bad.pcx", std::string("\x0A\x03\x01\x08", 4) + std::string(1000, '\0'));
    write_file("notes.txt", "text");
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"missing.pcx out.bmp", "tarn-tool decode: missing.pcx: The file cannot be found or opened\n"},
        {"bad.pcx out.bmp", "tarn-tool decode: bad.pcx: The PCX picture is of version 3; TARN reads version 5\n"},
        {"notes.txt out.bmp", "tarn-tool decode: notes.txt: Not a picture TARN reads\n"},
        {"gfx/stones.lmp", "usage: tarn-tool decode NAME OUT.(bmp|png|gif|pcx)\n"},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(decode(c.arguments, &out, &errors), 1) << c.arguments;
        EXPECT_EQ(errors, c.line);
        EXPECT_EQ(out, "");
    }
    EXPECT_FALSE(file_exists("out.bmp"));
    std::string out, errors;
    EXPECT_EQ(decode("gfx/stones.lmp no/such/folder/out.bmp", &out, &errors), 1);
    EXPECT_EQ(errors.rfind("tarn-tool decode: Cannot write no/such/folder/out.bmp: ", 0), 0u) << errors;
}

} // namespace
