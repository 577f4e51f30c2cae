// The one exit routine with its farewell, the alert tone, and every exit
// code the program returns.
#pragma once

#include <cstdint>

// Exit codes of the program, by reason. The day-based codes (DOW, MONTH,
// DOM, DOY) are the day's own number.
enum ExitCodes : int32_t {
  kExitSuccess = 0,           // success; DATE not today; BBS/TEXT refusals
  kExitDateMatch = 1,         // DATE is today; DATENAME/DOYNAME target exists
  kExitCommandError = 99,     // argument errors, invalid command, invalid date
  kExitNoArgument = 100,      // no argument; help shown to its end; calendar closed
  kExitNoMemory = 217,        // fatal: window or mouse stack pool full
  kExitEmptyStack = 218,      // fatal: window or mouse stack popped while empty
  kExitInvalidParameter = 220 // fatal: impossible argument to the date library
};

// Shows the farewell when DisplayOn, restores the start-up colour and ends
// the process with `code` (the host keeps the low eight bits).
[[noreturn]] void QuitProgram(int32_t code);
// Three rising beeps, about 225 ms, whatever DisplayOn says.
void AlertTone();
