// Making pictures: the Image record (base/image.h) from the heap.
#pragma once
#include <cstdint>

#include "base/image.h"

// A new Image of width × height from the heap (pixels uninitialised);
// null when either side is not positive or exceeds 65535.
Image* image_alloc(int32_t width, int32_t height);
