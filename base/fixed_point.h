// 16.16 fixed point, the number of every position, normal component,
// bounding box and scale: 65536 is 1.0, products are formed in 64 bits.
#pragma once
#include <cstdint>

// A signed 16.16 fixed-point value: 65536 is 1.0.
using fixed16 = int32_t;
constexpr fixed16 fixed_one = 65536;

// floor(p × q / 65536), the product in 64 bits.
inline int32_t fixed_mul(int32_t p, int32_t q) { return int32_t((int64_t(p) * q) >> 16); }
