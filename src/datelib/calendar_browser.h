// The calendar browser: opens the calendar box over the screen, lets the
// user move through days, weeks, months and years with the keys and the
// mouse, and hands back the chosen date.
#pragma once

#include <cstdint>

#include "datelib/date_strings.h"
#include "text/short_string.h"

// The letter keys of the active country, by position: start of month, end
// of month, start of year, end of year.
ShortString JumpLetters();

// The chosen date in the caller's form (DateFormat, CenturyOn), empty after
// ESC. `start_date` is a date in the caller's form; a missing or invalid
// one gives today. The screen under the box, the cursor, the window, the
// mouse state and CenturyOn come back as they were.
ShortString BrowseCalendar(const ShortString& start_date);

// The day the last BrowseCalendar picked, by its fields: a result with a
// two-digit year cannot tell its century. All fields zero after ESC.
DateParts PickedDay();

// The years the browser shows: within them every date text is written with
// four digits and reads back as itself.
constexpr int16_t kFirstCalendarYear = 100;
constexpr int16_t kLastCalendarYear = 9999;
