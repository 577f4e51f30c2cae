// Date arithmetic and the calendar fields of a date. Every operation takes
// a date in the local form and reads the standard form at fixed places.
#include "datelib/date_arith.h"

#include "datelib/country.h"
#include "text/text_helpers.h"

namespace {

constexpr int kDateWidth = 10;

constexpr uint8_t kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static_assert(sizeof(kDaysOfMonth) == 12);

// A date whose three fields are blank, as an empty entry field shows it.
constexpr char kBlankDate[] = "  /  /";

constexpr char kDatePlusContext[] = "[DatePlus(";
constexpr char kDateDiffContext[] = "[DateDiff(";
constexpr char kContextEnd[] = ")]";

ShortString Cut(const ShortString& date) {
  ShortString text = date;
  text.CutTo(kDateWidth);
  return text;
}

ShortString Standard(const ShortString& date) {
  ShortString text = Cut(date);
  DateToStandard(text);
  return text;
}

// The year of a standard-form text: two digits lie in the century of
// CenturyOf.
int32_t FullYear(const ShortString& standard) {
  if (standard.Length() == 8) return NumberAt(standard, 7, 2) + CenturyOf();
  return NumberAt(standard, 7, 4);
}

}  // namespace

ShortString DatePlus(const ShortString& date, int16_t days) {
  ShortString text = Cut(date);
  SpacesToZeros(text);
  if (days == 0) return text;
  if (!IsValidDate(text)) {
    ReportInvalidParameter(ShortString(kDatePlusContext) + text + ',' + LongToText(days) + kContextEnd);
    return text;
  }
  DateToStandard(text);
  const bool four_digit_year = text.Length() == 10;
  const JulianDay moved = static_cast<JulianDay>(static_cast<uint32_t>(JulianFromParts(DateSplit(text))) +
                                                 static_cast<uint32_t>(int32_t{days}));
  const DateParts parts = PartsFromJulian(moved);
  // The year keeps the width the argument had.
  const ShortString year_text = four_digit_year ? PadLeft(LongToText(parts.Year), 4) : LastTwoDigits(parts.Year);
  return LocalDateText(PadLeft(LongToText(parts.Month), 2), PadLeft(LongToText(parts.Day), 2), year_text);
}

int32_t DateDiff(const ShortString& a, const ShortString& b) {
  ShortString first = Cut(a);
  ShortString second = Cut(b);
  if (!IsValidDate(first) || !IsValidDate(second)) {
    ReportInvalidParameter(ShortString(kDateDiffContext) + first + ',' + second + kContextEnd);
    return 0;
  }
  DateToStandard(first);
  DateToStandard(second);
  return JulianFromParts(DateSplit(first)) - JulianFromParts(DateSplit(second));
}

int WeekDay(const ShortString& date) {
  // Zeller's congruence for the Gregorian calendar, for every date, also
  // before 1582 where the day numbers follow the Julian calendar.
  const ShortString text = Standard(date);
  int32_t m = NumberAt(text, 1, 2);
  const int32_t d = NumberAt(text, 4, 2);
  const int32_t y = FullYear(text);
  int32_t j = y / 100;
  int32_t k = y - 100 * j;
  if (m < 3) {
    m += 12;
    if (k <= 0) {
      k = 99;
      j -= 1;
    } else {
      k -= 1;
    }
  }
  const int32_t h = d + 26 * (m + 1) / 10 + k + k / 4 + j / 4 - 2 * j;
  int32_t day = h % 7;
  if (day < 0) day += 7;
  return day == 0 ? 7 : day;
}

int16_t MonthOf(const ShortString& date) {
  return static_cast<int16_t>(NumberAt(Standard(date), 1, 2));
}

uint8_t DayOf(const ShortString& date) { return static_cast<uint8_t>(NumberAt(Standard(date), 4, 2)); }

int16_t YearOf(const ShortString& date) { return static_cast<int16_t>(NumberAt(Standard(date), 7, 4)); }

ShortString DayText(const ShortString& date) {
  const ShortString text = TrimTrailingSpaces(Standard(date));
  if (text == kBlankDate) return "  ";
  ShortString day = text.Copy(4, 2);
  if (day.Char(1) == '0') day = day.Copy(2, 1);
  return day;
}

ShortString YearText(const ShortString& date) {
  const ShortString text = TrimTrailingSpaces(Standard(date));
  if (text == kBlankDate) return "    ";
  if (text.Length() != 8) return text.Copy(7, 4);
  if (CenturyOn) return CenturyDigits() + text.Copy(7, 2);
  return text.Copy(7, 2);
}

uint8_t DaysInMonth(const ShortString& date) {
  const int16_t month = MonthOf(date);
  // No caller passes a month outside 1..12; such a month has no days.
  if (month < 1 || month > 12) return 0;
  // The year as written: a two-digit "00" counts as a leap year.
  const bool leap_february = month == 2 && IsLeapYear(YearOf(date));
  return static_cast<uint8_t>(kDaysOfMonth[month - 1] + (leap_february ? 1 : 0));
}

int32_t DayOfYear(const ShortString& date) {
  const ShortString year = YearText(date);
  // The first of the year in the format's field order, with the row's
  // separator of it.
  const CountryRow& row = DateFormatRow();
  const bool year_first = row.Order == FieldOrder::kYearMonthDay;
  ShortString first = year_first ? year + "/01/01" : ShortString("01/01/") + year;
  const int separator = year_first ? year.Length() : 2;
  first[separator] = static_cast<uint8_t>(row.DayOfYearSeparator);
  first[separator + 3] = static_cast<uint8_t>(row.DayOfYearSeparator);
  return DateDiff(date, first) + 1;
}

bool DateInLeapYear(const ShortString& date) {
  // 365 days after 1 January is 30 December only in a leap year of the
  // day numbers' calendar (4000-year rule, Julian years before 1582).
  const ShortString later = DatePlus(date, static_cast<int16_t>(365 - DayOfYear(date)));
  return DayOf(later) == 30;
}

int16_t DaysInYear(const ShortString& date) { return DateInLeapYear(date) ? 366 : 365; }
