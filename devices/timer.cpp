/*
 * Counts program ticks as base_ticks plus, while the timer is installed on the real clock, the
 * ticks elapsed since started_ns. Switching the clock's mode moves the elapsed part into
 * base_ticks and restarts started_ns together, so no time is counted twice.
 */
#include "devices/timer.h"

#include "platform/clock_source.h"

uint8_t timer_installed = 0;

namespace {

bool manual_clock = false;
// Ticks counted up to the moment the real clock was last (re)started.
uint32_t base_ticks = 0;
uint64_t started_ns = 0;

uint32_t real_ticks_since_start() {
    const uint64_t elapsed = clock_source_now_ns() - started_ns;
    // ticks = elapsed seconds × 1193182 / 8522, without overflow for decades.
    const unsigned __int128 t = (unsigned __int128)elapsed * timer_input_hz / (uint64_t(timer_divisor) * 1000000000ull);
    return uint32_t(uint64_t(t));
}

} // namespace

uint32_t timer_tick_count() {
    if (timer_installed && !manual_clock) return base_ticks + real_ticks_since_start();
    return base_ticks;
}

void timer_install() {
    if (timer_installed) return;
    started_ns = clock_source_now_ns();
    timer_installed = 1;
}

void timer_remove() {
    if (!timer_installed) return;
    // Must come before the flag is cleared: timer_tick_count adds the elapsed ticks only while
    // installed.
    base_ticks = timer_tick_count();
    timer_installed = 0;
}

uint32_t clock_ms() { return timer_tick_count() * clock_units_per_tick; }

void clock_set_ms(int32_t value) {
    // 1000 becomes 142 ticks, which clock_ms reads back as 994.
    base_ticks = uint32_t(value / int32_t(clock_units_per_tick));
    started_ns = clock_source_now_ns();
}

void timer_use_manual_clock(bool manual) {
    // Taken under the old mode, so the count does not jump at the switch.
    base_ticks = timer_tick_count();
    started_ns = clock_source_now_ns();
    manual_clock = manual;
}

void timer_advance_ticks(uint32_t ticks) {
    if (timer_installed && manual_clock) base_ticks += ticks;
}
