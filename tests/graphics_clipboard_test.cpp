// Clipboard pictures: the bitmap parse (8 and 24 bits, tables of any
// length, bottom-up and top-down rows, a BMP file's header, every size
// checked against the data), and reading the desktop's clipboard through
// stand-in xclip and wl-paste programs on PATH that print a BMP or a PNG,
// text, nothing, or hang.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/default_palette.h"
#include "devices/video.h"
#include "graphics/clipboard_import.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"
#include "platform/desktop_host.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes* b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
void put32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
void set32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A device-independent bitmap as the clipboard holds it: the header of
// `header_size` bytes, `table` (blue, green, red, unused per entry), then
// the rows as given.
Bytes dib(int32_t width, int32_t height, uint16_t bits, uint32_t colours_used, const Bytes& table, const Bytes& rows,
          uint32_t header_size = 40, uint32_t compression = 0) {
    Bytes b;
    put32(&b, header_size);
    put32(&b, uint32_t(width));
    put32(&b, uint32_t(height));
    put16(&b, 1);
    put16(&b, bits);
    put32(&b, compression);
    put32(&b, uint32_t(rows.size()));
    put32(&b, 2835);
    put32(&b, 2835);
    put32(&b, colours_used);
    put32(&b, 0);
    b.resize(header_size, 0x5A); // a longer header's own fields
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// The same as a whole BMP file, the rows `gap` bytes after the table.
Bytes bmp_file(const Bytes& bitmap, uint32_t rows_at_in_bitmap, uint32_t gap = 0) {
    Bytes b = {'B', 'M'};
    put32(&b, uint32_t(14 + bitmap.size() + gap));
    put32(&b, 0);
    put32(&b, 14 + rows_at_in_bitmap + gap);
    b.insert(b.end(), bitmap.begin(), bitmap.begin() + rows_at_in_bitmap);
    b.insert(b.end(), gap, 0xEE);
    b.insert(b.end(), bitmap.begin() + rows_at_in_bitmap, bitmap.end());
    return b;
}

Bytes pixels_of(const Image* image) {
    return image ? Bytes(image->pixels, image->pixels + size_t(image->width) * image->height) : Bytes{};
}

// The decode of exactly these bytes, on a block of exactly their size so
// that a read past the end is caught by the sanitizers.
struct Decoded {
    Bytes pixels;
    int32_t width = 0, height = 0;
    std::string failure;
    bool ok = false;
};
Decoded decode(const Bytes& data, size_t length) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[length ? length : 1]);
    if (length) std::memcpy(block.get(), data.data(), length);
    const char* failure = nullptr;
    Image* image = decode_clipboard_dib(block.get(), uint32_t(length), &failure);
    Decoded d;
    d.ok = image != nullptr;
    d.failure = failure ? failure : "(none)";
    if (image) {
        d.width = image->width;
        d.height = image->height;
        d.pixels = pixels_of(image);
    }
    mem_free(image);
    return d;
}
Decoded decode(const Bytes& data) { return decode(data, data.size()); }

uint8_t mapped(uint8_t r, uint8_t g, uint8_t b) { return palette_index_of_rgb24(r, g, b); }

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_palette, palette, sizeof saved_palette);
        std::memcpy(palette, default_palette, sizeof palette);
    }
    void TearDown() override {
        std::memcpy(palette, saved_palette, sizeof palette);
        EXPECT_TRUE(mem_all_released());
    }
    uint8_t saved_palette[768];
};

// Sixteen colours of their own, each entry blue, green, red, unused.
Bytes sixteen_colours() {
    Bytes t;
    for (int i = 0; i < 16; ++i) {
        t.push_back(uint8_t(i * 16));      // blue
        t.push_back(uint8_t(255 - i * 8)); // green
        t.push_back(uint8_t(i * 5));       // red
        t.push_back(0x77);
    }
    return t;
}

TEST_F(ClipboardTest, BitmapsOfEightAndTwentyFourBits) {
    const Bytes table16 = sixteen_colours();
    auto entry = [&](int i) { return mapped(uint8_t(i * 5), uint8_t(255 - i * 8), uint8_t(i * 16)); };
    Bytes table256 = table16;
    for (int i = 16; i < 256; ++i) table256.insert(table256.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});

    // 8 bits, 16 colours: the rows start 64 bytes after the header; each
    // row of 3 pixels takes 4 bytes; the first row is the bottom one.
    const Bytes rows8 = {1, 2, 3, 0xEE, 4, 5, 15, 0xEE};
    const Decoded a = decode(dib(3, 2, 8, 16, table16, rows8));
    ASSERT_TRUE(a.ok) << a.failure;
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.pixels, (Bytes{entry(4), entry(5), entry(15), entry(1), entry(2), entry(3)}));
    // A whole table (colours used 0 means 256).
    const Decoded b = decode(dib(3, 2, 8, 0, table256, rows8));
    ASSERT_TRUE(b.ok) << b.failure;
    EXPECT_EQ(b.pixels, a.pixels);
    // A longer header: the table follows it, wherever it ends.
    const Decoded c = decode(dib(3, 2, 8, 16, table16, rows8, 124));
    ASSERT_TRUE(c.ok) << c.failure;
    EXPECT_EQ(c.pixels, a.pixels);
    // Top-down rows (a negative height).
    const Decoded d = decode(dib(3, -2, 8, 16, table16, rows8));
    ASSERT_TRUE(d.ok) << d.failure;
    EXPECT_EQ(d.pixels, (Bytes{entry(1), entry(2), entry(3), entry(4), entry(5), entry(15)}));

    // 24 bits, 3 pixels wide: 9 bytes of pixels and 3 filler bytes a row.
    const Bytes rows24 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE,
                          255, 255, 255, 0, 0, 0, 10, 20, 30, 0xEE, 0xEE, 0xEE};
    const Bytes expected24 = {mapped(255, 255, 255), mapped(0, 0, 0), mapped(30, 20, 10),
                              mapped(255, 0, 0), mapped(0, 255, 0), mapped(0, 0, 255)};
    const Decoded e = decode(dib(3, 2, 24, 0, {}, rows24));
    ASSERT_TRUE(e.ok) << e.failure;
    EXPECT_EQ(e.pixels, expected24);
    EXPECT_EQ(e.pixels[0], 254) << "pure white is 254 in Quake's palette, never 255";
    // A table in a 24-bit bitmap is skipped.
    const Decoded f = decode(dib(3, 2, 24, 2, Bytes(8, 0x11), rows24));
    ASSERT_TRUE(f.ok) << f.failure;
    EXPECT_EQ(f.pixels, expected24);
    // The last row's filler may be missing.
    Bytes short_tail = dib(3, 2, 24, 0, {}, rows24);
    short_tail.resize(short_tail.size() - 3);
    const Decoded g = decode(short_tail);
    ASSERT_TRUE(g.ok) << g.failure;
    EXPECT_EQ(g.pixels, expected24);

    // A whole BMP file: its header tells where the rows are, gap or not.
    for (uint32_t gap : {0u, 2u, 100u}) {
        const Decoded h = decode(bmp_file(dib(3, 2, 8, 16, table16, rows8), 40 + 64, gap));
        ASSERT_TRUE(h.ok) << h.failure << " gap " << gap;
        EXPECT_EQ(h.pixels, a.pixels);
        const Decoded i = decode(bmp_file(dib(3, 2, 24, 0, {}, rows24), 40, gap));
        ASSERT_TRUE(i.ok) << i.failure << " gap " << gap;
        EXPECT_EQ(i.pixels, expected24);
    }
}

TEST_F(ClipboardTest, EveryCutShortBitmapIsRefused) {
    // Rows without filler, so that every byte of each is needed.
    const Bytes eight = dib(4, 2, 8, 16, sixteen_colours(), {1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes twenty_four = dib(4, 2, 24, 0, {}, Bytes(24, 0x40));
    const Bytes file = bmp_file(eight, 40 + 64);
    for (const Bytes* whole : {&eight, &twenty_four, &file}) {
        ASSERT_TRUE(decode(*whole).ok);
        for (size_t n = 0; n < whole->size(); ++n) {
            const Decoded d = decode(*whole, n);
            EXPECT_FALSE(d.ok) << n << " of " << whole->size();
            EXPECT_NE(d.failure, "") << n;
        }
    }
    EXPECT_FALSE(decode_clipboard_dib(nullptr, 100, nullptr));
}

TEST_F(ClipboardTest, SizesThatDoNotFitAreRefused) {
    const Bytes table = sixteen_colours();
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes good = dib(4, 2, 8, 16, table, rows);
    const Bytes good_file = bmp_file(good, 40 + 64);
    struct Damage {
        const char* what;
        const Bytes* base;
        size_t at;
        uint32_t value;
        const char* reason;
    };
    const Damage cases[] = {
        {"a header shorter than BITMAPINFOHEADER", &good, 0, 12, "unknown header"},
        {"a header longer than the data", &good, 0, 4000, "cut short"},
        {"no width", &good, 4, 0, "no size"},
        {"a negative width", &good, 4, uint32_t(-4), "no size"},
        {"a width past 65535", &good, 4, 65536, "no size"},
        {"no height", &good, 8, 0, "no size"},
        {"the most negative height", &good, 8, 0x80000000u, "no size"},
        {"more pixels than any picture TARN makes", &good, 4, 60000, "no size"},
        {"16 bits", &good, 14, 16, "neither 8-bit nor 24-bit"},
        {"4 bits", &good, 14, 4, "neither 8-bit nor 24-bit"},
        {"run-length coded", &good, 16, 1, "compressed"},
        {"bit fields", &good, 16, 3, "compressed"},
        {"257 colours", &good, 32, 257, "too many colours"},
        {"colours past every limit", &good, 32, 0xFFFFFFFFu, "too many colours"},
        {"a table running past the data", &good, 32, 200, "cut short"},
        {"rows before the file's own headers", &good_file, 10, 6, "damaged"},
        {"rows inside the colour table", &good_file, 10, 14 + 40 + 10, "damaged"},
        {"rows past the data", &good_file, 10, 4000, "cut short"},
        {"rows running past the data", &good_file, 10, uint32_t(good_file.size() - 4), "cut short"},
    };
    for (const Damage& c : cases) {
        Bytes b = *c.base;
        if (!std::strcmp(c.what, "16 bits") || !std::strcmp(c.what, "4 bits")) {
            b[c.at] = uint8_t(c.value);
            b[c.at + 1] = 0;
        } else {
            set32(&b, c.at, c.value);
        }
        if (!std::strcmp(c.what, "more pixels than any picture TARN makes")) set32(&b, 8, 60000);
        const Decoded d = decode(b);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_NE(d.failure.find(c.reason), std::string::npos) << c.what << ": " << d.failure;
    }
}

// --- The clipboard through stand-in readers ---------------------------------

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

Bytes png_of(int32_t width, int32_t height, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 60);
            p[2] = uint8_t(200 - x * y);
            p[3] = 255;
        }
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    const std::string text = read_file(path);
    return Bytes(text.begin(), text.end());
}

// A scratch bin folder first on PATH for the test, with a stand-in for the
// session's clipboard reader: it records its arguments, one run a line,
// and answers each type from a file named after it (clip.bmp, clip.png),
// or fails as xclip does when the owner has no such type.
class ClipboardReaderTest : public ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        setenv("PATH", (dir.file("bin") + ":" + saved_path).c_str(), 1);
        std::filesystem::create_directories(dir.file("bin"));
        desktop_session_script(true, DesktopSession::x11);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        desktop_session_script(false, DesktopSession::none);
        ClipboardTest::TearDown();
    }
    void reader(const std::string& name, const std::string& extra = "") {
        const std::string body = "#!/bin/sh\necho \"$*\" >> " + dir.file("calls.txt") + "\n" + extra +
                                 "case \"$*\" in\n"
                                 "  *image/bmp*) f=" + dir.file("clip.bmp") + " ;;\n"
                                 "  *image/png*) f=" + dir.file("clip.png") + " ;;\n"
                                 "  *) f=" + dir.file("clip.txt") + " ;;\n"
                                 "esac\n"
                                 "[ -f \"$f\" ] || { echo \"Error: target not available\" >&2; exit 1; }\n"
                                 "cat \"$f\"\n";
        write_file(dir.file("bin/" + name), body);
        chmod(dir.file("bin/" + name).c_str(), 0755);
    }
    void hold(const std::string& name, const Bytes& bytes) { write_file(dir.file(name), std::string(bytes.begin(), bytes.end())); }
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        if (!file_exists(dir.file("calls.txt"))) return lines;
        const std::string text = read_file(dir.file("calls.txt"));
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    Bytes pasted(bool* got) {
        Image* image = paste_clipboard_image();
        *got = image != nullptr;
        Bytes p = pixels_of(image);
        mem_free(image);
        return p;
    }
    ScratchDir dir;
    std::string saved_path;
};

TEST_F(ClipboardReaderTest, BitmapAskedForFirstThenPng) {
    reader("xclip");
    const Bytes bitmap = dib(3, 2, 24, 0, {}, Bytes(24, 0x80));
    const Bytes png = png_of(5, 4, dir.file("made.png"));
    const Decoded expected_bitmap = decode(bitmap);
    Image* png_image = decode_png_data(png.data(), uint32_t(png.size()));
    ASSERT_NE(png_image, nullptr);
    const Bytes expected_png = pixels_of(png_image);
    mem_free(png_image);

    bool got = false;
    hold("clip.png", png);
    EXPECT_EQ(pasted(&got), expected_png);
    EXPECT_TRUE(got);
    EXPECT_EQ(calls(), (std::vector<std::string>{"-selection clipboard -t image/bmp -o",
                                                 "-selection clipboard -t image/png -o"}));
    hold("clip.bmp", bitmap);
    EXPECT_EQ(pasted(&got), expected_bitmap.pixels);
    EXPECT_TRUE(got);
    EXPECT_EQ(calls().size(), 3u) << "the bitmap came first: no PNG asked for";
    // A bitmap that does not decode gives way to the PNG.
    hold("clip.bmp", Bytes{40, 0, 0});
    EXPECT_EQ(pasted(&got), expected_png);
    EXPECT_TRUE(got);
    // The whole BMP file form of image/bmp reads too.
    std::filesystem::remove(dir.file("clip.png"));
    hold("clip.bmp", bmp_file(bitmap, 40));
    EXPECT_EQ(pasted(&got), expected_bitmap.pixels);
}

TEST_F(ClipboardReaderTest, WaylandReadsWithWlPaste) {
    desktop_session_script(true, DesktopSession::wayland);
    reader("wl-paste");
    const Bytes png = png_of(2, 2, dir.file("made.png"));
    hold("clip.png", png);
    bool got = false;
    pasted(&got);
    EXPECT_TRUE(got);
    EXPECT_EQ(calls(), (std::vector<std::string>{"--no-newline --type image/bmp", "--no-newline --type image/png"}));
}

TEST_F(ClipboardReaderTest, TextNothingNoReaderOrAHangingOneGiveNoPicture) {
    bool got = true;
    // No reader on PATH at all (not even one the machine may have).
    setenv("PATH", dir.file("bin").c_str(), 1);
    EXPECT_TRUE(pasted(&got).empty());
    EXPECT_FALSE(got);
    setenv("PATH", (dir.file("bin") + ":" + saved_path).c_str(), 1);
    // Text: the reader has neither picture type.
    reader("xclip");
    hold("clip.txt", Bytes{'h', 'i'});
    pasted(&got);
    EXPECT_FALSE(got);
    EXPECT_EQ(calls().size(), 2u);
    // A picture type that holds something else.
    hold("clip.png", Bytes{'h', 'i'});
    hold("clip.bmp", Bytes{});
    pasted(&got);
    EXPECT_FALSE(got);
    // A reader whose clipboard owner never answers: killed at the limit,
    // and PNG is not asked for after that.
    std::filesystem::remove(dir.file("calls.txt"));
    reader("xclip", "sleep 20\n");
    const int64_t start = now_ms();
    pasted(&got);
    const int64_t took = now_ms() - start;
    EXPECT_FALSE(got);
    EXPECT_GE(took, int64_t(clipboard_time_limit_ms) - 50);
    EXPECT_LT(took, int64_t(clipboard_time_limit_ms) + 1500);
    EXPECT_EQ(calls().size(), 1u);
}

} // namespace
