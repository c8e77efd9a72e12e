// PCX files as TARN writes them, read back by TARN's own PCX decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "graphics/image_decoders.h"
#include "graphics/pcx_writer.h"
#include "support/test_support.h"

namespace {

uint32_t u16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8; }

class PcxWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved, palette, sizeof saved);
        std::memcpy(palette, default_palette, sizeof palette);
    }
    void TearDown() override { std::memcpy(palette, saved, sizeof saved); }
    ScratchDir dir;
    uint8_t saved[768];
};

// Pictures that exercise the runs: odd widths (a pad byte per row), runs
// longer than one count holds, bytes that look like run counts, and rows
// that change every pixel. Colour 255 is left out: the decoder matches
// colours and never gives the transparent index.
TEST_F(PcxWriterTest, EveryPictureDecodesBackToItsPixels) {
    const struct {
        const char* what;
        int32_t width, height;
        uint8_t (*pixel)(int32_t x, int32_t y);
    } cases[] = {
        {"one pixel", 1, 1, [](int32_t, int32_t) -> uint8_t { return 200; }},
        {"odd width, all different", 13, 5, [](int32_t x, int32_t y) -> uint8_t { return uint8_t((y * 13 + x) % 255); }},
        {"long runs", 200, 3, [](int32_t x, int32_t y) -> uint8_t { return uint8_t(x < 130 ? 7 + y : 0xC5); }},
        {"run-count lookalikes", 64, 4,
         [](int32_t x, int32_t y) -> uint8_t { return uint8_t(0xC0 + (x + y) % 63); }},
        {"stripes", 257, 9, [](int32_t x, int32_t) -> uint8_t { return uint8_t(x / 3 % 2 ? 0xFE : 0xC0); }},
    };
    for (const auto& c : cases) {
        Image* p = image_alloc(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) p->pixels[y * c.width + x] = c.pixel(x, y);
        ASSERT_TRUE(pcx_write("pic.pcx", p)) << c.what << ": " << pcx_failure();
        const std::string f = read_file("pic.pcx");
        EXPECT_EQ(u16(f, 66), uint32_t(c.width + 1) & ~1u) << c.what; // bytes per row, even
        EXPECT_EQ(uint8_t(f[f.size() - 769]), 0x0C) << c.what;
        Image* back = decode_pcx("pic.pcx");
        ASSERT_NE(back, nullptr) << c.what << ": " << decode_failure();
        EXPECT_EQ(back->width, c.width);
        EXPECT_EQ(back->height, c.height);
        // The same colours: where the palette holds one colour twice the
        // decoder may take the other index.
        int32_t wrong = 0;
        for (int32_t i = 0; i < c.width * c.height; ++i)
            if (std::memcmp(palette + back->pixels[i] * 3, palette + p->pixels[i] * 3, 3) != 0) ++wrong;
        EXPECT_EQ(wrong, 0) << c.what;
        mem_free(back);
        mem_free(p);
    }
}

TEST_F(PcxWriterTest, RunsKeepAPlainPictureSmall) {
    Image* p = image_alloc(320, 200);
    std::memset(p->pixels, 3, 320 * 200);
    ASSERT_TRUE(pcx_write("flat.pcx", p));
    // Each row: five full runs of 63 and one of 5, two bytes apiece.
    EXPECT_EQ(read_file("flat.pcx").size(), pcx_head_size + 200 * 12 + pcx_palette_size);
    mem_free(p);
}

TEST_F(PcxWriterTest, AFailedWriteLeavesNoFileAndSaysWhy) {
    Image* p = image_alloc(4, 4);
    std::memset(p->pixels, 1, 16);
    EXPECT_FALSE(pcx_write("no/such/folder/pic.pcx", p));
    EXPECT_EQ(std::string(pcx_failure()), "Cannot write no/such/folder/pic.pcx: No such file or directory");
    write_file("old.pcx", "old");
    EXPECT_FALSE(pcx_write("old.pcx", nullptr));
    EXPECT_EQ(read_file("old.pcx"), "old");
    mem_free(p);
}

} // namespace
