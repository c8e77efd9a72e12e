// Angles are 1/4096 of a turn; only the low 12 bits count and the two lowest
// are ignored. The table holds sin(2πi/1024) in 16.16, never reaching ±1.
#pragma once
#include <cstdint>

extern const int32_t sine_table[1024];

constexpr int32_t angle_units_per_turn = 4096;

inline int32_t sine_of(int32_t angle) { return sine_table[(angle >> 2) & 1023]; }
inline int32_t cosine_of(int32_t angle) { return sine_of(angle + 1024); }

// floor(p × q / 65536), the product in 64 bits.
inline int32_t fixed_mul(int32_t p, int32_t q) { return int32_t((int64_t(p) * q) >> 16); }
