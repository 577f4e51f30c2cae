// Time of day from the timer tick count, and its 12-hour form.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// The timer advances this many ticks a second.
constexpr double kTicksPerSecond = 18.20648193;

void SyncTickCount();
ShortString TimeNow();
ShortString TimeAmPm(const ShortString& time);
double TimeToHours(const ShortString& time);

// The pieces of SyncTickCount and TimeNow without the timer: the tick
// count of a time of day, and the time of day of a tick count.
uint32_t TicksFromTime(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);
ShortString TimeFromTicks(uint32_t ticks);
