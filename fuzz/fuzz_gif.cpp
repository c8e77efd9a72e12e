// The GIF writer on pictures made from the input: a screen, an optional
// loop block, and up to four frames of any size and place, whose pixels are
// the input's bytes, a short pattern repeated, or noise from a seed (so that
// small inputs still fill the LZW dictionary). The file written is decoded
// by the harness's own reader and must give back the colour table and every
// frame's place and pixels.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devices/video.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gif_decode.h"
#include "graphics/gif_writer.h"
#include "graphics/image.h"

namespace {

// A reader past its end returns zeros, so each mode still fills the whole picture when the input
// is short; an exhausted input picks the first mode and gives all-zero pixels.
void fill_pixels(fuzz::InputReader* in, Image* image) {
    const size_t n = size_t(image->width) * image->height;
    const uint8_t how = in->byte() % 3;
    if (how == 0) {
        for (size_t i = 0; i < n; ++i) image->pixels[i] = in->byte();
    } else if (how == 1) {
        uint8_t pattern[16];
        // The length is 1 to 16, so it fits the array and the modulo below never divides by zero.
        const size_t length = 1 + in->byte() % 16;
        for (size_t i = 0; i < length; ++i) pattern[i] = in->byte();
        for (size_t i = 0; i < n; ++i) image->pixels[i] = pattern[i % length];
    } else {
        // The second word is widened before its shift so that its top bit does not land in a
        // signed int's sign bit.
        uint32_t state = 0x9E3779B9u ^ in->word() ^ uint32_t(in->word()) << 16;
        // Between 1 and 256 colours, so each remainder fits a byte; with 1 the picture is all
        // zeros.
        const uint32_t colours = 1u + in->byte();
        for (size_t i = 0; i < n; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            image->pixels[i] = uint8_t(state % colours);
        }
    }
}

} // namespace

// Called once before the first input, because InputRun needs the folder to exist when it enters
// it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("gif");
    return 0;
}

// The first 771 bytes set the palette, screen size and options, and the frames take what follows.
// An input of 768 bytes or fewer gives a 1 by 1 screen with one 1 by 1 frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputRun run;
    fuzz::InputReader in{data, size};
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(in.byte() & 63);
    const int32_t screen_width = 1 + in.byte() % 160, screen_height = 1 + in.byte() % 160;
    // The low two bits set the frame count and bit 4 asks for the loop block: 0x13 means four
    // frames and a loop.
    const uint8_t options = in.byte();
    const int frame_count = 1 + options % 4;

    const std::string path = fuzz::scratch_file("picture.gif");
    GifWriter gif;
    fuzz::check(gif_begin(&gif, path.c_str(), screen_width, screen_height), "the GIF file could not be begun");
    if (options & 0x10) fuzz::check(gif_loop_extension(&gif, in.word()), "the loop block could not be written");
    struct Placed {
        int left, top;
        Image* image;
    };
    std::vector<Placed> frames;
    for (int f = 0; f < frame_count; ++f) {
        // A frame may overhang the screen: left 63 with width 128 ends at 191, while the screen is
        // at most 160 wide.
        const int left = in.byte() % 64, top = in.byte() % 64;
        const int width = 1 + in.byte() % 128, height = 1 + in.byte() % 128;
        Image* image = image_alloc(width, height);
        fill_pixels(&in, image);
        fuzz::check(gif_frame(&gif, image, left, top, in.word()), "a frame could not be written");
        // The pictures stay allocated until the file has been decoded, since they are what it is
        // compared with.
        frames.push_back({left, top, image});
    }
    fuzz::check(gif_end(&gif), "the GIF file could not be finished");

    const std::string bytes = fuzz::read_scratch("picture.gif");
    fuzz::GifFile read;
    const std::string failure = fuzz::GifDecoder(bytes).decode(&read);
    if (!failure.empty()) fuzz::finding(("the GIF file does not decode: " + failure).c_str());
    fuzz::check(read.width == screen_width && read.height == screen_height, "the screen size read back differs");
    fuzz::check(read.colours.size() == 768, "the colour table is not 256 colours");
    // Palette components are 0 to 63 and the file holds them times four, so 63 must read back as
    // 252.
    for (int i = 0; i < 768; ++i)
        fuzz::check(read.colours[size_t(i)] == uint8_t(palette[i] << 2), "a colour read back differs");
    // A failed check ends the process, so the loop below can index both lists with the same f.
    fuzz::check(read.images.size() == frames.size(), "the number of frames read back differs");
    for (size_t f = 0; f < frames.size(); ++f) {
        const fuzz::GifImage& got = read.images[f];
        const Image* want = frames[f].image;
        fuzz::check(got.left == frames[f].left && got.top == frames[f].top && got.width == want->width &&
                        got.height == want->height,
                    "a frame's place read back differs");
        fuzz::check(std::memcmp(got.pixels.data(), want->pixels, got.pixels.size()) == 0,
                    "a frame's pixels read back differ");
        // Must be released before the return, as InputRun's destructor reports any heap block
        // still in use.
        mem_free(frames[f].image);
    }
    return 0;
}
