/*
 * Starts the program's services, shows the banner, reads the configuration and runs the table row
 * whose word equals the first argument. RunProgram is the way in; a row checks its arguments,
 * leaves what it took from them in the shared Arguments record and calls the command's handler.
 * Control normally leaves through QuitProgram, in a row, a handler or one of the refusals, and not
 * by returning. The services must be up before a line is written, and the configuration read
 * before a row runs. The same table also yields the --help list, which is put together at compile
 * time.
 */
#include "app/driver.h"

#include "app/command_table.h"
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

// Argument 1 is the command word, so a command's own arguments start at 2; host::ArgCount() counts
// the word too.
ShortString Argument(int n) { return host::Arg(n); }

// RunProgram tests this flag once its loop is over: a row that returns without having set it would
// be reported as an invalid command.
void Mark() { Arguments.CommandRecognised = true; }

// An argument error of the driver: the tone, the message, the log line
// when there is one, and the end.
[[noreturn]] void Refuse(const ShortString& message, const ShortString& log_text, int32_t code) {
  AlertTone();
  WriteLine(message);
  if (!log_text.Empty()) LogError(log_text);
  QuitProgram(code);
}

// The file BBS or TEXT refreshes is not there: the tone, the message and
// the hint to check the path, the log line, and the end. Both name the
// file as the screen shows its name.
[[noreturn]] void RefuseMissingFile(const char* message, const char* log_text) {
  AlertTone();
  WriteLine(ShortString(message) + Arguments.FileArgument);
  WriteLine(kCheckPath);
  LogError(ShortString(log_text) + Arguments.FileArgument);
  // The status is the success code, as for a missing filename in BBS and TEXT; DATENAME and
  // DOYNAME end with kExitCommandError instead.
  QuitProgram(kExitSuccess);
}

// The count must be exactly 2, the word and one argument: "D2J" alone (1) and "D2J 1/22/96 x" (3)
// both get the message. Nothing is logged, since the log text is empty.
void RequireOneArgument(const char* message) {
  if (host::ArgCount() != 2) Refuse(message, ShortString(), kExitCommandError);
}

void HelpRow() {
  Mark();
  ShowHelp();
}

// ShowConfig comes back to its caller, so the row ends the program itself. Rows without a
// QuitProgram, such as HelpRow, leave that to their handler.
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

// The day goes out as an exit status modulo 256, so day 300 is seen by the caller as 44.
void DoyRow() {
  Mark();
  DayOfYearCommand();
}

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

// Upper-casing lets "e" and "j" work as well. An argument that is neither, or more than one
// argument, sets no flag here and the calendar still runs.
void CalendarRow() {
  Mark();
  // The two tests are separate, each reading argument 2 afresh.
  if (host::ArgCount() == 2 && UpCaseText(Argument(2)) == "E") Arguments.CalendarToEnv = true;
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

// SetDateVar and SetTimeVar both return, which is what lets this row run one after the other; a
// QuitProgram inside either would break DT.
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

// Two forms of the name are kept: TypedFileArgument opens files, FileArgument is for messages and
// the log. The checks run in order: name given, no extension, screen present.
void BbsRow() {
  if (host::ArgCount() < 2) Refuse(kFilenameMissing, kBbsNoFilenameLog, kExitSuccess);
  Arguments.TypedFileArgument = Argument(2);
  Arguments.FileArgument = ShownName(Arguments.TypedFileArgument);
  Arguments.OptionArgument = UpCaseText(Argument(3));
  // Pos gives 0 when there is no dot, so a dot at any place in the shown name is refused, as in
  // "LOGO.ANS". The row adds the extensions itself.
  if (Arguments.FileArgument.Pos('.') != 0) Refuse(kNoExtension, ShortString(), kExitSuccess);
  // One screen of the pair is enough: the refusal needs both base.ans and base.asc to be missing.
  if (!FileExists(Arguments.TypedFileArgument + ".ans") && !FileExists(Arguments.TypedFileArgument + ".asc")) {
    RefuseMissingFile(kNoScreens, kBbsNotFoundLog);
  }
  if (Arguments.OptionArgument == "NOMARKS") Arguments.NoMarks = true;
  Mark();
  StampBbsScreens();
  QuitProgram(kExitSuccess);
}

// Unlike BBS, the name is used whole, extension included, and blanks around the name and the
// option are trimmed before they are used.
void TextRow() {
  if (host::ArgCount() < 2) Refuse(kFilenameMissing, kTextNoFilenameLog, kExitSuccess);
  Arguments.TypedFileArgument = TrimBlanks(Argument(2));
  Arguments.FileArgument = ShownName(Arguments.TypedFileArgument);
  Arguments.OptionArgument = TrimBlanks(UpCaseText(Argument(3)));
  if (!FileExists(Arguments.TypedFileArgument)) RefuseMissingFile(kNoFile, kTextNotFoundLog);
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

// Reads Arguments.FileArgument, so the row must fill it first. Here that field holds the argument
// as the host gave it, hence the ShownText conversion before it goes to the screen and the log.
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
  // Must come before the existence check: the table allows "[xx/]file", and the check has to see
  // the file name that the split leaves in FileArgument.
  SplitNamePrefix(Arguments.FileArgument, Arguments.NamePrefix);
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

// Only the number of arguments is checked here. "J2D x" gets through and is turned down by the
// handler with its own message and status 0, while a bare "J2D" ends with 99.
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

// This handler returns, so RunProgram carries on with its loop and relies on the mark set here.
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

}  // namespace

// The command words in the order --help lists them. A word is matched
// whole, so the order never decides which row runs. Every row but
// SHOWDATE ends the program.
constexpr CommandRow kCommandTable[] = {
    {"SHOWDATE", "", "today's date in the country's form", HelpBlock::kCommandList, ShowDateRow},
    {"TIME", "", "the time of day", HelpBlock::kTime, TimeRow},
    {"DOW", "", "exit status: the day of the week (1 Sunday .. 7 Saturday)", HelpBlock::kCommandList, DowRow},
    {"MONTH", "", "exit status: the month", HelpBlock::kCommandList, MonthRow},
    {"DOM", "", "exit status: the day of the month", HelpBlock::kCommandList, DomRow},
    {"DOY", "", "exit status: the day of the year (modulo 256)", HelpBlock::kCommandList, DoyRow},
    {"DATE", "date", "exit status 1 when the date is today", HelpBlock::kDate, DateRow},
    {"D2J", "date", "the Julian day number of a date", HelpBlock::kD2J, D2JRow},
    {"J2D", "number", "the date of a Julian day number", HelpBlock::kJ2D, J2DRow},
    {"JULIAN", "", "today's date and its Julian day number", HelpBlock::kJulian, JulianRow},
    {"DATEVAR", "", "today's date into CDATE of the calling shell", HelpBlock::kDateVar, DateVarRow},
    {"TIMEVAR", "", "the time into CTIME of the calling shell", HelpBlock::kTimeVar, TimeVarRow},
    {"DT", "", "both DATEVAR and TIMEVAR", HelpBlock::kDateTimeVars, DateTimeVarRow},
    {"CALENDAR", "[E|J]", "pick a date in a month calendar", HelpBlock::kCalendar, CalendarRow},
    {"CALENDAR?", "", "the calendar's keys", HelpBlock::kCalendarKeys, CalendarKeysRow},
    {"BBS", "base [NOMARKS]", "refresh the date and time fields of base.ANS/.ASC", HelpBlock::kBbs, BbsRow},
    {"TEXT", "file [NOMARKS]", "refresh the date and time fields of a text file", HelpBlock::kText, TextRow},
    {"DATENAME", "[xx/]file", "rename a file after today's date", HelpBlock::kDateName, DateNameRow},
    {"DOYNAME", "file", "rename a file after the day of the year", HelpBlock::kDoyName, DoyNameRow},
    {"SHOWCFG", "", "the configuration in effect and where it is kept", HelpBlock::kCommandList, ShowConfigRow},
    {"MAKEHELP", "", "write the command help to QUILLO.HLP", HelpBlock::kNone, MakeHelpRow},
    {"?", "", "the command help, page by page", HelpBlock::kNone, HelpRow},
};
// Taken from the table's size, so a new row needs no change here. The extern declarations in
// command_table.h give the table and this count external linkage, which constexpr alone would not.
constexpr int kCommandCount = sizeof(kCommandTable) / sizeof(kCommandTable[0]);

namespace {

// --help's list: a head line, then each word with its arguments in a
// column of kUsageColumn characters and its summary.
constexpr char kUsageHead[] = "Usage: quillo COMMAND [ARGUMENT] [OPTION]\n\n";
constexpr char kUsageIndent[] = "  ";
constexpr int kUsageColumn = 22;

constexpr int Length(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// The space counts only when there are arguments: "TIME" is 4, "TEXT file [NOMARKS]" is 4 + 1 + 14
// = 19.
constexpr int UsageWordsLength(const CommandRow& row) {
  return Length(row.Word) + (row.Arguments[0] != '\0' ? 1 + Length(row.Arguments) : 0);
}

// Must count exactly what MakeUsage appends, without the closing zero. The TIME line, for example,
// is 2 for the indent, 22 for the column, 15 for the summary and 1 for the newline, 40 in all.
constexpr int UsageLength() {
  int length = Length(kUsageHead) + 1;  // and the closing blank line
  for (const CommandRow& row : kCommandTable) length += Length(kUsageIndent) + kUsageColumn + Length(row.Summary) + 1;
  return length;
}

constexpr bool UsageColumnFits() {
  for (const CommandRow& row : kCommandTable) {
    // A width equal to the column is refused too, as it would leave no space. The longest row now,
    // TEXT with 19, leaves three.
    if (UsageWordsLength(row) >= kUsageColumn) return false;
  }
  return true;
}
static_assert(UsageColumnFits(), "each word and its arguments leave a space before the summary");

// A function cannot return a bare array, so the characters travel in a struct. The extra one is
// for the closing zero.
struct UsageText {
  char Chars[UsageLength() + 1];
};

constexpr UsageText MakeUsage() {
  UsageText usage{};
  int at = 0;
  auto append = [&usage, &at](const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) usage.Chars[at++] = text[i];
  };
  append(kUsageHead);
  for (const CommandRow& row : kCommandTable) {
    append(kUsageIndent);
    append(row.Word);
    if (row.Arguments[0] != '\0') {
      append(" ");
      append(row.Arguments);
    }
    // Pads to the column. UsageColumnFits keeps the words shorter than that, so each line has the
    // length UsageLength counted and the array is filled exactly.
    for (int column = UsageWordsLength(row); column < kUsageColumn; ++column) append(" ");
    append(row.Summary);
    append("\n");
  }
  append("\n");
  usage.Chars[at] = '\0';
  return usage;
}

constexpr UsageText kUsage = MakeUsage();

}  // namespace

// Points into a constant with static storage, so a host can print the list without RunProgram or
// any service having been started.
const char* const kUsageCommands = kUsage.Chars;

namespace {

// The upper-case table is prepared before UpCaseText is first used, and the screen before the
// first line is written. SetCountry takes ActiveCountry as the earlier steps left it, so it stays
// after DetectCountry.
void StartServices() {
  PrepareUpCaseTable(host::CaseMap);
  StartScreen();
  DetectCountry();
  RecordCenturyBase();
  StartEntryFields();
  SetCountry(ActiveCountry);
  SyncTickCount();
}

void ShowBanner() {
  CurrentAttr = kBannerColour;
  WriteLine(kBannerLine);
  WriteLine(ShortString(kCompiled) + BuildStamp);
  WriteLine();
}

[[noreturn]] void InvalidCommand() {
  CurrentAttr = kErrorColour;
  AlertTone();
  // The word as typed, in the screen's characters: its upper-cased host
  // bytes would show as other characters.
  WriteLine(ShortString(kInvalidCommand) + UpCaseText(TrimBlanks(host::ShownText(Argument(1)))) + kInvalidCommandEnd);
  EndMessageCopy();  // the credit line is no part of the message
  // The credit line appears in the start-up colour, not the error colour, so this stays between
  // the two writes.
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
  // Comes before the configuration is read, so a bare "quillo" gives only the banner and this
  // hint, without a notice about a missing QUILLO.CFG.
  if (host::ArgCount() == 0) Refuse(kNoArgument, ShortString(), kExitNoArgument);
  FindLocation();
  // Set before ReadConfig, which falls back on defaults when there is no QUILLO.CFG.
  SetDefaultMarkers();
  ReadConfig();
  Arguments.NamePrefix = ShortString();
  // Trimmed and upper-cased because the table's words are upper case and compared whole: " dow "
  // runs DOW, "DO" runs nothing.
  Arguments.CommandWord = UpCaseText(TrimBlanks(Argument(1)));
  // There is no break: a matching row normally ends the program inside Run. After SHOWDATE the
  // remaining rows are compared too, and none matches because each word is in the table once.
  for (const CommandRow& row : kCommandTable) {
    if (Arguments.CommandWord == row.Word) row.Run();
  }
  if (!Arguments.CommandRecognised) InvalidCommand();
}
