// The date query and conversion commands.
#pragma once

[[noreturn]] void TimeCommand();
[[noreturn]] void DateToJulianCommand();   // D2J
[[noreturn]] void JulianCommand();         // JULIAN
[[noreturn]] void JulianToDateCommand();   // J2D
[[noreturn]] void DayOfYearCommand();      // DOY
[[noreturn]] void DayOfWeekCommand();      // DOW
[[noreturn]] void MonthCommand();          // MONTH
[[noreturn]] void DayOfMonthCommand();     // DOM
[[noreturn]] void DateMatchCommand();      // DATE
void ShowDateCommand();                    // SHOWDATE: returns to the driver
