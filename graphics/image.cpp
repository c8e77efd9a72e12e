/*
 * Allocates a picture's header and pixels as one block, refusing sides its 16-bit fields cannot
 * hold.
 */
#include "graphics/image.h"

#include "core/memory.h"

Image* image_alloc(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
    // The largest case, 4 + 65535 × 65535 = 4294836229, still fits in 32 bits.
    auto* image = static_cast<Image*>(mem_alloc(4u + uint32_t(width) * uint32_t(height)));
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    return image;
}
