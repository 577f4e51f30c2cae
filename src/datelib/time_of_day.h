// Time of day from the timer tick count, and its 12-hour form.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// TimeToHours counts hours in fixed point: this many units to the hour.
constexpr int32_t kSecondsPerHour = 3600;

void SyncTickCount();
ShortString TimeNow();
ShortString TimeAmPm(const ShortString& time);
// The hours of a time text (hours + minutes / 60 + seconds / 3600) in
// units of a second; 0 for an unreadable time.
int32_t TimeToHours(const ShortString& time);

// The pieces of SyncTickCount and TimeNow without the timer: the tick
// count of a time of day, and the time of day of a tick count.
uint32_t TicksFromTime(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);
ShortString TimeFromTicks(uint32_t ticks);
