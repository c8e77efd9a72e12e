/*
 * Gives the time from the replacement function while one is set, otherwise from CLOCK_MONOTONIC
 * folded into one nanosecond count.
 */
#include "platform/clock_source.h"

#include <ctime>

namespace {
uint64_t (*override_now)() = nullptr;
}

uint64_t clock_source_now_ns() {
    if (override_now) return override_now();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void clock_source_override(uint64_t (*now_ns)()) { override_now = now_ns; }
