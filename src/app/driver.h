// The program driver: start-up, banner, configuration, the command word
// and its dispatch. Its argument globals are read by the handlers.
#pragma once

#include "text/short_string.h"

extern ShortString CommandWord;
extern ShortString FileArgument;       // upper-cased, for the screen and the log
extern ShortString TypedFileArgument;  // as typed, for the file system
extern ShortString OptionArgument;
extern ShortString DateArgument;
extern ShortString NamePrefix;  // at most 2 characters
extern bool CommandRecognised;
extern bool NoMarks;
extern bool CalendarToEnv;
extern bool CalendarShowJulian;
extern const char BuildStamp[];

// The banner line and the credit line, shared with the help screens.
extern const char kBannerLine[];
extern const char kCreditLine[];

// true when a file matches `name` (DOS find first, attribute mask 27h).
bool FileExists(const ShortString& name);

// Runs the program from start-up to its end; never returns normally
// except after SHOWDATE.
void RunProgram();
