// CALENDAR, CALENDAR J and CALENDAR E.
#pragma once

[[noreturn]] void CalendarCommand();
