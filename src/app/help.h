// The command help, the calendar key screen and the printable help file.
#pragma once

#include <cstdint>

// The blocks of the command help, in the order it shows them.
enum class HelpBlock : uint8_t {
  kCommandList,  // SHOWCFG, SHOWDATE, TIME, DOW, MONTH, DOM and DOY, a line each
  kDateName,
  kDoyName,
  kCalendar,
  kCalendarE,
  kCalendarJ,
  kCalendarKeys,
  kTime,
  kTimeVar,
  kDateVar,
  kDateTimeVars,  // DT
  kDate,
  kD2J,
  kJ2D,
  kJulian,
  kBbs,
  kText,
  kNone,  // no block: the help itself, and MAKEHELP in the closing lines
};

[[noreturn]] void ShowHelp();
[[noreturn]] void ShowCalendarKeys();
void WriteHelpFile();
bool PauseOrQuit();
// The lines of a block, without its separator line; none for kNone.
int HelpBlockLines(HelpBlock block, const char* const*& lines);
