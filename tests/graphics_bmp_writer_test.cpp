/*
 * Writes small pictures with known pixels through bmp_write() and checks the file byte by byte
 * after reading it back. The layout expected is 54 bytes of headers, 1024 of colour table, two
 * zero bytes, then from offset 1080 the rows, bottom one first and each padded to four bytes. The
 * other tests cover replacing a file, the failure text that bmp_failure() holds after a call, and
 * writing to a device. The palette is a global that goes into the file, so the fixture saves and
 * restores it around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "graphics/bmp_writer.h"
#include "support/test_support.h"
#include "support/write_failures.h"

namespace {

// Reads a little-endian number. Each char goes through uint8_t first, since a signed char of 0x80
// or more would otherwise set all the higher bits. The caller makes sure that four bytes exist at
// `at`.
uint32_t u32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint32_t u16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8; }

// A picture whose pixel (x, y) is (y * 7 + x) mod 251.
Image* numbered_picture(int32_t w, int32_t h) {
    // Neighbouring rows differ by 7 at the same x, so swapped or shifted rows show up. For 3 by 2
    // the rows are 0, 1, 2 and 7, 8, 9. The caller releases the picture with mem_free().
    Image* p = image_alloc(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p->pixels[y * w + x] = uint8_t((y * 7 + x) % 251);
    return p;
}

class BmpWriterTest : public ::testing::Test {
protected:
    void SetUp() override { std::memcpy(saved, palette, sizeof saved); }
    void TearDown() override { std::memcpy(palette, saved, sizeof saved); }
    ScratchDir dir;
    uint8_t saved[768];
};

TEST_F(BmpWriterTest, HeadHoldsTheLayoutAndThePaletteTimesFour) {
    std::memcpy(palette, default_palette, sizeof palette);
    Image* p = numbered_picture(3, 2);
    ASSERT_TRUE(bmp_write("pic.bmp", p));
    const std::string f = read_file("pic.bmp");
    // 1080 bytes before the rows, plus two rows of 3 pixels padded to 4: 1080 + 2 * 4 = 1088. An
    // ASSERT, because the reads below index into the file.
    ASSERT_EQ(f.size(), 1088u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    const struct {
        size_t offset;
        uint32_t value;
        // True for a four-byte field, false for one of two bytes, such as the 8 bits per pixel at
        // offset 28.
        bool wide;
    } fields[] = {
        {2, 1088, true}, {6, 0, true},  {10, 1080, true}, {14, 40, true}, {18, 3, true},
        {22, 2, true},   {26, 1, false}, {28, 8, false},   {30, 0, true},  {34, 0, true},
        {38, 0, true},   {42, 0, true},  {46, 256, true},  {50, 0, true},
    };
    for (const auto& field : fields)
        EXPECT_EQ(field.wide ? u32(f, field.offset) : u16(f, field.offset), field.value) << field.offset;
    // Colour table: blue, green, red, 0; entry 254 of Quake's palette is white.
    EXPECT_EQ(uint8_t(f[54 + 254 * 4 + 0]), 252);
    EXPECT_EQ(uint8_t(f[54 + 254 * 4 + 1]), 252);
    EXPECT_EQ(uint8_t(f[54 + 254 * 4 + 2]), 252);
    EXPECT_EQ(uint8_t(f[54 + 254 * 4 + 3]), 0);
    for (int i = 0; i < 256; ++i) {
        // The palette holds red, green, blue and the file blue, green, red, so index 2 comes
        // first. Times four, a component of 63 becomes 252.
        EXPECT_EQ(uint8_t(f[54 + i * 4 + 0]), palette[i * 3 + 2] * 4) << i;
        EXPECT_EQ(uint8_t(f[54 + i * 4 + 2]), palette[i * 3 + 0] * 4) << i;
    }
    EXPECT_EQ(f[1078], 0);
    EXPECT_EQ(f[1079], 0);
    // First stored row is the picture's bottom row.
    EXPECT_EQ(uint8_t(f[1080]), p->pixels[3]);
    // The row at 1080 takes three pixels and one filler byte, so the top row begins at 1084.
    EXPECT_EQ(uint8_t(f[1082]), p->pixels[5]);
    EXPECT_EQ(uint8_t(f[1084]), p->pixels[0]);
    mem_free(p);
}

TEST_F(BmpWriterTest, RowsArePaddedToFourBytes) {
    const struct {
        int32_t width, height;
        // The width rounded up to a multiple of four: 641 gives 644, while 640 and 4 stay as they
        // are.
        uint32_t padded;
    } cases[] = {{640, 3, 640}, {641, 3, 644}, {1, 4, 4}, {4, 1, 4}, {7, 2, 8}};
    for (const auto& c : cases) {
        Image* p = numbered_picture(c.width, c.height);
        ASSERT_TRUE(bmp_write("rows.bmp", p));
        const std::string f = read_file("rows.bmp");
        ASSERT_EQ(f.size(), size_t(1080 + c.padded * c.height)) << c.width;
        EXPECT_EQ(u32(f, 2), f.size());
        for (int32_t row = 0; row < c.height; ++row) {
            const size_t at = 1080 + size_t(row) * c.padded;
            // Stored row 0 is the picture's row height - 1. The picture's own rows have no filler,
            // so its step is `width`, not `padded`.
            const uint8_t* source = p->pixels + size_t(c.height - 1 - row) * c.width;
            EXPECT_EQ(std::memcmp(f.data() + at, source, size_t(c.width)), 0) << c.width << " row " << row;
        }
        mem_free(p);
    }
}

TEST_F(BmpWriterTest, ReplacesAnOldFileAndReportsAnUnwritablePath) {
    write_file("old.bmp", "an older picture");
    Image* p = numbered_picture(5, 5);
    ASSERT_TRUE(bmp_write("old.bmp", p));
    EXPECT_EQ(read_file("old.bmp").size(), 1080u + 8 * 5);

    EXPECT_FALSE(bmp_write("no-such-folder/pic.bmp", p));
    EXPECT_FALSE(file_exists("no-such-folder/pic.bmp"));
    EXPECT_STREQ(bmp_failure(), "Cannot write no-such-folder/pic.bmp: No such file or directory");
    mem_free(p);
}

TEST_F(BmpWriterTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    Image* p = numbered_picture(100, 100); // more than the file-size limit below
    for (const WriteFailure& c : make_write_failures()) {
        bool ok;
        {
            std::unique_ptr<FileSizeLimit> limit;
            // The file would take 1080 + 100 * 100 = 11080 bytes, so 3000 stops it partway through
            // the rows. The inner block lifts the limit before the checks run.
            if (c.size_limit) limit = std::make_unique<FileSizeLimit>(3000);
            ok = bmp_write(c.path.c_str(), p);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(std::string(bmp_failure()), "Cannot write " + c.path + ": " + c.reason) << c.what;
        expect_nothing_left(c, dir.path());
    }
    ASSERT_TRUE(bmp_write("fine.bmp", p));
    // A successful write clears the message of the failure before it.
    EXPECT_STREQ(bmp_failure(), "");
    EXPECT_FALSE(bmp_write("empty.bmp", nullptr));
    EXPECT_STREQ(bmp_failure(), "Cannot write empty.bmp: Invalid argument");
    mem_free(p);
}

TEST_F(BmpWriterTest, ADeviceIsWrittenInPlace) {
    Image* p = numbered_picture(7, 3);
    EXPECT_TRUE(bmp_write("/dev/null", p));
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A device must be opened directly: a temporary file renamed over it would replace the device
    // with an ordinary file.
    EXPECT_FALSE(file_exists(std::string("/dev/null") + safe_write_suffix));
    mem_free(p);
}

} // namespace
