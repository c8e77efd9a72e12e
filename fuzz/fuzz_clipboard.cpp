// The clipboard's picture as the desktop hands it over (a bare DIB, or a
// whole BMP file) on any bytes: a refused one gives a reason, a taken one is
// a picture of a sensible size in a block that holds it.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "graphics/clipboard_import.h"
#include "graphics/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("clipboard");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    fuzz::InputRun run;
    const char* failure = nullptr;
    Image* image = decode_clipboard_dib(data, uint32_t(size), &failure);
    if (!image) {
        fuzz::check(failure && failure[0], "a refused clipboard picture gave no reason");
        return 0;
    }
    fuzz::check(image->width > 0 && image->height > 0, "a taken clipboard picture has no pixels");
    fuzz::check(mem_block_size(image) >= image_bytes(image), "a clipboard picture's block is too small");
    mem_free(image);
    return 0;
}
