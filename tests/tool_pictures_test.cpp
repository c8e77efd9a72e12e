// tarn-tool pictures, run from the outside: the sheet of built-in pictures
// is an 8-bit BMP in Quake's palette over the interface's face colour, and
// its 1× strip shows the pictures exactly as drawn in gui/pictures/.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string tool() { return built_program("tarn-tool"); }

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The palette indices of an 8-bit BMP, top row first.
struct Sheet {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
};

// A picture as its text file draws it: -1 where it is transparent.
struct Drawing {
    int32_t width = 0, height = 0;
    std::vector<int> pixels;
};

Drawing read_drawing(const std::string& path) {
    std::istringstream in(read_file(path));
    std::map<char, int> colours;
    Drawing d;
    bool in_pixels = false;
    for (std::string line; std::getline(in, line);) {
        if (in_pixels) {
            if (int32_t(line.size()) != d.width) continue;
            for (char c : line) d.pixels.push_back(colours[c] == 255 ? -1 : colours[c]);
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "size") words >> d.width >> d.height;
        if (key == "colour") {
            char c = 0;
            int index = 0;
            words >> c >> index;
            colours[c] = index;
        }
        if (key == "pixels") in_pixels = true;
    }
    return d;
}

// True when the drawing appears unscaled somewhere on the sheet.
bool sheet_shows(const Sheet& s, const Drawing& d) {
    for (int32_t y = 0; y + d.height <= s.height; ++y)
        for (int32_t x = 0; x + d.width <= s.width; ++x) {
            bool all = true;
            for (int32_t py = 0; py < d.height && all; ++py)
                for (int32_t px = 0; px < d.width && all; ++px) {
                    const int p = d.pixels[size_t(py * d.width + px)];
                    if (p >= 0 && s.at(x + px, y + py) != p) all = false;
                }
            if (all) return true;
        }
    return false;
}

class ToolPicturesTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(ToolPicturesTest, WritesAnEightBitSheetOverTheFaceColour) {
    std::string out, errors;
    ASSERT_EQ(run_command(tool() + " pictures sheet.bmp", &out, &errors), 0) << errors;
    const std::string b = read_file(dir.file("sheet.bmp"));
    ASSERT_GE(b.size(), size_t(1080));
    ASSERT_EQ(b.compare(0, 2, "BM"), 0);
    EXPECT_EQ(le32(b, 2), b.size()) << "the file size in the head";
    EXPECT_EQ(le32(b, 10), 1080u) << "pixels follow the 256-colour table";
    EXPECT_EQ(le16(b, 28), 8) << "bits per pixel";
    EXPECT_EQ(le32(b, 30), 0u) << "uncompressed";
    Sheet s;
    s.width = int32_t(le32(b, 18));
    s.height = int32_t(le32(b, 22));
    EXPECT_EQ(s.width, 1024);
    ASSERT_GT(s.height, 100);
    const size_t stride = (size_t(s.width) + 3) & ~size_t(3);
    ASSERT_EQ(b.size(), 1080 + stride * size_t(s.height));
    for (int32_t y = 0; y < s.height; ++y) {
        const size_t row = 1080 + stride * size_t(s.height - 1 - y);
        s.pixels.insert(s.pixels.end(), b.begin() + long(row), b.begin() + long(row + size_t(s.width)));
    }

    // Quake's palette: index 55 is the interface's face, 6-bit (11, 11, 1),
    // and it is the colour most of the sheet shows.
    const size_t face = 54 + 55 * 4; // colour table entries are blue, green, red, 0
    EXPECT_EQ(uint8_t(b[face]), 4);
    EXPECT_EQ(uint8_t(b[face + 1]), 44);
    EXPECT_EQ(uint8_t(b[face + 2]), 44);
    std::map<uint8_t, size_t> counts;
    for (uint8_t p : s.pixels) ++counts[p];
    uint8_t commonest = 0;
    for (const auto& [colour, n] : counts)
        if (n > counts[commonest]) commonest = colour;
    EXPECT_EQ(commonest, 55);
    EXPECT_EQ(s.at(0, 0), 55);

    // The 1× strip shows pictures unchanged.
    for (const char* name : {"pointer_arrow", "logo", "folder_closed", "close"}) {
        const Drawing d = read_drawing(std::string(TARN_SOURCE_DIR) + "/gui/pictures/" + name + ".txt");
        ASSERT_EQ(d.pixels.size(), size_t(d.width * d.height)) << name;
        EXPECT_TRUE(sheet_shows(s, d)) << name;
    }
}

TEST_F(ToolPicturesTest, ReportsAFileItCannotWriteAndAMissingArgument) {
    std::string out, errors;
    EXPECT_EQ(run_command(tool() + " pictures no-such-folder/sheet.bmp", &out, &errors), 1);
    EXPECT_NE(errors.find("tarn-tool pictures: Cannot write no-such-folder/sheet.bmp: "), std::string::npos) << errors;
    EXPECT_EQ(run_command(tool() + " pictures", &out, &errors), 1);
    EXPECT_NE(errors.find("usage: tarn-tool pictures OUT.(bmp|png|gif|pcx)"), std::string::npos) << errors;
}

} // namespace
