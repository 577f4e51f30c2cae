// Date arithmetic and the calendar fields of a date.
#pragma once

#include <cstdint>

#include "datelib/date_strings.h"
#include "text/short_string.h"

// A two-digit year stays two digits. With zero days the text comes back unchecked, its spaces
// turned to zeros.
ShortString DatePlus(const ShortString& date, int16_t days);
int32_t DateDiff(const ShortString& a, const ShortString& b);
int WeekDay(const ShortString& date);  // 1 = Sunday .. 7 = Saturday
int16_t MonthOf(const ShortString& date);
uint8_t DayOf(const ShortString& date);
// The year as written: "96" gives 96, whatever CenturyOn says.
int16_t YearOf(const ShortString& date);
ShortString DayText(const ShortString& date);
ShortString YearText(const ShortString& date);
uint8_t DaysInMonth(const ShortString& date);
// 1 January is day 1.
int32_t DayOfYear(const ShortString& date);
bool DateInLeapYear(const ShortString& date);
int16_t DaysInYear(const ShortString& date);
