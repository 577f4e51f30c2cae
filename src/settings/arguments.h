// The command line as the driver read it: the command word and the
// argument values the command handlers act on, one record for the run.
#pragma once

#include "text/short_string.h"

struct CommandArguments {
  ShortString CommandWord;
  ShortString FileArgument;       // BBS, TEXT: as shown (ShownName); DATENAME, DOYNAME: as typed
  ShortString TypedFileArgument;  // as typed, for the file system
  ShortString OptionArgument;
  ShortString DateArgument;    // DATE and D2J, trimmed
  ShortString NumberArgument;  // J2D's day number, trimmed
  ShortString NamePrefix;      // DATENAME's prefix, at most 2 characters
  bool CommandRecognised = false;
  bool NoMarks = false;
  bool CalendarToEnv = false;
  bool CalendarShowJulian = false;
};

extern CommandArguments Arguments;

// A name the user typed as the screen shows it and the log records it: in
// the screen's code page (host::ShownText), upper-cased.
ShortString ShownName(const ShortString& typed);

// Back to the records of a fresh start (the settings and the arguments),
// for tests and fuzz targets that run the program again in one process.
void ResetRunRecords();
