#include "datelib/date_arith.h"

ShortString DatePlus(const ShortString& date, int16_t) { return date; }
int32_t DateDiff(const ShortString&, const ShortString&) { return 0; }
int WeekDay(const ShortString&) { return 1; }
int16_t MonthOf(const ShortString&) { return 1; }
uint8_t DayOf(const ShortString&) { return 1; }
int16_t YearOf(const ShortString&) { return 96; }
ShortString DayText(const ShortString&) { return "1"; }
ShortString YearText(const ShortString&) { return "96"; }
uint8_t DaysInMonth(const ShortString&) { return 31; }
int32_t DayOfYear(const ShortString&) { return 1; }
bool DateInLeapYear(const ShortString&) { return false; }
int16_t DaysInYear(const ShortString&) { return 365; }
