/*
 * Runs one command from start-up to exit. RunProgram starts the services, shows the banner, reads
 * the configuration, and compares the upper-cased first argument with the words of a dispatch
 * table. The matching row checks its arguments, leaves them in the shared Arguments record, and
 * calls a command that takes no parameters of its own. Argument errors print a message and quit on
 * the spot. A row that returns must have set Arguments.CommandRecognised, or the run ends as an
 * invalid command.
 */
#include "app/driver.h"

#include "app/help.h"
#include "commands/calendar_command.h"
#include "commands/date_commands.h"
#include "commands/date_rename.h"
#include "commands/env_commands.h"
#include "commands/exit.h"
#include "datelib/country.h"
#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "settings/arguments.h"
#include "settings/config.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "stamping/marker_stamp.h"
#include "text/banner.h"
#include "text/text_helpers.h"
#include "toolkit/colours.h"
#include "toolkit/entry_fields.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen.h"

namespace {

// The driver's own texts.
constexpr char kNoArgument[] = "QUILLO ? for Help";
constexpr char kCompiled[] = "Compiled: ";
constexpr char kFilenameMissing[] = "A filename must be given...";
constexpr char kBbsNoFilenameLog[] = "No filename given for \"BBS\" command";
constexpr char kTextNoFilenameLog[] = "No filename given for \"TEXT\" command";
constexpr char kNoExtension[] = "You cannot include an extension!";
constexpr char kNoScreens[] = "Could not locate Ansi or Ascii screen ";
constexpr char kNoFile[] = "Could not locate file: ";
constexpr char kCheckPath[] = "Be sure path is correct!";
constexpr char kBbsNotFoundLog[] = "BBS: Could not find ";
constexpr char kTextNotFoundLog[] = "TEXT: Could not find ";
constexpr char kSupplyFilename[] = "Must supply a filename";
constexpr char kCouldNotFind[] = "Could not find: ";
constexpr char kSupplyDate[] = "Must supply date!";
constexpr char kSupplyJulian[] = "Must supply a numerical Julian date";
constexpr char kInvalidCommand[] = "Invalid Command: [ ";
constexpr char kInvalidCommandEnd[] = " ]  ? for HELP";

constexpr uint8_t kBannerColour = kCyan;

// Argument 1 is the command word, so a command's own arguments start at 2.
ShortString Argument(int n) { return host::Arg(n); }

// Keeps RunProgram from reporting an invalid command when a row returns to the dispatch loop, as
// SHOWDATE does.
void Mark() { Arguments.CommandRecognised = true; }

// An argument error of the driver: the tone, the message, the log line
// when there is one, and the end.
[[noreturn]] void Refuse(const ShortString& message, const ShortString& log_text, int32_t code) {
  // Callers rely on this not returning: BbsRow, for one, goes straight on to read argument 2. The
  // message appears in the current colour, and an empty log_text means nothing is logged.
  AlertTone();
  WriteLine(message);
  if (!log_text.Empty()) LogError(log_text);
  QuitProgram(code);
}

// The count includes the command word, so 2 means exactly one argument: both "D2J" and "D2J
// 1/22/96 x" are refused.
void RequireOneArgument(const char* message) {
  if (host::ArgCount() != 2) Refuse(message, ShortString(), kExitCommandError);
}

void HelpRow() {
  Mark();
  ShowHelp();
}

void ShowConfigRow() {
  ShowConfig();
  Mark();
  QuitProgram(kExitSuccess);
}

void MakeHelpRow() {
  WriteHelpFile();
  Mark();
  QuitProgram(kExitSuccess);
}

void DoyRow() {
  Mark();
  DayOfYearCommand();
}

// There is no QuitProgram here because the command ends the run itself, with the weekday as exit
// code: a Monday is shown as day 2 and exits with 2.
void DowRow() {
  Mark();
  DayOfWeekCommand();
}

void MonthRow() {
  Mark();
  MonthCommand();
}

void DomRow() {
  Mark();
  DayOfMonthCommand();
}

void CalendarRow() {
  Mark();
  // The two tests are separate, each reading argument 2 afresh.
  if (host::ArgCount() == 2 && UpCaseText(Argument(2)) == "E") Arguments.CalendarToEnv = true;
  // Case does not matter, so "calendar j" works. With two extra arguments the count is 3 and
  // neither flag is set.
  if (host::ArgCount() == 2 && UpCaseText(Argument(2)) == "J") Arguments.CalendarShowJulian = true;
  CalendarCommand();
}

void CalendarKeysRow() {
  Mark();
  ShowCalendarKeys();
}

void DateVarRow() {
  Mark();
  SetDateVar();
  QuitProgram(kExitSuccess);
}

void TimeVarRow() {
  Mark();
  SetTimeVar();
  QuitProgram(kExitSuccess);
}

void DateTimeVarRow() {
  Mark();
  SetDateVar();
  SetTimeVar();
  QuitProgram(kExitSuccess);
}

void TimeRow() {
  Mark();
  TimeCommand();
}

void BbsRow() {
  if (host::ArgCount() < 2) Refuse(kFilenameMissing, kBbsNoFilenameLog, kExitSuccess);
  // The name is kept twice: the typed form opens files, the shown form goes into messages and the
  // log.
  Arguments.TypedFileArgument = Argument(2);
  Arguments.FileArgument = ShownName(Arguments.TypedFileArgument);
  Arguments.OptionArgument = UpCaseText(Argument(3));
  // The extensions are added below, so a dot anywhere in the shown name is refused.
  if (Arguments.FileArgument.Pos('.') != 0) Refuse(kNoExtension, ShortString(), kExitSuccess);
  // One file of the pair is enough; the row gives up only when both are missing.
  if (!FileExists(Arguments.TypedFileArgument + ".ans") && !FileExists(Arguments.TypedFileArgument + ".asc")) {
    AlertTone();
    WriteLine(ShortString(kNoScreens) + Arguments.FileArgument);
    WriteLine(kCheckPath);
    LogError(ShortString(kBbsNotFoundLog) + Arguments.FileArgument);
    QuitProgram(kExitSuccess);
  }
  if (Arguments.OptionArgument == "NOMARKS") Arguments.NoMarks = true;
  Mark();
  StampBbsScreens();
  QuitProgram(kExitSuccess);
}

void TextRow() {
  if (host::ArgCount() < 2) Refuse(kFilenameMissing, kTextNoFilenameLog, kExitSuccess);
  // Unlike BBS, this row takes the full name with its extension, and trims blanks from the name
  // and the option.
  Arguments.TypedFileArgument = TrimBlanks(Argument(2));
  Arguments.FileArgument = ShownName(Arguments.TypedFileArgument);
  Arguments.OptionArgument = TrimBlanks(UpCaseText(Argument(3)));
  if (!FileExists(Arguments.TypedFileArgument)) {
    AlertTone();
    WriteLine(ShortString(kNoFile) + Arguments.FileArgument);
    WriteLine(kCheckPath);
    LogError(ShortString(kTextNotFoundLog) + Arguments.FileArgument);
    QuitProgram(kExitSuccess);
  }
  // Must be set before StampTextFile, which takes no parameters and so cannot be told of the
  // option in the call.
  if (Arguments.OptionArgument == "NOMARKS") Arguments.NoMarks = true;
  Mark();
  StampTextFile();
  QuitProgram(kExitSuccess);
}

// DATENAME and DOYNAME share their checks; `command` names the row in the
// log texts.
void RequireRenameFile(const char* command) {
  const ShortString name(command);
  if (host::ArgCount() != 2) Refuse(kSupplyFilename, name + ": No filename given", kExitCommandError);
}

// Needs Arguments.FileArgument filled in first. The trim serves the check alone; the stored name
// keeps its blanks.
void RequireExistingFile(const char* command) {
  if (!FileExists(TrimBlanks(Arguments.FileArgument))) {
    AlertTone();
    const ShortString shown = host::ShownText(Arguments.FileArgument);
    WriteLine(ShortString(kCouldNotFind) + shown);
    LogError(ShortString(command) + ": Could not find " + shown);
    QuitProgram(kExitCommandError);
  }
}

void DateNameRow() {
  RequireRenameFile("DATENAME");
  Mark();
  Arguments.FileArgument = Argument(2);
  const int slash = Arguments.FileArgument.Pos('/');
  // Splits an optional prefix from the name. "RA/RA.LOG" has its slash at 3: the prefix "RA/" is
  // cut to "RA" and the name becomes "RA.LOG". A longer prefix such as "ABC/" is cut to "AB".
  if (slash > 0) {
    Arguments.NamePrefix = Arguments.FileArgument.Copy(1, slash);
    Arguments.NamePrefix.CutTo(2);
    Arguments.FileArgument.Delete(1, slash);
    // A one-letter prefix still holds its slash after the cut: "R/X.LOG" gives "R/", which becomes
    // "R" here.
    const int inner = Arguments.NamePrefix.Pos('/');
    if (inner > 0) Arguments.NamePrefix.Delete(inner, 1);
  }
  // Has to follow the split, or the file would be looked for with the prefix still in front of its
  // name.
  RequireExistingFile("DATENAME");
  DateRename();
}

void DoyNameRow() {
  RequireRenameFile("DOYNAME");
  Mark();
  Arguments.FileArgument = Argument(2);
  RequireExistingFile("DOYNAME");
  DoyRename();
}

void D2JRow() {
  RequireOneArgument(kSupplyDate);
  Mark();
  Arguments.DateArgument = TrimBlanks(Argument(2));
  DateToJulianCommand();
}

void J2DRow() {
  RequireOneArgument(kSupplyJulian);
  Mark();
  Arguments.NumberArgument = TrimBlanks(Argument(2));
  JulianToDateCommand();
}

void JulianRow() {
  Mark();
  JulianCommand();
}

void ShowDateRow() {
  Mark();
  ShowDateCommand();
}

void DateRow() {
  RequireOneArgument(kSupplyDate);
  Mark();
  Arguments.DateArgument = TrimBlanks(Argument(2));
  DateMatchCommand();
}

// The word must be in upper case, since the typed word is upper-cased and then compared whole.
struct DispatchRow {
  const char* word;
  void (*run)();
};

// The command words in the order they are tested. Every row but SHOWDATE
// ends the program.
constexpr DispatchRow kDispatchTable[] = {
    {"?", HelpRow},
    {"SHOWCFG", ShowConfigRow},
    {"MAKEHELP", MakeHelpRow},
    {"DOY", DoyRow},
    {"DOW", DowRow},
    {"MONTH", MonthRow},
    {"DOM", DomRow},
    {"CALENDAR", CalendarRow},
    {"CALENDAR?", CalendarKeysRow},
    {"DATEVAR", DateVarRow},
    {"TIMEVAR", TimeVarRow},
    {"DT", DateTimeVarRow},
    {"TIME", TimeRow},
    {"BBS", BbsRow},
    {"TEXT", TextRow},
    {"DATENAME", DateNameRow},
    {"DOYNAME", DoyNameRow},
    {"D2J", D2JRow},
    {"J2D", J2DRow},
    {"JULIAN", JulianRow},
    {"SHOWDATE", ShowDateRow},
    {"DATE", DateRow},
};
// A new command changes this count. The driver fuzz target keeps its own list of the same words,
// which should get the new one too.
static_assert(sizeof(kDispatchTable) / sizeof(kDispatchTable[0]) == 22);

// SetCountry is given ActiveCountry, so it has to stay behind DetectCountry.
void StartServices() {
  PrepareUpCaseTable(host::CaseMap);
  StartScreen();
  DetectCountry();
  RecordCenturyBase();
  StartEntryFields();
  SetCountry(ActiveCountry);
  SyncTickCount();
}

// Fills three rows: the banner, the build stamp and a blank one.
void ShowBanner() {
  CurrentAttr = kBannerColour;
  WriteLine(kBannerLine);
  WriteLine(ShortString(kCompiled) + BuildStamp);
  WriteLine();
}

// For "nope" the line reads "Invalid Command: [ NOPE ]  ? for HELP" in the error colour; the
// credit line follows in the start-up colour.
[[noreturn]] void InvalidCommand() {
  CurrentAttr = kErrorColour;
  AlertTone();
  // The word as typed, in the screen's characters: its upper-cased host
  // bytes would show as other characters.
  WriteLine(ShortString(kInvalidCommand) + UpCaseText(TrimBlanks(host::ShownText(Argument(1)))) + kInvalidCommandEnd);
  EndMessageCopy();  // the credit line is no part of the message
  RestoreStartColour();
  WriteLine(kCreditLine);
  QuitProgram(kExitCommandError);
}

}  // namespace

void RunProgram() {
  StartServices();
  ClearWindow();
  ShowBanner();
  CurrentAttr = kNormalColour;
  // Comes before ReadConfig, so a run without arguments ends without touching the configuration.
  if (host::ArgCount() == 0) Refuse(kNoArgument, ShortString(), kExitNoArgument);
  FindLocation();
  // The defaults go in first, so that whatever ReadConfig sets afterwards wins over them.
  SetDefaultMarkers();
  ReadConfig();
  // DATENAME fills the prefix only when its argument has a slash, so it must start out empty.
  Arguments.NamePrefix = ShortString();
  Arguments.CommandWord = UpCaseText(TrimBlanks(Argument(1)));
  for (const DispatchRow& row : kDispatchTable) {
    // The loop does not stop at a match. After SHOWDATE returns, the remaining words are still
    // compared, and none of them equals it.
    if (Arguments.CommandWord == row.word) row.run();
  }
  if (!Arguments.CommandRecognised) InvalidCommand();
}
