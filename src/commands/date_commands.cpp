#include "commands/date_commands.h"

#include "commands/exit.h"
#include "datelib/country.h"
#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "platform/process.h"
#include "settings/arguments.h"
#include "settings/settings.h"
#include "text/text_helpers.h"
#include "toolkit/colours.h"
#include "toolkit/screen.h"

namespace {

// The commands' texts, as the program shows them.
constexpr char kTimeIs[] = "The time is: ";
constexpr char kJulianOf[] = "Julian of ";
constexpr char kIs[] = " is ";
constexpr char kBadDateFormat[] = "Invalid Date Format! Use ##/##/##";
constexpr char kJulianFor[] = "Julian Date for (";
constexpr char kJulianForEnd[] = ") is ";
constexpr char kDateFromJulian[] = "Date from Julian ";
constexpr char kBadJulian[] = "Invalid Longint Number (Julian)";
constexpr char kDayOfYear[] = "Day Of Year: ";
constexpr char kWeekDay[] = "Week Day # ";
constexpr char kWeekDayName[] = "  (";
constexpr char kWeekDayEnd[] = ")";
constexpr char kMonthNumber[] = "Month Number: ";
constexpr char kDayOfMonth[] = "Day of Month: ";
constexpr char kDateMatch[] = "Date Match!";
constexpr char kNoDateMatch[] = "Date does not match!";
constexpr char kInvalidDate[] = "Invalid Date!";


// A result line that NODISPLAY silences; the exit code still tells.
void WriteResult(const ShortString& line) {
  if (Settings.DisplayOn) WriteLine(line);
}

}  // namespace

void TimeCommand() {
  WriteLine(ShortString(kTimeIs) + DropSeconds(TimeAmPm(TimeNow())));
  QuitProgram(kExitSuccess);
}

void DateToJulianCommand() {
  const ShortString& date = Arguments.DateArgument;
  if (!IsValidDate(date)) {
    AlertTone();
    CurrentAttr = kErrorColour;
    WriteLine(kBadDateFormat);
    QuitProgram(kExitSuccess);
  }
  // The date is echoed as it was typed.
  WriteLine(ShortString(kJulianOf) + date + kIs + LongToText(DateToJulian(date)));
  QuitProgram(kExitSuccess);
}

void JulianCommand() {
  const ShortString today = DateToday();
  WriteLine(ShortString(kJulianFor) + today + kJulianForEnd + LongToText(DateToJulian(today)));
  QuitProgram(kExitSuccess);
}

void JulianToDateCommand() {
  const ShortString& number = Arguments.NumberArgument;
  int32_t day = 0;
  if (!TextToLong(number, day)) {
    CurrentAttr = kErrorColour;
    WriteLine(kBadJulian);
    QuitProgram(kExitSuccess);
  }
  // The whole line is built first: a day number out of range ends the
  // program in DateFromJulian before anything is written.
  const ShortString line = ShortString(kDateFromJulian) + number + kIs + DateFromJulian(day);
  WriteLine(line);
  QuitProgram(kExitSuccess);
}

void DayOfYearCommand() {
  // DOS keeps the low eight bits: days 256 to 366 give 0 to 110.
  const int32_t day = DayOfYear(DateToday());
  WriteResult(ShortString(kDayOfYear) + LongToText(day));
  QuitProgram(day);
}

void DayOfWeekCommand() {
  const ShortString today = DateToday();
  const int day = WeekDay(today);
  WriteResult(ShortString(kWeekDay) + LongToText(day) + kWeekDayName + TrimBlanks(DayName(today)) + kWeekDayEnd);
  QuitProgram(day);
}

void MonthCommand() {
  const int16_t month = MonthOf(DateToday());
  WriteResult(ShortString(kMonthNumber) + LongToText(month));
  QuitProgram(month);
}

void DayOfMonthCommand() {
  const uint8_t day = DayOf(DateToday());
  WriteResult(ShortString(kDayOfMonth) + LongToText(day));
  QuitProgram(day);
}

void DateMatchCommand() {
  if (!IsValidDate(Arguments.DateArgument)) {
    AlertTone();
    WriteLine(kInvalidDate);
    QuitProgram(kExitCommandError);
  }
  // A text comparison: the date matches only when typed exactly as the
  // program writes today's date.
  if (Arguments.DateArgument != DateToday()) {
    WriteLine(kNoDateMatch);
    QuitProgram(kExitSuccess);
  }
  WriteResult(kDateMatch);
  QuitProgram(kExitDateMatch);
}

void ShowDateCommand() { WriteLine(DateToday()); }
