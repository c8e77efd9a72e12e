// The source of program time: the monotonic clock, or a manual clock that
// only scripts and tests move.
#pragma once
#include <cstdint>

// Nanoseconds of the monotonic clock.
uint64_t clock_source_now_ns();

// Replaces the monotonic clock (tests); null restores it.
void clock_source_override(uint64_t (*now_ns)());
