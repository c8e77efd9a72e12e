/*
 * Converts between 16.16 fixed point and the bits of IEEE singles, takes integer square roots, and
 * turns decimal text into numbers and back. The functions share no state; decimal_string alone
 * allocates, and its caller must free the block.
 */
#include "core/numeric.h"

#include <cstring>

#include "core/memory.h"

fixed16 fixed_from_single(uint32_t bits) {
    const uint32_t sign = bits >> 31;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF);
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    uint32_t magnitude;
    // The value times 65536 is mantissa × 2^(exponent - 134), so at 134 no shift is needed: 1.0
    // has exponent 127 and gives 0x800000 >> 7 = 65536. Below 103 the right shift would reach 32
    // bits, which is undefined.
    if (exponent >= 134) {
        const int32_t shift = exponent - 134;
        // Out of range: the shift would leave 32 bits; keep it defined.
        magnitude = shift >= 8 ? 0x7FFFFFFF : mantissa << shift;
    } else if (exponent >= 103) {
        magnitude = mantissa >> (134 - exponent);
    } else {
        magnitude = 0;
    }
    return sign ? int32_t(0u - magnitude) : int32_t(magnitude);
}

uint32_t single_from_fixed(fixed16 value) {
    // Zero has no leading 1, so the loop below would never end.
    if (value == 0) return 0;
    const uint32_t sign = value < 0 ? 1u : 0u;
    uint32_t magnitude = sign ? 0u - uint32_t(value) : uint32_t(value);
    // 65536 has its leading 1 at bit 16, which leaves on the 16th shift: 143 - 16 = 127, the
    // exponent of 1.0.
    uint32_t exponent = 143;
    // Shift until the leading 1 has left the word.
    for (;;) {
        const bool top = (magnitude & 0x80000000u) != 0;
        magnitude <<= 1;
        --exponent;
        if (top) break;
    }
    const uint32_t fraction = magnitude >> 9;
    return sign << 31 | exponent << 23 | fraction;
}

uint32_t isqrt(uint32_t n) {
    uint32_t x = 65535;
    // For n = 0 each step halves x, and 15 halvings take 65535 to exactly 1; one more would make
    // it 0.
    for (int i = 0; i < 15; ++i) x = uint32_t((uint64_t(x) + n / x) / 2);
    return x;
}

uint32_t isqrt64(uint64_t n) {
    uint32_t x = 16777215;
    for (int i = 0; i < 23; ++i) {
        // Beyond the valid range the quotient would not fit; saturate rather
        // than fault, and never let x reach 0.
        uint64_t q = n / x;
        if (q > 0xFFFFFFFFull) q = 0xFFFFFFFFull;
        x = uint32_t((q + x) / 2);
        if (x == 0) x = 1;
    }
    return x;
}

bool parse_unsigned_decimal(const char* text, uint32_t* value) {
    uint32_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            *value = v;
            return false;
        }
        v = v * 10 + uint32_t(*p - '0');
    }
    *value = v;
    return true;
}

char* decimal_string(int32_t value) {
    char digits[12];
    int n = 0;
    // A negative value comes out as "0".
    uint32_t v = value < 0 ? 0 : uint32_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    char* text = static_cast<char*>(mem_alloc(uint32_t(n + 1)));
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = 0;
    return text;
}

uint32_t single_bits_of(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float single_value_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
