// The decoders' common ground: the failure text and whole-file loading with
// its limits.
#include "graphics/image_decoders.h"

#include <cstdarg>
#include <cstdio>

#include "core/memory.h"
#include "files/file_access.h"
#include "graphics/decoder_support.h"

namespace {

// One buffer serves every decode, so a new message overwrites the last; longer text is cut to 199
// characters.
char failure_text[200];

} // namespace

// The null result lets a function that returns an Image* fail in one statement; those returning
// bool ignore it.
Image* decode_fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(failure_text, sizeof failure_text, format, arguments);
    va_end(arguments);
    return nullptr;
}

void decode_begin() { failure_text[0] = 0; }

const char* decode_failure() { return failure_text; }

// On success the caller owns *data and releases it with mem_free; on failure the outputs stay null
// and 0 and the reason is set.
bool decode_load_file(const char* name, uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    FileHandle handle;
    if (!name || !vf_open(name, &handle)) {
        decode_fail("The file cannot be found or opened");
        return false;
    }
    const uint32_t length = vf_size(handle);
    if (length == 0 || length > picture_file_max_bytes) {
        vf_close(handle);
        if (length == 0) decode_fail("The file is empty");
        else decode_fail("The file is too large for a picture (%u bytes)", length);
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(mem_alloc(length));
    const uint32_t got = vf_read(handle, bytes, length);
    vf_close(handle);
    // A short read counts as failure; the outputs are not set yet, so the buffer must be freed
    // here.
    if (got != length) {
        mem_free(bytes);
        decode_fail("The file cannot be read");
        return false;
    }
    *data = bytes;
    *size = length;
    return true;
}

// The file's bytes are freed once decode returns, so the Image must not point into them.
Image* decode_file(const char* name, Image* (*decode)(const uint8_t* data, uint32_t size)) {
    decode_begin();
    uint8_t* data;
    uint32_t size;
    if (!decode_load_file(name, &data, &size)) return nullptr;
    Image* image = decode(data, size);
    mem_free(data);
    return image;
}

bool decode_size_allowed(int64_t width, int64_t height, const char* no_size) {
    if (width <= 0 || height <= 0) {
        // Passed through "%s" so that a percent sign in no_size is not taken as a format.
        decode_fail("%s", no_size);
        return false;
    }
    // The side limits are tested first, so the product cannot overflow. 8192 × 8192 is exactly the
    // pixel limit and passes; 8193 × 8192 is refused.
    if (width > 65535 || height > 65535 || uint64_t(width) * uint64_t(height) > decoded_picture_max_pixels) {
        decode_fail("The picture is too large (%lld x %lld pixels)", static_cast<long long>(width),
                    static_cast<long long>(height));
        return false;
    }
    return true;
}
