/*
 * Prints the command help page by page, prints the calendar key list, and writes the same command
 * help to a text file. The texts sit in constant arrays, and one table, ordered like the HelpBlock
 * enum, ties them together; the screen help, the file writer and the lookup used by other code all
 * read that table. Compile-time checks keep the table, the enum and the page breaks in step. The
 * two screen functions end the program themselves, while the file writer and the lookup return to
 * their caller.
 */
#include "app/help.h"

#include "commands/exit.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/video.h"
#include "text/banner.h"
#include "text/text_helpers.h"
#include "toolkit/colours.h"
#include "toolkit/events.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen.h"

namespace {

// The help body, shared by the screen help and the help file. Every
// character counts, trailing blanks included.
constexpr char kSeparator[] =
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
// sizeof also counts the closing zero byte, hence the minus one. The 79 characters are 40 dashes
// and 39 equals signs, so the line starts and ends with a dash. help_test.cpp holds its own copy,
// which has to change along with this one.
static_assert(sizeof(kSeparator) - 1 == 79);

// One entry of the help table. It owns nothing: lines points at one of the constant arrays below,
// which last for the whole run.
struct HelpBlockText {
  // Never printed; it lets BodyInBlockOrder check that the entry sits at its own index.
  HelpBlock name;
  const char* const* lines;
  int count;
  bool separated;  // ends with the separator line
};

// Seven commands share this block, one line each. The test in help_test.cpp expects exactly one
// line of a command's block to start with "QUILLO " and the command word, followed by a blank or
// the end of the line, so rewording must keep that start.
constexpr const char* kCommandListLines[] = {
    "QUILLO SHOWCFG  - Display current configuration settings",
    "QUILLO SHOWDATE - Display System Date in Country Format",
    "QUILLO TIME     - Simple display of current system time",
    "QUILLO DOW      - Returns Errorlevel matching day of week",
    "QUILLO MONTH    - Returns Errorlevel matching Month number",
    "QUILLO DOM      - Returns Errorlevel matching Day of Month",
    "QUILLO DOY      - Returns Errorlevel matching Day of Year",
};
// The example can be traced through date_rename.cpp: SplitNamePrefix cuts RA/RA.LOG into prefix RA
// and file RA.LOG, and with today's date written as 03/25/95 DateRename builds RA032595.LOG.
constexpr const char* kDateNameLines[] = {
    "QUILLO DATENAME [2 letter prefix /]<filename>",
    "",
    "         Will rename the specified file with a name consisting",
    "         of a date string, ie: 032595, plus existing extension.",
    "         You may specify a two letter prefix to be used prior to ",
    "         the date string, seperating the prefix and filename with",
    "         the forward slash. ie  DATENAME RA/RA.LOG, results in",
    "         RA######.LOG",
};
// FD.084 comes from DoyExtension(84), which pads the day number with zeros to three digits. Day 84
// is 25 March of a common year: 31 + 28 + 25.
constexpr const char* kDoyNameLines[] = {
    "QUILLO DOYNAME <filename>",
    "         Similar to DATENAME, but retains the root name, and adds",
    "         an extension consisting of the Day of the Year number, ",
    "         Zero Padded to 3 letters. ie DOYNAME FD.LOG = FD.084",
};
constexpr const char* kCalendarLines[] = {
    "QUILLO CALENDAR",
    "         Displays a scrolling Calendar for Date Information",
};
// Leaving the calendar with ESC picks no date; CalendarCommand then passes an empty value on,
// which removes CDATE.
constexpr const char* kCalendarELines[] = {
    "QUILLO CALENDAR E",
    "         Displays the calendar, and sets an environment variable",
    "         \"CDATE\" to your selected date. For batch file use",
};
constexpr const char* kCalendarJLines[] = {
    "QUILLO CALENDAR J",
    "          Display Calendar and return both date string, and Julian",
    "          Date value for selected date.",
};
constexpr const char* kCalendarKeysEntryLines[] = {
    "QUILLO CALENDAR? Calendar Command Help",
};
constexpr const char* kTimeLines[] = {
    "QUILLO TIME  Display current System Time",
};
constexpr const char* kTimeVarLines[] = {
    "QUILLO TIMEVAR",
    "         Will set an environment variable, \"CTIME\" to current system time",
    "         in am/pm format.",
};
constexpr const char* kDateVarLines[] = {
    "QUILLO DATEVAR",
    "         Will set an environment variable, \"CDATE\" to the current system date.",
};
constexpr const char* kDateTimeVarsLines[] = {
    "QUILLO DT",
    "         Will set both DATE and TIME variables with one call.",
};
// DateMatchCommand compares texts, so the date must be typed exactly as the program writes
// today's. An argument that is no valid date ends with kExitCommandError instead of either code
// named here.
constexpr const char* kDateLines[] = {
    "QUILLO DATE <##/##/##>",
    "         Supply a date in the above format, if the date",
    "         matches the current system date, an errorlevel",
    "         of one (1) will be returned, else errorlevel of",
    "         zero (0) will be returned.",
};
constexpr const char* kD2JLines[] = {
    "QUILLO D2J <##/##/##>",
    "         Will give a JULIAN date from the supplied string date. You must",
    "         use the specified date format.",
};
constexpr const char* kJ2DLines[] = {
    "QUILLO J2D <julian date>",
    "         Will give a date string in ##/##/## format from supplied Julian",
    "         integer number.",
};
constexpr const char* kJulianLines[] = {
    "QUILLO JULIAN",
    "         Will display the current system date in Julian Format",
};
constexpr const char* kBbsLines[] = {
    "QUILLO BBS <filename>  [NoMarks] \"See below\"",
    "Creates both Ansi and Ascii file.",
    "         Filename should be a full path to file, and name, unless in the",
    "         current directory.  NO EXTENSION!  This will search the specified",
    "         file for the the configured date/time macros  and insert the",
    "         current system DATE or TIME, respectivly.",
    "         Read the DOC section on this command!",
    "         And see sample LOGO.* and QU_BBS.BAT",
};
constexpr const char* kTextLines[] = {
    "QUILLO TEXT <filename> [NoMarks]",
    "         Just like BBS, but here you specifiy ONE file, giving complete name",
    "         including any extension.  The NoMarks clause means no date/time",
    "         markers will be written to the updated file, and thus cannot be",
    "         automatically updated again.  You will have to edit, and insert",
    "         the markers. -> SEE DOC...",
};

// The count has to be taken here, where the array's own type is still known; once stored as a
// pointer in HelpBlockText its length is lost. For kDateNameLines it gives 8, the empty second
// line included.
#define HELP_BLOCK(name, lines, separated) {name, lines, sizeof(lines) / sizeof(lines[0]), separated}
constexpr HelpBlockText kHelpBody[] = {
    HELP_BLOCK(HelpBlock::kCommandList, kCommandListLines, false),
    HELP_BLOCK(HelpBlock::kDateName, kDateNameLines, true),
    HELP_BLOCK(HelpBlock::kDoyName, kDoyNameLines, true),
    HELP_BLOCK(HelpBlock::kCalendar, kCalendarLines, true),
    HELP_BLOCK(HelpBlock::kCalendarE, kCalendarELines, true),
    HELP_BLOCK(HelpBlock::kCalendarJ, kCalendarJLines, true),
    HELP_BLOCK(HelpBlock::kCalendarKeys, kCalendarKeysEntryLines, true),
    HELP_BLOCK(HelpBlock::kTime, kTimeLines, true),
    HELP_BLOCK(HelpBlock::kTimeVar, kTimeVarLines, true),
    HELP_BLOCK(HelpBlock::kDateVar, kDateVarLines, true),
    HELP_BLOCK(HelpBlock::kDateTimeVars, kDateTimeVarsLines, true),
    HELP_BLOCK(HelpBlock::kDate, kDateLines, true),
    HELP_BLOCK(HelpBlock::kD2J, kD2JLines, true),
    HELP_BLOCK(HelpBlock::kJ2D, kJ2DLines, true),
    HELP_BLOCK(HelpBlock::kJulian, kJulianLines, true),
    HELP_BLOCK(HelpBlock::kBbs, kBbsLines, true),
    HELP_BLOCK(HelpBlock::kText, kTextLines, true),
};
#undef HELP_BLOCK

// kHelpBody is indexed by HelpBlock and holds every block but kNone.
constexpr bool BodyInBlockOrder() {
  // Catches an entry that is swapped, doubled or left out in the middle, since each name must
  // equal its index.
  for (int i = 0; i < static_cast<int>(sizeof(kHelpBody) / sizeof(kHelpBody[0])); ++i) {
    if (static_cast<int>(kHelpBody[i].name) != i) return false;
  }
  // The loop alone would accept a table that lacks its last entries. kNone follows the real
  // blocks, so its value, 17, is also the number of entries required.
  return sizeof(kHelpBody) / sizeof(kHelpBody[0]) == static_cast<int>(HelpBlock::kNone);
}
static_assert(BodyInBlockOrder());

// The last block of each screen page; a pause follows each.
constexpr HelpBlock kPageEnds[] = {HelpBlock::kDateName, HelpBlock::kCalendarJ, HelpBlock::kDateVar,
                                   HelpBlock::kJulian, HelpBlock::kText};
// ShowHelp prints nothing from the table beyond the last page end, so a block added after kText
// without a new page end would be missing from the screen.
static_assert(kPageEnds[sizeof(kPageEnds) / sizeof(kPageEnds[0]) - 1] == HelpBlock::kText,
              "the last page ends with the last block");

// Has to fit on one screen row, because PauseOrQuit wipes only the row the cursor is on.
constexpr char kPausePrompt[] = "ESC to quit, any other to continue...";
constexpr char kCommandHelp[] = "Command Help";
constexpr char kMakeHelpEntry[] = "QUILLO MAKEHELP";
constexpr char kMakeHelpText[] = "Creates a text file, QUILLO.HLP, of these commands...";
constexpr char kCompiled[] = "Compiled: ";

constexpr const char* kCalendarKeysIntro[] = {
    "",
    "  Calendar Command Keys",
    "",
    "While the calendar is displayed, you can move through the",
    "days, months, and years.  The following keys act as described.",
    "",
};
constexpr const char* kCalendarKeyLines[] = {
    "  RtArrow/LftArrow  - Increment/Decrement Day",
    "  DnArrow/UpArrow   - Increment/Decrement Week",
    "  PgUp/PgDn         - Increment/Decrement Month",
    "  End               - Increment Year",
    "  Home              - Decrement Year",
    "  <M>               - Beginning of month, or if there, beginning",
    "                      of previous month.",
    "  <H>               - End of month, or if on last day, to last day",
    "                      of next month.",
    "  <Y>               - First day of year, or previous as above.",
    "  <R>               - Last day of year, or Next as above.",
    "  <+->              - Advance or Back one day",
};
constexpr char kCalendarEscape[] = "Pressing ESCape will exit the Calendar.";
constexpr char kCalendarEnter[] = "Pressing ENTER on a date, will exit and display the date chosen.";

// Has no directory, so the file lands in the current one. kMakeHelpText and kCreatingHelpFile
// spell the name out again and must change with it.
constexpr char kHelpFileName[] = "QUILLO.HLP";
constexpr char kCreatingHelpFile[] = "Creating Help File: QUILLO.HLP";
constexpr char kHelpFileTitle[] = "Quillo Command Help";
constexpr char kHelpFileMakeHelp[] = "QUILLO MAKEHELP - Create this printable Help File";
constexpr char kHelpFileThanks[] = "                     THANK'S FOR USING QUILLO!";
constexpr char kDone[] = "Done!";

constexpr uint8_t kEscape = 27;

void WriteBlockToScreen(const HelpBlockText& block) {
  for (int i = 0; i < block.count; ++i) WriteLine(block.lines[i]);
  if (block.separated) WriteLine(kSeparator);
}

// Ends each line with CR LF, whatever the platform, and passes the result of the write to CheckIo.
// An empty line becomes just those two bytes.
void WriteFileLine(host::FileHandle file, const ShortString& line) {
  const ShortString with_end = line + "\r\n";
  CheckIo(host::Write(file, with_end.Bytes(), static_cast<uint16_t>(with_end.Length())), kPlaceHelpWrite);
}

}  // namespace

// Returns false for ESC and true for any other key. The caller decides what quitting means;
// nothing ends here.
bool PauseOrQuit() {
  WriteText(kPausePrompt);
  const uint8_t key = UpCaseChar(ReadKeyCode());
  // The cursor goes back to the first column before the clearing, which works from the cursor
  // rightwards. The other way round the prompt would stay, and the next page would start behind
  // it.
  WriteText("\r");
  ClearToLineEnd();
  // The second code of an extended key and keys typed ahead must not
  // answer the next pause.
  while (KeyWaiting()) ReadKeyCode();
  return key != kEscape;
}

void ShowHelp() {
  ClearWindow();
  CurrentAttr = kLightGreen;
  WriteLine(kBannerLine);
  CurrentAttr = kNormalColour;
  WriteLine(kCommandHelp);
  WriteLine();
  // A reader who cannot see the pages (output to a pipe or a file, a
  // terminal too small) gets the whole text without pauses, as a pager
  // writing to a pipe does.
  const bool paged = host::CanPause();
  // Runs on across the pages instead of restarting, so each page begins after the previous page
  // end: blocks 0 to 1, 2 to 5, 6 to 9, 10 to 14 and 15 to 16.
  int block = 0;
  for (const HelpBlock page_end : kPageEnds) {
    for (; block <= static_cast<int>(page_end); ++block) WriteBlockToScreen(kHelpBody[block]);
    // The last page pauses too, so ESC there still skips the closing lines. Quitting early ends
    // with kExitSuccess; reaching the end, paged or not, gives kExitHelpRead.
    if (paged && !PauseOrQuit()) QuitProgram(kExitSuccess);
  }
  WriteLine(kMakeHelpEntry);
  WriteLine(kMakeHelpText);
  WriteLine();
  WriteLine(kCreditLine);
  CurrentAttr = kLightCyan;
  WriteText(kCompiled);
  CurrentAttr = kWhite;
  WriteLine(BuildStamp);
  QuitProgram(kExitHelpRead);
}

void ShowCalendarKeys() {
  ClearWindow();
  CurrentAttr = kLightCyan;
  WriteLine(kBannerLine);
  CurrentAttr = kCyan;
  for (const char* line : kCalendarKeysIntro) WriteLine(line);
  for (const char* line : kCalendarKeyLines) WriteLine(line);
  CurrentAttr = kYellow;
  WriteLine(kCalendarEscape);
  WriteLine(kCalendarEnter);
  // Comes after the last coloured line, so that the shell does not inherit the yellow.
  RestoreStartColour();
  WriteLine();
  // Ends without the farewell, even with the display on: the key list is
  // a one-screen reference and stays the last thing on the screen.
  host::Exit(kExitSuccess);
}

void WriteHelpFile() {
  CurrentAttr = kLightGreen;
  WriteLine(kCreatingHelpFile);
  // No file is open yet. CreateReplacement has to run before help.new_file can be written to.
  host::Rewrite help{kHelpFileName, ShortString(), host::kNoFile, host::kNoFile, false};
  // The help file is written afresh and then takes the name's place, so
  // a run stopped half-way leaves the old file whole.
  CheckIo(host::CreateReplacement(help), kPlaceHelpCreate);
  WriteFileLine(help.new_file, kHelpFileTitle);
  WriteFileLine(help.new_file, ShortString());
  // Same blocks and separators as on the screen, in the same order, but with no page breaks.
  for (const HelpBlockText& block : kHelpBody) {
    for (int i = 0; i < block.count; ++i) WriteFileLine(help.new_file, block.lines[i]);
    if (block.separated) WriteFileLine(help.new_file, kSeparator);
  }
  WriteFileLine(help.new_file, kHelpFileMakeHelp);
  WriteFileLine(help.new_file, kSeparator);
  WriteFileLine(help.new_file, kHelpFileThanks);
  CheckIo(host::FinishReplacement(help), kPlaceHelpClose);
  WriteLine(kDone);
}

// Points lines at the block's constant texts and returns how many there are, 8 for kDateName. The
// caller must not free them.
int HelpBlockLines(HelpBlock block, const char* const*& lines) {
  // kNone has no table entry, and indexing with it would read past the end. lines is left
  // untouched here, so callers must go by the count.
  if (block == HelpBlock::kNone) return 0;
  const HelpBlockText& text = kHelpBody[static_cast<int>(block)];
  lines = text.lines;
  return text.count;
}
