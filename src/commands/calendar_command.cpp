// CALENDAR, CALENDAR J and CALENDAR E: the interactive calendar on today's
// date, then the chosen date on the screen, with its Julian day number, or
// in CDATE of the shell that started the program.
#include "commands/calendar_command.h"

#include "commands/env_commands.h"
#include "commands/exit.h"
#include "datelib/calendar_browser.h"
#include "datelib/calendar_layout.h"
#include "datelib/date_strings.h"
#include "platform/video.h"
#include "settings/arguments.h"
#include "text/banner.h"
#include "text/text_helpers.h"
#include "toolkit/box.h"
#include "toolkit/colours.h"
#include "toolkit/screen.h"

namespace {

constexpr char kSelected[] = "Selected: ";
constexpr char kJulian[] = "    Julian: ";
constexpr char kCalendarTitle[] = "Quillo Calendar";

constexpr uint8_t kBoxColumn = 30;
constexpr uint8_t kBoxRow = 9;
constexpr uint8_t kFrameStyle = kBoxSingle | kBoxShaded;
constexpr int kResultWidth = 10;

}  // namespace

void CalendarCommand() {
  // The person picks a day, even when the output goes to a pipe or a file.
  host::ShowScreenLive();
  ClearWindow();
  WriteLine(kBannerLine);
  WriteLine(kCreditLine);
  WriteLine();

  // The days black on cyan; the band and the highlight white on blue, or
  // black on light grey where there is no colour.
  SetColours(kBlack, kCyan, kBlack, kCyan);
  if (IsColourDisplay()) {
    SetupCalendar(kBoxColumn, kBoxRow, kWhite, kBlue, kFrameStyle, kCalendarTitle);
  } else {
    SetupCalendar(kBoxColumn, kBoxRow, kBlack, kLightGrey, kFrameStyle, kCalendarTitle);
  }

  ShortString chosen = BrowseCalendar(DateToday());
  chosen.CutTo(kResultWidth);

  CurrentAttr = kNormalColour;
  if (!chosen.Empty()) {
    WriteText(kSelected + chosen);
    // The day itself, not its text: a two-digit year names another century.
    if (Arguments.CalendarShowJulian) WriteText(kJulian + LongToText(JulianFromParts(PickedDay())));
    WriteLine();
  }

  if (Arguments.CalendarToEnv) {
    CurrentAttr = kNormalColour;
    // An empty value after ESC removes CDATE from the shell's environment;
    // the calendar's report is shown whatever DisplayOn says.
    StoreShellDate(chosen, true);
  }

  QuitProgram(kExitCalendarClosed);
}
