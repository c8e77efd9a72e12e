// The program clock: 140 Hz ticks (1193182 / 8522 Hz), 7 units per tick.
#pragma once
#include <cstdint>

constexpr uint32_t timer_input_hz = 1193182;
constexpr uint32_t timer_divisor = 8522;
constexpr uint32_t clock_units_per_tick = 7;
// 140 ticks of 7 units: the clock counts 980 units in a real second.
constexpr int64_t clock_units_per_second = 980;

extern uint8_t timer_installed;

// Starts the ticks (the last step of start-up).
void timer_install();
// Stops them; does nothing unless installed.
void timer_remove();
// tick_count × 7: the program's milliseconds (980 per real second).
uint32_t clock_ms();
// Sets the tick count to value / 7, rounded toward zero.
void clock_set_ms(int32_t value);

// A manual clock does not follow real time: its ticks advance only through
// timer_advance_ticks, and only while the timer is installed.
void timer_use_manual_clock(bool manual);
void timer_advance_ticks(uint32_t ticks);
uint32_t timer_tick_count();
