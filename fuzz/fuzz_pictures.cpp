// The picture decoders of the program's own (PCX, BMP, LMP) on any bytes;
// the first byte chooses the decoder and, for LMP, the file name that
// decides how the bytes are shown. A refused file gives a reason; a decoded
// one is a picture of a sensible size whose colours, for PCX and BMP, were
// matched to the palette (never to the transparent 255).
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "graphics/image.h"
#include "graphics/image_decoders.h"

namespace {

const char* const lmp_names[] = {"pic.lmp", "dejagmap.lmp", "colormap.lmp", "conchars.lmp", "palette.lmp"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("pictures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0xFFFFFFFFu) return 0;
    fuzz::InputRun run;
    const uint8_t choice = data[0] % 7;
    const uint8_t* bytes = data + 1;
    const uint32_t length = uint32_t(size - 1);
    Image* image = nullptr;
    bool mapped = true;
    if (choice == 0) {
        image = decode_pcx_data(bytes, length);
    } else if (choice == 1) {
        image = decode_bmp_data(bytes, length);
    } else {
        mapped = false;
        image = decode_lmp_data(lmp_names[(choice - 2) % 5], bytes, length);
    }
    if (!image) {
        fuzz::check(decode_failure() && decode_failure()[0], "a refused picture gave no reason");
        return 0;
    }
    fuzz::check(image->width > 0 && image->height > 0, "a decoded picture has no pixels");
    fuzz::check(mem_block_size(image) >= image_bytes(image), "a decoded picture's block is too small");
    if (mapped)
        for (uint32_t i = 0; i < uint32_t(image->width) * image->height; ++i)
            fuzz::check(image->pixels[i] != transparent_index, "a colour was matched to the transparent index");
    mem_free(image);
    return 0;
}
