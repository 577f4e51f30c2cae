#include "commands/date_commands.h"

#include "app/exit.h"

void TimeCommand() { QuitProgram(0); }
void DateToJulianCommand() { QuitProgram(0); }
void JulianCommand() { QuitProgram(0); }
void JulianToDateCommand() { QuitProgram(0); }
void DayOfYearCommand() { QuitProgram(0); }
void DayOfWeekCommand() { QuitProgram(0); }
void MonthCommand() { QuitProgram(0); }
void DayOfMonthCommand() { QuitProgram(0); }
void DateMatchCommand() { QuitProgram(0); }
void ShowDateCommand() {}
