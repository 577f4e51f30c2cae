// The BIOS timer tick count modelled on the host's clock: it runs at
// 1193180 / 65536 ticks a second and starts again at 0 when a day's 1800B0h
// ticks are full.
#pragma once

#include <cstdint>

// The ticks since midnight at this time of day.
uint32_t TicksAtTimeOfDay(int hours, int minutes, int seconds, int hundredths);
// The ticks written last plus those of `elapsed_seconds` since (none when
// the clock went back).
uint32_t TicksAfter(uint32_t written, double elapsed_seconds);
