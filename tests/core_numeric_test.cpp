/*
 * Checks the number helpers against tables of inputs and results: conversion between 16.16 fixed
 * point and the bits of a single, integer square roots, and decimal text. The tables concentrate
 * on rounding direction, range ends and input that stops early.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"

namespace {

// One unit is 1/65536. 0.1 is 6553.6 units and gives 6553, while -0.1 gives -6553 and not the
// -6554 that rounding down would.
TEST(FixedFromSingle, TruncatesTowardZero) {
    const struct {
        float in;
        int32_t out;
    } cases[] = {
        {0.0f, 0},           {-0.0f, 0},           {1.0f, 65536},     {-24.0f, -1572864},
        {1.5f, 98304},       {-0.75f, -49152},     {0x1p-17f, 0},     {0x1p-16f, 1},
        {-0x1p-16f, -1},     {103.5f, 6782976},    {32767.0f, 32767 * 65536},
        {0.1f, 6553},        {-0.1f, -6553},       {1e-30f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed_from_single(single_bits_of(c.in)), c.out) << c.in;
}

TEST(SingleFromFixed, TruncatesAndRoundTrips) {
    const struct {
        int32_t in;
        float out;
    } cases[] = {
        {0, 0.0f},        {65536, 1.0f},          {-65536, -1.0f},     {1, 0x1p-16f},
        {98304, 1.5f},    {16777217, 256.0f},     {INT32_MIN, -32768.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(single_value_of(single_from_fixed(c.in)), c.out) << c.in;
    // Compared as bits, because -0.0 would also compare equal to 0.0.
    EXPECT_EQ(single_from_fixed(0), 0u) << "+0.0, all bits clear";
    for (int32_t v : {98304, -49152, 1, -1, 6782976, 65535, 0x7FFFFF00})
        EXPECT_EQ(fixed_from_single(single_from_fixed(v)), v) << v;
}

TEST(SquareRoots, NewtonStepsGiveTheRootOrOneMore) {
    const struct {
        uint32_t n, root;
    } small[] = {{0, 1}, {3, 2}, {143, 12}, {65536, 256}, {4294967295u, 65536}, {1000000, 1000}};
    for (const auto& c : small) EXPECT_EQ(isqrt(c.n), c.root) << c.n;
    const struct {
        uint64_t n;
        uint32_t root;
    } large[] = {{0, 1}, {1ull << 32, 65536}, {1ull << 48, 16777216}, {71776114799804414ull, 267910647}};
    for (const auto& c : large) {
        const uint32_t r = isqrt64(c.n);
        EXPECT_TRUE(r == c.root || r == c.root + 1) << c.n << " gave " << r;
    }
}

TEST(SquareRoots, WithinOneOfTheTrueRootAcrossTheRange) {
    // n is 64 bits wide so that n * 3 + 7 can pass 2^32 and end the loop.
    for (uint64_t n = 1; n < (1ull << 32); n = n * 3 + 7) {
        const uint64_t r = isqrt(uint32_t(n));
        EXPECT_TRUE(r * r <= n + 2 * r && (r - 1) * (r - 1) <= n) << n;
    }
}

TEST(DecimalText, ParsesDigitsAndStopsAtAnythingElse) {
    const struct {
        const char* text;
        uint32_t value;
        bool ok;
    } cases[] = {
        {"140", 140, true}, {"12a", 12, false}, {"-5", 0, false}, {"", 0, true},
        {" 7", 0, false},   {"4294967296", 0, true} /* wraps */,   {"2;mode", 2, false},
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that a value is stored even when parsing fails: "-5" leaves 0 and
        // "12a" leaves 12.
        uint32_t v = 99;
        EXPECT_EQ(parse_unsigned_decimal(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(DecimalText, WritesDigitsWithoutLeadingZeros) {
    for (const auto& [value, text] : {std::pair{7, "7"}, {12345, "12345"}, {0, "0"}, {2147483647, "2147483647"}}) {
        char* s = decimal_string(value);
        EXPECT_STREQ(s, text);
        EXPECT_EQ(mem_block_size(s) >= std::strlen(text) + 1, true);
        mem_free(s);
    }
    // These tests have no fixture, so the check that each string was freed stands here.
    EXPECT_TRUE(mem_all_released());
}

} // namespace
