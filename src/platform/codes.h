// The numbers every layer and both hosts share: the DOS error codes of the
// file services, the run-time error numbers, the program's exit codes and
// the places a run-time error is reported from.
#pragma once

#include <cstdint>

// DOS error codes, as the file services return them (0 = success).
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotSameDevice = 17;
constexpr int kFileExists = 80;
constexpr int kReadError = 100;
constexpr int kWriteError = 101;  // also the exit code of a failed write to standard output

// Error numbers of the fatal error report (the program's own faults);
// each is also the exit code of the run it ends.
constexpr uint16_t kInsufficientMemory = 217;  // window or mouse stack pool full
constexpr uint16_t kInvalidPointer = 218;      // window or mouse stack popped while empty
constexpr uint16_t kInvalidParameter = 220;    // impossible argument to the date library

// Exit codes of the program, by reason. The day-based codes (DOW, MONTH,
// DOM, DOY) are the day's own number. Code 100 ends a run that only showed
// something and changed nothing; it has one name for each of its uses.
enum ExitCodes : int32_t {
  kExitSuccess = 0,           // success; DATE not today; BBS/TEXT refusals
  kExitDateMatch = 1,         // DATE is today; DATENAME/DOYNAME target exists
  kExitCommandError = 99,     // argument errors, invalid command, invalid date, overlong word
  kExitNoArgument = 100,      // no argument: the banner and the hint only
  kExitHelpRead = 100,        // the help read to its end
  kExitCalendarClosed = 100,  // the calendar closed
  kExitNoMemory = kInsufficientMemory,
  kExitEmptyStack = kInvalidPointer,
  kExitInvalidParameter = kInvalidParameter,
};

// Where a failing file operation happened, shown as "at 0000:xxxx" in the
// run-time error line: the high byte names the module, the low byte the
// step.
//   02xx configuration file and error log   03xx help file (MAKEHELP)
//   04xx DATENAME / DOYNAME                  05xx stamping (BBS, TEXT)
constexpr uint16_t kPlaceConfigName = 0x0200;     // QUILLO.CFG path too long for a text
constexpr uint16_t kPlaceConfigOpen = 0x0210;     // opening QUILLO.CFG
constexpr uint16_t kPlaceConfigRead = 0x0220;     // reading QUILLO.CFG
constexpr uint16_t kPlaceConfigClose = 0x0230;    // closing QUILLO.CFG
constexpr uint16_t kPlaceLogOpen = 0x0250;        // opening the error log to append
constexpr uint16_t kPlaceLogCreate = 0x0260;      // creating the error log
constexpr uint16_t kPlaceLogWrite = 0x0270;       // writing a line to the error log
constexpr uint16_t kPlaceLogClose = 0x0280;       // closing the error log
constexpr uint16_t kPlaceHelpCreate = 0x0310;     // creating the help file
constexpr uint16_t kPlaceHelpWrite = 0x0320;      // writing a line of the help file
constexpr uint16_t kPlaceHelpClose = 0x0330;      // putting the help file in place
constexpr uint16_t kPlaceNewName = 0x0400;        // new name too long for a text
constexpr uint16_t kPlaceRenameFile = 0x0410;     // renaming the file
constexpr uint16_t kPlaceStampBegin = 0x0510;     // opening the old text
constexpr uint16_t kPlaceStampCreate = 0x0520;    // creating the new text
constexpr uint16_t kPlaceStampOpen = 0x0530;      // opening the old text for writing in place
constexpr uint16_t kPlaceStampRead = 0x0540;      // reading the old text
constexpr uint16_t kPlaceStampWrite = 0x0550;     // writing the stamped text
constexpr uint16_t kPlaceStampRestart = 0x0560;   // going back to the start of the old text
constexpr uint16_t kPlaceStampCloseNew = 0x0570;  // putting the new text in the old one's place
constexpr uint16_t kPlaceStampCloseOld = 0x0580;  // closing the text stamped in place
