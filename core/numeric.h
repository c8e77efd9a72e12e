// Integer arithmetic shared by the whole program: 16.16 fixed point, the two
// IEEE single conversions, Newton square roots and decimal text. Their exact
// rounding shows in saved files and in the rendering.
#pragma once
#include <cstdint>

#include "base/fixed_point.h"

// Truncates toward zero; valid for magnitudes below 32768.
fixed16 fixed_from_single(uint32_t single_bits);
// Truncates toward zero; gives the 32 bits of the single.
uint32_t single_from_fixed(fixed16 value);

// 15 Newton steps from 65535: the root or one more (0 gives 1).
uint32_t isqrt(uint32_t n);
// 23 Newton steps from 16777215: the root or one more, for n up to
// 71776114799804414 (0 gives 1).
uint32_t isqrt64(uint64_t n);

// Digits only, wrapping on overflow; any other character stops with failure
// and leaves the value read so far in *value.
bool parse_unsigned_decimal(const char* text, uint32_t* value);

// The decimal digits of a non-negative value in a new heap text.
char* decimal_string(int32_t value);

// Float helpers for the boundary with the MDL file.
uint32_t single_bits_of(float f);
float single_value_of(uint32_t bits);
