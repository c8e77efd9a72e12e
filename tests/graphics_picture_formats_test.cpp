// The table of picture formats: the format of a name, the encoders' bytes
// (the same as their file writers put on the disk, a GIF as the streaming
// writer writes it), decoding what was written, and writing by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "devices/video.h"
#include "graphics/bmp_writer.h"
#include "graphics/gif_writer.h"
#include "graphics/image_decoders.h"
#include "graphics/pcx_writer.h"
#include "graphics/picture_formats.h"
#include "support/test_support.h"

namespace {

// A picture of several rows and runs; at 301 × 260 larger than one 64 KB
// write buffer.
Image* test_picture(int32_t w, int32_t h) {
    Image* p = image_alloc(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p->pixels[size_t(y) * w + x] = uint8_t((x / 7 + y * 3) % 250);
    return p;
}

std::string bytes_of(const uint8_t* bytes, uint32_t size) { return std::string(reinterpret_cast<const char*>(bytes), size); }

TEST(PictureFormats, ANameFindsItsFormatByTheExtensionOfItsFilePart) {
    const struct {
        const char* name;
        const char* extension; // null: none
        bool read, written;
    } cases[] = {
        {"a.bmp", "bmp", true, true},       {"dir.x/A.PNG", "png", true, true},  {"shot.Gif", "gif", false, true},
        {"b.pcx", "pcx", true, true},       {"gfx\\conchars.lmp", "lmp", true, false},
        {"skin.tga", "tga", true, false},   {"a.jpg", nullptr, false, false},   {"a.bmp/b", nullptr, false, false},
        {"noext", nullptr, false, false},   {"a.", nullptr, false, false},      {"a.bmpx", nullptr, false, false},
    };
    for (const auto& c : cases) {
        const PictureFormat* f = picture_format_for(c.name);
        if (!c.extension) {
            EXPECT_EQ(f, nullptr) << c.name;
            EXPECT_FALSE(is_picture_name(c.name)) << c.name;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_STREQ(f->extension, c.extension);
        EXPECT_EQ(f->decode != nullptr, c.read) << c.name;
        EXPECT_EQ(f->encode != nullptr, c.written) << c.name;
        EXPECT_EQ(is_picture_name(c.name), c.read) << c.name;
    }
    EXPECT_EQ(picture_format_for(nullptr), nullptr);
}

TEST(PictureFormats, EncodersGiveTheBytesTheirWritersPutInTheFile) {
    ScratchDir dir;
    Image* picture = test_picture(301, 260);
    uint32_t size;
    uint8_t* bmp = bmp_encode(picture, &size);
    ASSERT_TRUE(bmp_write("w.bmp", picture));
    EXPECT_EQ(bytes_of(bmp, size), read_file("w.bmp"));
    mem_free(bmp);

    uint8_t* pcx = pcx_encode(picture, &size);
    ASSERT_TRUE(pcx_write("w.pcx", picture));
    EXPECT_EQ(bytes_of(pcx, size), read_file("w.pcx"));
    mem_free(pcx);

    uint8_t* gif = gif_encode(picture, &size);
    GifWriter writer;
    ASSERT_TRUE(gif_begin(&writer, "w.gif", picture->width, picture->height));
    ASSERT_TRUE(gif_frame(&writer, picture, 0, 0, 0));
    ASSERT_TRUE(gif_end(&writer));
    EXPECT_EQ(bytes_of(gif, size), read_file("w.gif"));
    mem_free(gif);

    for (int32_t i = 0; i < picture_format_count; ++i) {
        const PictureFormat& f = picture_formats[i];
        if (!f.encode) continue;
        EXPECT_EQ(f.encode(nullptr, &size), nullptr) << f.extension;
        EXPECT_EQ(size, 0u) << f.extension;
    }
    mem_free(picture);
    EXPECT_TRUE(mem_all_released());
}

TEST(PictureFormats, WhatIsWrittenByNameDecodesToTheSamePixels) {
    ScratchDir dir;
    Image* picture = test_picture(40, 30);
    for (int32_t i = 0; i < picture_format_count; ++i) {
        const PictureFormat& f = picture_formats[i];
        if (!f.encode || !f.decode) continue;
        const std::string name = std::string("round.") + f.extension;
        const char* failure = "unset";
        ASSERT_TRUE(picture_write(name.c_str(), picture, &failure)) << failure;
        EXPECT_EQ(failure, nullptr);
        const char* why = nullptr;
        Image* back = decode_picture_file(name.c_str(), &why);
        ASSERT_NE(back, nullptr) << name << ": " << why;
        ASSERT_EQ(image_bytes(back), image_bytes(picture)) << name;
        // The decoders match colours to the palette, so an index may come
        // back as another of the same colour.
        int32_t changed = 0;
        for (uint32_t i = 0; i < uint32_t(picture->width) * picture->height; ++i)
            changed += std::memcmp(palette + 3 * back->pixels[i], palette + 3 * picture->pixels[i], 3) != 0;
        EXPECT_EQ(changed, 0) << name;
        mem_free(back);
    }
    mem_free(picture);
}

TEST(PictureFormats, WritingANameNoEncoderTakesIsRefusedAndWritesNothing) {
    ScratchDir dir;
    Image* picture = test_picture(4, 4);
    for (const char* name : {"out.jpg", "out.tga", "out"}) {
        const char* failure = nullptr;
        EXPECT_FALSE(picture_write(name, picture, &failure)) << name;
        EXPECT_EQ(std::string(failure), std::string(name) +
                                            ": cannot write pictures of this kind (the name must end in .bmp, "
                                            ".png, .gif or .pcx)");
        EXPECT_FALSE(file_exists(dir.file(name))) << name;
    }
    mem_free(picture);
}

} // namespace
