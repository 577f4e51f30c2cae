// Country settings: the country in effect, its detection at start-up and
// the day and month names of its language.
#pragma once

#include <cstdint>

#include "text/short_string.h"

extern uint8_t ActiveCountry;  // 0 or 2..8

void DetectCountry();
void SetCountry(uint8_t code);
ShortString DayName(const ShortString& date);
ShortString MonthName(const ShortString& date);
ShortString LongDate(const ShortString& date);
