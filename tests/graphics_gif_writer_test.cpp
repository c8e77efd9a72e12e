// The GIF writer: the fixed blocks byte by byte, the LZW encoder's edge
// cases, pictures read back by giflib exactly as written, and failures that
// leave no partial file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "graphics/gif_writer.h"
#include "support/gif_reader.h"
#include "support/test_support.h"
#include "support/write_failures.h"

namespace {

// Where the image data of the first frame starts (its minimum code size
// byte) in a file without the loop extension: header, screen descriptor,
// colour table, graphic control extension, image descriptor.
constexpr size_t first_image_data = 6 + 7 + 768 + 8 + 10;

// unique_ptr calls its deleter only for a non-null pointer, so mem_free gets just pointers that
// image_alloc returned.
struct ImageFree {
    void operator()(Image* p) const { mem_free(p); }
};
using Picture = std::unique_ptr<Image, ImageFree>;

// Calls pixel once per position, left to right and top row first. The generators below that draw
// from a random engine or carry a colour along depend on this order: the same seed gives the same
// picture only while it stays. Results are cut to their low 8 bits.
template <typename Pixel> Picture make_picture(int32_t w, int32_t h, Pixel pixel) {
    Picture p(image_alloc(w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p->pixels[size_t(y) * w + x] = uint8_t(pixel(x, y));
    return p;
}

// The two pointers select the vector's range constructor, so this is a copy of width × height
// bytes in row order, the order in which decode_lzw and giflib return pixels.
std::vector<uint8_t> pixels_of(const Image* p) { return {p->pixels, p->pixels + size_t(p->width) * p->height}; }

class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette is global and the writer takes its colour table from it, so each test runs
        // with the default one and TearDown puts the former contents back.
        std::memcpy(saved_palette, palette, sizeof palette);
        std::memcpy(palette, default_palette, sizeof palette);
    }
    void TearDown() override { std::memcpy(palette, saved_palette, sizeof palette); }

    // One frame, the whole screen, as a screenshot is written.
    std::string single_frame(const Image* p, uint16_t delay = 0) {
        // The checks here are EXPECTs because an ASSERT cannot return from a function with a
        // result. After a failure the remaining calls still run, and gif_end's check prints the
        // writer's reason. The file is read only after gif_end, which has to succeed before the
        // finished file is there.
        GifWriter gif;
        EXPECT_TRUE(gif_begin(&gif, "one.gif", p->width, p->height));
        EXPECT_TRUE(gif_frame(&gif, p, 0, 0, delay));
        EXPECT_TRUE(gif_end(&gif)) << gif_failure(&gif);
        return read_file("one.gif");
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the directory outlives
    // everything a test writes.
    ScratchDir dir;
    uint8_t saved_palette[768];
};

// The height 300 and the top 258 need both bytes of their 16-bit fields, so swapped or cut bytes
// would show. The offsets add up from the block sizes: 6 + 7 + 768 = 781 for the loop extension, +
// 19 = 800, + 8 = 808, + 10 = 818 for the image data.
TEST_F(GifWriterTest, TheFileHoldsItsBlocksInOrder) {
    const Picture p = make_picture(3, 2, [](int x, int y) { return 10 * y + x; });
    GifWriter gif;
    ASSERT_TRUE(gif_begin(&gif, "blocks.gif", 5, 300));
    ASSERT_TRUE(gif_loop_extension(&gif, 0));
    ASSERT_TRUE(gif_frame(&gif, p.get(), 1, 258, 10));
    ASSERT_TRUE(gif_end(&gif));
    EXPECT_STREQ(gif_failure(&gif), "");
    const std::string f = read_file("blocks.gif");
    ASSERT_GT(f.size(), 820u);

    EXPECT_EQ(f.substr(0, 6), "GIF89a");
    // 5 and 300 (012Ch) low byte first, then F7h: a global table of 256 colours at 8 bits per
    // channel. The explicit length is needed because the zero bytes would end a plain C string.
    const std::string screen("\x05\x00\x2C\x01\xF7\x00\x00", 7);
    EXPECT_EQ(f.substr(6, 7), screen);
    // Palette components have 6 bits, so times 4 brings them to 8 bits: 63 becomes 252, not 255.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(uint8_t(f[13 + i]), palette[i] * 4) << "colour table byte " << i;
    // Quake's black and white.
    EXPECT_EQ(f.substr(13, 3), std::string(3, '\0'));
    EXPECT_EQ(f.substr(13 + 254 * 3, 3), std::string(3, char(252)));

    // After the name comes a sub-block of 3 bytes: the id 1 and the loop count 0, which means
    // looping without end. The last zero closes the extension.
    const std::string netscape("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
    EXPECT_EQ(f.substr(781, 19), netscape);
    // 0Dh is disposal method 3 (restore to previous) shifted left by 2, plus bit 0 for a
    // transparent colour. The delay 10 follows as 0Ah 00h, then FFh as the transparent index.
    const std::string control("\x21\xF9\x04\x0D\x0A\x00\xFF\x00", 8);
    EXPECT_EQ(f.substr(800, 8), control);
    // Left 1, top 258 (0102h), width 3 and height 2, low bytes first. The closing zero says no
    // local colour table and no interlacing.
    const std::string descriptor("\x2C\x01\x00\x02\x01\x03\x00\x02\x00\x00", 10);
    EXPECT_EQ(f.substr(808, 10), descriptor);

    // The last argument is the number of pixels expected, 3 × 2. The end it reports lies just past
    // the block terminator, so it is the index of the trailer.
    const LzwStream data = decode_lzw(f, 818, 6);
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.pixels, pixels_of(p.get()));
    // The trailer follows the frame's block terminator and ends the file.
    ASSERT_EQ(data.end + 1, f.size());
    EXPECT_EQ(uint8_t(f.back()), 0x3B);
}

TEST_F(GifWriterTest, OnePixelOfSevenIsFourDataBytesInOneSubBlock) {
    const Picture p = make_picture(1, 1, [](int, int) { return 7; });
    const std::string f = single_frame(p.get());
    // Codes 256, 7, 257, 0 at 9 bits; the last 4 bits are dropped.
    EXPECT_EQ(f.substr(first_image_data), std::string("\x08\x04\x00\x0F\x04\x04\x00\x3B", 8));
}

// In a run of one colour each code covers one pixel more than the code before: 1 + 2 + ... + 99 =
// 4950, and one last code takes the other 50. That makes 99 entries, 258 to 356, so the width has
// no cause to leave 9 bits.
TEST_F(GifWriterTest, FiveThousandZerosStayBelowCode512) {
    const Picture p = make_picture(100, 50, [](int, int) { return 0; });
    const std::string f = single_frame(p.get());
    const LzwStream data = decode_lzw(f, first_image_data, 5000);
    ASSERT_TRUE(data.ok) << data.error;
    for (const auto& [code, width] : data.codes) {
        EXPECT_LT(code, 512u);
        EXPECT_EQ(width, 9u);
    }
    // The decoder's list stops at EndOfInformation; the filler code 0 written after it is not in
    // it.
    EXPECT_EQ(data.codes.back(), std::make_pair(257u, 9u));
}

// Codes packed least significant bit first, the last partial byte dropped:
// the bytes a list of (code, width) makes.
std::string packed(const std::vector<std::pair<uint32_t, uint32_t>>& codes) {
    std::string bytes;
    uint64_t bits = 0;
    uint32_t count = 0;
    for (const auto& [code, width] : codes) {
        // At most 7 bits are left over from the code before, so even a 12-bit code fits the 64-bit
        // buffer with ease.
        bits |= uint64_t(code) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    return bytes;
}

// Data bytes of the first frame, without the sub-block lengths.
std::string data_bytes(const LzwStream& s, const std::string& f) {
    // Starts at the first length byte, just after the minimum code size, and uses the lengths the
    // decoder found to step from block to block. The terminator is not among them.
    std::string bytes;
    size_t at = first_image_data + 1;
    for (const uint8_t length : s.block_lengths) {
        bytes += f.substr(at + 1, length);
        at += 1 + length;
    }
    return bytes;
}

// A decoder makes each entry one code later than the encoder. With 255 pixels the encoder's next
// free code is 512 before the last prefix, but the decoder gets there only by reading that prefix.
// So the prefix still has 9 bits and EndOfInformation has 10, although the encoder adds no entry
// in between.
TEST_F(GifWriterTest, CodesWidenWhenTheNextFreeCodeReaches512) {
    // n different pixels in a row make n - 1 entries: 258 + n - 1 is the
    // next free code at the end.
    const struct {
        int32_t pixels;
        uint32_t last_prefix_width, end_width;
    } cases[] = {
        {254, 9, 9},   // next free code 511
        {255, 9, 10},  // 512: the last prefix still at 9 bits, EndOfInformation at 10
        {256, 10, 10}, // 513: code 512 was made before the last prefix
    };
    for (const auto& c : cases) {
        const Picture p = make_picture(c.pixels, 1, [](int x, int) { return x; });
        const std::string f = single_frame(p.get());
        std::vector<std::pair<uint32_t, uint32_t>> expected = {{256, 9}};
        // No pair of neighbours occurs twice in the row, so no match is longer than one pixel and
        // every pixel goes out as its own code. The last one is added separately because its width
        // differs between the cases.
        for (int32_t x = 0; x + 1 < c.pixels; ++x) expected.emplace_back(uint32_t(x), 9);
        expected.emplace_back(uint32_t(c.pixels - 1), c.last_prefix_width);
        expected.emplace_back(257, c.end_width);
        // The filler code pushes out the rest of EndOfInformation. At most 7 bits of that can be
        // pending and the filler has at least 9, so the partial byte dropped at the end holds only
        // filler bits.
        expected.emplace_back(0, c.end_width);
        const LzwStream data = decode_lzw(f, first_image_data, size_t(c.pixels));
        ASSERT_TRUE(data.ok) << c.pixels << ": " << data.error;
        EXPECT_EQ(data_bytes(data, f), packed(expected)) << c.pixels << " pixels";
        EXPECT_EQ(data.pixels, pixels_of(p.get()));
    }
}

// A sub-block of length 0 is itself the terminator. An encoder that closed full data with an empty
// block and then wrote the terminator would put a stray zero before the trailer.
TEST_F(GifWriterTest, DataOfWholeSubBlocksEndWithTheTerminatorAlone) {
    // Pictures of growing width until the data come to 255 × k bytes, k at
    // least 2: then k sub-blocks of 255 and directly the terminator.
    std::mt19937 random(12);
    std::vector<uint8_t> row(4000);
    for (uint8_t& b : row) b = uint8_t(random() % 7);
    bool found = false;
    for (int32_t width = 300; width < 4000 && !found; ++width) {
        // Each picture is a longer prefix of the same row, so the data grow by small steps from
        // one width to the next.
        const Picture p = make_picture(width, 1, [&](int x, int) { return row[size_t(x)]; });
        const std::string f = single_frame(p.get());
        const LzwStream data = decode_lzw(f, first_image_data, size_t(width));
        ASSERT_TRUE(data.ok) << width << ": " << data.error;
        size_t total = 0;
        for (const uint8_t length : data.block_lengths) total += length;
        if (total % 255 != 0 || total < 510) {
            // Every sub-block but the last is full.
            for (size_t b = 0; b + 1 < data.block_count; ++b) ASSERT_EQ(data.block_lengths[b], 255) << width;
            continue;
        }
        found = true;
        EXPECT_EQ(data.block_count, total / 255);
        for (const uint8_t length : data.block_lengths) EXPECT_EQ(length, 255);
        EXPECT_EQ(data.end + 1, f.size()); // terminator, then the trailer
        EXPECT_EQ(uint8_t(f[data.end - 1]), 0);
        EXPECT_EQ(uint8_t(f[data.end]), 0x3B);
    }
    // Without this the test would pass even if no width ever gave a whole number of full blocks.
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// giflib reads every picture back exactly.

using Maker = Picture (*)(int32_t w, int32_t h, uint32_t seed);

Picture noise(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    return make_picture(w, h, [&](int, int) { return random() & 0xFF; });
}
// Values 250 to 255. 255 is also the transparent index, and such pixels must come back as 255 like
// all others.
Picture few_colours(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    return make_picture(w, h, [&](int, int) { return 250 + random() % 6; }); // 255 included
}
// The colour lives outside the lambda and changes on average once in 40 pixels, so runs go on
// across row ends.
Picture runs(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    uint8_t colour = 0;
    return make_picture(w, h, [&](int, int) {
        if (random() % 40 == 0) colour = uint8_t(random());
        return colour;
    });
}
Picture gradient(int32_t w, int32_t h, uint32_t) {
    return make_picture(w, h, [](int x, int y) { return (x / 3 + y * 5) & 0xFF; });
}

TEST_F(GifWriterTest, GiflibReadsBackEveryPictureExactly) {
    const struct {
        const char* what;
        Maker make;
        int32_t width, height;
    } cases[] = {
        {"one pixel", noise, 1, 1},
        {"a row of two", noise, 2, 1},
        {"a column", runs, 1, 700},
        {"small noise", noise, 17, 13},
        {"codes up to 511", gradient, 254, 1},
        {"codes up to 512", gradient, 255, 1},
        {"codes past 512", gradient, 257, 1},
        {"noise, many ClearCodes", noise, 640, 480},
        {"noise at 1024 x 768", noise, 1024, 768},
        {"few colours with 255", few_colours, 800, 600},
        {"long runs", runs, 320, 200},
        {"gradient", gradient, 1024, 768},
        {"a wide strip", noise, 65535, 1},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        // Every case gets its own seed from its place in the table, so inserting a case changes
        // the pictures of those after it.
        const Picture p = c.make(c.width, c.height, seed++);
        const std::string f = single_frame(p.get(), 7);
        const GifRead read = read_gif_with_giflib("one.gif");
        ASSERT_TRUE(read.ok) << c.what << ": " << read.error;
        EXPECT_EQ(read.width, c.width) << c.what;
        EXPECT_EQ(read.height, c.height) << c.what;
        ASSERT_EQ(read.colours.size(), 768u) << c.what;
        for (int i = 0; i < 768; ++i) ASSERT_EQ(read.colours[size_t(i)], palette[i] * 4) << c.what << " " << i;
        // -1 stands for a file without the loop extension, which single_frame does not write; a
        // count of 0 would mean an endless loop.
        EXPECT_EQ(read.loop_count, -1) << c.what;
        ASSERT_EQ(read.frames.size(), 1u) << c.what;
        const GifFrameRead& frame = read.frames[0];
        EXPECT_EQ(frame.transparent, 255) << c.what;
        EXPECT_EQ(frame.disposal, DISPOSE_PREVIOUS) << c.what;
        EXPECT_EQ(frame.delay, 7) << c.what;
        EXPECT_FALSE(frame.interlaced) << c.what;
        EXPECT_FALSE(frame.local_colours) << c.what;
        EXPECT_TRUE(frame.pixels == pixels_of(p.get())) << c.what << ": pixels differ";
        // The strict reading agrees, and big noise needs fresh dictionaries.
        const LzwStream data = decode_lzw(f, first_image_data, size_t(c.width) * c.height);
        ASSERT_TRUE(data.ok) << c.what << ": " << data.error;
        EXPECT_TRUE(data.pixels == frame.pixels) << c.what;
        size_t clears = 0;
        for (const auto& [code, width] : data.codes) {
            if (code != 256) continue;
            ++clears;
            // The first ClearCode opens the data at 9 bits. A later one comes when the dictionary
            // is full, and by then codes are 12 bits wide.
            if (clears > 1) {
                EXPECT_EQ(width, 12u) << c.what;
            }
        }
        // A dictionary has room for 4096 - 258 = 3838 entries, about one per code. Noise rarely
        // matches more than a pixel or two, so 307200 pixels need dozens of dictionaries.
        if (c.make == noise && c.width * c.height >= 640 * 480) {
            EXPECT_GT(clears, 10u) << c.what;
        }
    }
}

TEST_F(GifWriterTest, FramesKeepTheirPlacesAndDelaysAndTheFileLoops) {
    // These own the images; the table below keeps bare pointers, so they must live until the last
    // comparison.
    const Picture whole = noise(20, 10, 3), part = runs(5, 5, 4), dot = noise(1, 1, 5);
    const struct {
        const Image* picture;
        int32_t left, top;
        uint16_t delay;
    } frames[] = {{whole.get(), 0, 0, 10}, {part.get(), 3, 4, 0}, {dot.get(), 19, 9, 65535}};
    GifWriter gif;
    ASSERT_TRUE(gif_begin(&gif, "frames.gif", 20, 10));
    ASSERT_TRUE(gif_loop_extension(&gif, 0));
    for (const auto& f : frames) ASSERT_TRUE(gif_frame(&gif, f.picture, f.left, f.top, f.delay));
    ASSERT_TRUE(gif_end(&gif));

    const GifRead read = read_gif_with_giflib("frames.gif");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.loop_count, 0);
    ASSERT_EQ(read.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const GifFrameRead& r = read.frames[i];
        EXPECT_EQ(r.left, frames[i].left) << i;
        EXPECT_EQ(r.top, frames[i].top) << i;
        EXPECT_EQ(r.width, frames[i].picture->width) << i;
        EXPECT_EQ(r.height, frames[i].picture->height) << i;
        EXPECT_EQ(r.delay, frames[i].delay) << i;
        EXPECT_EQ(r.transparent, 255) << i;
        EXPECT_EQ(r.pixels, pixels_of(frames[i].picture)) << i;
    }
}

TEST_F(GifWriterTest, AnOldFileIsReplacedWhole) {
    write_file("one.gif", std::string(100000, 'x'));
    const Picture p = noise(4, 4, 9);
    const std::string f = single_frame(p.get());
    // 799 bytes of fixed blocks and some two dozen for 16 pixels stay well under 1000, so nothing
    // of the old 100000 bytes can be left behind the new picture.
    EXPECT_LT(f.size(), 1000u);
    EXPECT_EQ(f.substr(0, 6), "GIF89a");
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(GifWriterTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    const Picture p = noise(200, 200, 11); // far more than the file-size limit below
    for (const WriteFailure& c : make_write_failures()) {
        GifWriter gif;
        bool ok;
        {
            // The limit must still hold during gif_end, which may be the call that meets the write
            // error. It ends with this scope, before the checks below.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.size_limit) limit = std::make_unique<FileSizeLimit>(3000);
            const bool begun = gif_begin(&gif, c.path.c_str(), 200, 200);
            // Called even after a failed begin, since callers may check gif_end alone. Its result
            // is tested only in that case: with a begin that worked, the error may show here or
            // not until the end.
            const bool framed = gif_frame(&gif, p.get(), 0, 0, 0);
            ok = gif_end(&gif);
            if (!begun) {
                EXPECT_FALSE(framed) << c.what;
            }
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(std::string(gif_failure(&gif)), "Cannot write " + c.path + ": " + c.reason) << c.what;
        expect_nothing_left(c, dir.path());
    }
}

// 65536 is one more than a 16-bit size field holds. The later calls must fail too, without
// replacing the reason that gif_begin recorded.
TEST_F(GifWriterTest, NothingIsWrittenAfterAFailedBegin) {
    const Picture p = noise(3, 3, 2);
    const struct {
        const char* path;
        int32_t width, height;
        const char* failure;
    } cases[] = {
        {"zero.gif", 0, 10, "Cannot write zero.gif: Invalid argument"},
        {"huge.gif", 65536, 1, "Cannot write huge.gif: Invalid argument"},
        {"nowhere/x.gif", 3, 3, "Cannot write nowhere/x.gif: No such file or directory"},
    };
    for (const auto& c : cases) {
        GifWriter gif;
        EXPECT_FALSE(gif_begin(&gif, c.path, c.width, c.height)) << c.path;
        EXPECT_FALSE(gif_loop_extension(&gif, 0)) << c.path;
        EXPECT_FALSE(gif_frame(&gif, p.get(), 0, 0, 0)) << c.path;
        EXPECT_FALSE(gif_end(&gif)) << c.path;
        EXPECT_STREQ(gif_failure(&gif), c.failure);
        EXPECT_FALSE(file_exists(c.path)) << c.path;
    }
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

// The second frame is valid and still refused, as a failure stays with the writer until the end.
// The old file keeps its contents because a new one takes its name only when all has succeeded.
TEST_F(GifWriterTest, ABadFrameFailsTheWholeFile) {
    write_file("bad.gif", "the old one");
    const Picture p = noise(3, 3, 2);
    GifWriter gif;
    ASSERT_TRUE(gif_begin(&gif, "bad.gif", 3, 3));
    EXPECT_FALSE(gif_frame(&gif, nullptr, 0, 0, 0));
    EXPECT_FALSE(gif_frame(&gif, p.get(), 0, 0, 0)); // nothing more after a failure
    EXPECT_FALSE(gif_end(&gif));
    EXPECT_STREQ(gif_failure(&gif), "Cannot write bad.gif: Invalid argument");
    EXPECT_EQ(read_file("bad.gif"), "the old one");
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

} // namespace
