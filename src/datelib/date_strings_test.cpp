// Date strings, validation and day numbers: the reading rules, the fixed
// places of the standard form, every day number against an independent
// calendar, and the error contexts of the three routines that end the
// program.
#include "datelib/date_strings.h"

#include <date/date.h>
#include <date/julian.h>
#include <gtest/gtest.h>

#include <string>

#include "datelib/date_arith.h"
#include "platform/clock.h"
#include "platform/posix/test_controls.h"
#include "support/fatal_report.h"
#include "support/short_text.h"

// The sanitizer build walks the day numbers with a stride (prime, so
// that every weekday and every day of the month still comes round).
#if defined(__SANITIZE_ADDRESS__)
#define QUILLO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// `__has_feature` is tested in a nested `#if` because a compiler without it could not parse
// `__has_feature(address_sanitizer)`, even behind an `&&`.
#define QUILLO_SANITIZED 1
#endif
#endif
#ifdef QUILLO_SANITIZED
// From day 0 the steps of 13 end at 9026056, so the last day number, 9026059, is not visited by
// this walk; KnownDayNumbers checks it directly.
constexpr int kStride = 13;
#else
constexpr int kStride = 1;
#endif

namespace {

// `date::sys_days` counts from 1 January 1970, so a day number minus this constant is its count:
// 2451545 - 2440588 = 10957, which is 1 January 2000.
constexpr JulianDay kUnixEpochDay = 2440588;  // 1 January 1970

// The library settings are globals that the tests change freely. They go back to their start
// values both before and after each test, so no order of tests matters; the host is reset as well
// because the century test sets its clock.
class DateStrings : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    TestResetHost();
  }
  static void Reset() {
    DateFormat = 0;
    CenturyOn = false;
    CenturyBase = 1900;
  }
};

// DateToStandard rewrites its argument, so the literal is first copied into a ShortString. The
// result depends on the DateFormat in force at the call.
std::string Standardised(const char* text) {
  ShortString date(text);
  DateToStandard(date);
  return StdText(date);
}

std::string Localised(const char* text) {
  ShortString date(text);
  DateToLocal(date);
  return StdText(date);
}

TEST_F(DateStrings, NumberFieldsFollowTheReadingRule) {
  struct Case {
    const char* field;
    bool readable;
    int32_t value;
  };
  // The limits come from the overflow test made before each digit. For "2147483648" the first nine
  // digits give 214748364, more than (2147483647 - 8) / 10 = 214748363, so the field is refused;
  // with a final 7 the quotient is 214748364 and it passes. Hexadecimal may fill 32 bits, so
  // "$FFFFFFFF" reads as -1. The sign stands before the "$".
  const Case cases[] = {
      {"12", true, 12},     {" 5", true, 5},      {"  +7", true, 7},    {"-3", true, -3},
      {"$1F", true, 31},    {"$c", true, 12},     {"-$10", true, -16},  {"0096", true, 96},
      {"", false, 0},       {"   ", false, 0},    {"5 ", false, 0},     {"1a", false, 0},
      {"$", false, 0},      {"-", false, 0},      {"+ 5", false, 0},    {"$G", false, 0},
      {"1.5", false, 0},    {"1/", false, 0},     {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"$FFFFFFFF", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // No row expects 1234, so a reader that returned true without storing a value would be caught.
    int32_t value = 1234;
    EXPECT_EQ(ReadNumberField(c.field, value), c.readable);
    if (c.readable) {
      EXPECT_EQ(value, c.value);
    }
    // Unreadable rows carry the value 0 because that is what NumberFieldOrZero makes of them; this
    // check therefore needs no condition.
    EXPECT_EQ(NumberFieldOrZero(c.field), c.value);
  }
}

TEST_F(DateStrings, SpacesBecomeZerosOrGo) {
  // A trailing blank also becomes a zero, so "96 " turns into "960". SpacesToZeros keeps the
  // length, while DeleteSpaces shortens the text.
  ShortString text(" 1/ 5/96 ");
  SpacesToZeros(text);
  EXPECT_EQ(StdText(text), "01/05/960");
  text = " 9: 5 :07";
  DeleteSpaces(text);
  EXPECT_EQ(StdText(text), "9:5:07");
}

TEST_F(DateStrings, CenturyComesFromTheSystemDateAtStartUp) {
  TestSetClock(1996, 1, 22, 14, 5, 9, 0);
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  host::GetDate(year, month, day);
  // The expectations below hold only when the host reports the date just set; otherwise the test
  // is skipped instead of failing on the real date.
  if (year != 1996) GTEST_SKIP() << "the host's test clock is not there yet";
  RecordCenturyBase();
  EXPECT_EQ(CenturyBase, 1900);
  EXPECT_EQ(CenturyOf(), 1900);
  EXPECT_EQ(StdText(CenturyDigits()), "19");
  // With CenturyOn false DateToday passes 1996 % 100 = 96. DateFrom adds CenturyBase to get 1996
  // for the leap-year check, then keeps the last two digits for the text.
  EXPECT_EQ(StdText(DateToday()), "01/22/96");
  DateFormat = 5;
  EXPECT_EQ(StdText(DateToday()), "22.01.96");
  CenturyOn = true;
  EXPECT_EQ(StdText(DateToday()), "22.01.1996");

  TestSetClock(2000, 2, 29, 0, 0, 0, 0);
  // The century must be recorded before DateToday here. The year goes to DateFrom as 0, and 0 +
  // 2000 is a leap year; with the base still 1900, 29 February 1900 would be refused and end the
  // program.
  RecordCenturyBase();
  EXPECT_EQ(CenturyBase, 2000);
  EXPECT_EQ(StdText(CenturyDigits()), "20");
  CenturyOn = false;
  DateFormat = 0;
  EXPECT_EQ(StdText(DateToday()), "02/29/00");
}

TEST_F(DateStrings, ToStandardSplitsAtTheStrongestSeparator) {
  struct Case {
    uint8_t format;
    const char* local;
    const char* standard;
  };
  // The format chooses which field goes where. With format 1, "96-1-22" gives the fields 96, 1 and
  // 22, and the order 1, 2, 0 writes "01/22/96". Padding depends on the length of a field, not on
  // its content: the empty fields of "/5/" become "00", but two blanks already fill their field
  // and stay.
  const Case cases[] = {
      {0, "1/5/96", "01/05/96"},
      {5, "25.12.1996", "12/25/1996"},
      {1, "96-1-22", "01/22/96"},
      {1, "1996.01.22", "01/22/1996"},
      {2, "22/1/96", "01/22/96"},
      {3, "22-01-96", "01/22/96"},
      {8, "22.01.96", "01/22/96"},
      {0, "01x22x96", "01x22x96"},        // no separator: left as it is
      {0, "01/22-96", "01/2/00/96"},      // "-" wins; the first field keeps 4 characters
      {0, "01/22", "01/00/22"},           // one separator: the second field is empty
      {0, "/5/", "00/05/00"},
      {0, "12345/6/7", "1234/06/07"},
      {0, "01/22/19960", "01/22/1996"},   // cut to 10 characters first
      {0, "  /  /  ", "  /  /  "},        // a blank date stays blank
      {4, "1.2.3", "02/01/03"},
      {9, "1/2/3", "02/01/03"},           // any other format: day, month, year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " format " + std::to_string(c.format));
    DateFormat = c.format;
    EXPECT_EQ(Standardised(c.local), c.standard);
  }
}

TEST_F(DateStrings, ToLocalWritesTheYearInTheCenturyOnWidth) {
  struct Case {
    uint8_t format;
    bool century_on;
    const char* standard;
    const char* local;
  };
  // Format 0 returns before CenturyOn is looked at, so a four-digit year survives there. The other
  // formats copy two or four characters from place 7: "1996" is cut to "19" at width two, and "96"
  // stays "96" at width four because the copy stops at the end of the text.
  const Case cases[] = {
      {0, false, "01/22/96", "01/22/96"},     {0, false, "01/22/1996", "01/22/1996"},
      {1, false, "01/22/96", "96.01.22"},     {1, true, "01/22/1996", "1996.01.22"},
      {1, false, "01/22/1996", "19.01.22"},   // the text's year is cut to two characters
      {2, false, "01/22/96", "22/01/96"},     {3, false, "01/22/96", "22-01-96"},
      {4, false, "01/22/96", "22.01.96"},     {5, true, "01/22/1996", "22.01.1996"},
      {6, false, "01/22/96", "22.01.96"},     {7, false, "01/22/96", "22.01.96"},
      {8, false, "01/22/96", "22.01.96"},     {9, false, "01/22/96", "22/01/96"},
      {5, true, "01/22/96", "22.01.96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.standard) + " format " + std::to_string(c.format));
    DateFormat = c.format;
    CenturyOn = c.century_on;
    EXPECT_EQ(Localised(c.standard), c.local);
  }
}

TEST_F(DateStrings, LeapYearsAreGregorianWithoutTheFourThousandYearRule) {
  // IsLeapYear takes the number as it stands, without allowing for the missing year 0. So -4 is a
  // leap year here, while the day numbers give the long year to -1 and -5. They also differ at
  // 4000, common for the day numbers, and at 1500, which has 366 days in their Julian part.
  const int leap[] = {2000, 1996, 4000, 8000, 0, -4, -400, 1600, 4};
  const int common[] = {1900, 1997, 2100, -100, -1, -1900, 1, 1500};
  for (int year : leap) EXPECT_TRUE(IsLeapYear(static_cast<int16_t>(year))) << year;
  for (int year : common) EXPECT_FALSE(IsLeapYear(static_cast<int16_t>(year))) << year;
}

TEST_F(DateStrings, ValidityOfTypedDates) {
  struct Case {
    uint8_t format;
    int16_t century;
    const char* date;
    bool valid;
  };
  // The date is standardised first, then read at fixed places. "1/22/996" becomes nine characters
  // long and fails on length. "01/22-96" becomes "01/2/00/96", whose day reads "2/". A leading
  // blank in a field is readable, a trailing one is not. Without a separator nothing is reordered,
  // so "01x22x96" is month, day, year in any format. "02/29/00" depends on the century: 1900 is
  // common, 2000 is leap.
  const Case cases[] = {
      {0, 1900, "1/22/96", true},      {0, 1900, "01-22-1996", true},   {0, 1900, "01.22.96", true},
      {0, 1900, "02/29/00", false},    {0, 2000, "02/29/00", true},     {0, 1900, "02/29/2000", true},
      {0, 1900, "13/01/96", false},    {0, 1900, "04/31/96", false},    {0, 1900, "1/22/996", false},
      {0, 1900, "01/22", false},       {0, 1900, "01/22/19960", true},  {0, 1900, "01x22x96", true},
      {5, 1900, "01x22x96", true},     {1, 1900, "01x22x96", true},     {0, 1900, "01/ 5/96", true},
      {0, 1900, "01/5 /96", false},    {0, 1900, "01/22-96", false},    {0, 1900, "02/30/96", false},
      {0, 1900, "02/29/96", true},     {0, 1900, "02/29/97", false},    {0, 1900, "00/10/96", false},
      {0, 1900, "12/00/96", false},    {0, 1900, "12/32/96", false},    {0, 1900, "06/31/96", false},
      {0, 1900, "09/31/96", false},    {0, 1900, "11/31/96", false},    {0, 1900, "12/31/96", true},
      {0, 1900, "02/29/4000", true},   {0, 1900, "$C/01/96", true},     {0, 1900, "", false},
      {0, 1900, "  /  /  ", false},    {5, 1900, "22.01.96", true},     {5, 1900, "01/22/96", false},
      {1, 1900, "96.01.22", true},     {3, 1900, "22-1-1996", true},    {0, 1900, "01/22/-999", false},  // the "-" of the year is a separator
      {0, 1900, "01/22/ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " format " + std::to_string(c.format) + " century " +
                 std::to_string(c.century));
    DateFormat = c.format;
    CenturyBase = c.century;
    EXPECT_EQ(IsValidDate(c.date), c.valid);
  }
}

TEST_F(DateStrings, SplitReadsTheFixedPlaces) {
  struct Case {
    const char* date;
    int year, month, day;
  };
  // DateSplit expects the standard form and does not validate. It turns blanks into zeros first,
  // so "1 /2 /96" reads as 10 and 20, though IsValidDate would refuse it. Unreadable fields count
  // as 0. The century is added only to a text of exactly 8 characters: "01/22/199" has 9 and stays
  // year 199. The "-" of "-999" is a sign here, as nothing is split at separators.
  const Case cases[] = {
      {"01/22/96", 1996, 1, 22},  {"01/22/1996", 1996, 1, 22}, {"1 /2 /96", 1996, 10, 20},
      {"ab/cd/ef", 1900, 0, 0},   {"01/22/199", 199, 1, 22},  {"12/31/-999", -999, 12, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const DateParts parts = DateSplit(c.date);
    EXPECT_EQ(parts.Year, c.year);
    EXPECT_EQ(parts.Month, c.month);
    EXPECT_EQ(parts.Day, c.day);
  }
}

TEST_F(DateStrings, KnownDayNumbers) {
  struct Case {
    int year, month, day;
    JulianDay number;
  };
  // The rows stand on both sides of each break. For 4 October 1582 the Julian count is 2299160 and
  // its Gregorian shift gives 2299150, below 2299161, so the Julian count is kept. For 15 October
  // the Julian count is 2299171 and the shift gives 2299161, so the Gregorian one is used.
  const Case cases[] = {
      {-4713, 1, 1, 0},          {-1, 12, 31, 1721423},     {1, 1, 1, 1721424},
      {1582, 10, 4, 2299160},    {1582, 10, 15, 2299161},   {1900, 1, 1, 2415021},
      {1996, 1, 22, 2450105},    {1999, 12, 31, 2451544},   {2000, 1, 1, 2451545},
      {2000, 2, 28, 2451603},    {2000, 3, 1, 2451605},     {4000, 3, 1, 3182089},
      {20000, 6, 3, 9026059},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    const DateParts parts{static_cast<int16_t>(c.year), static_cast<uint8_t>(c.month), static_cast<uint8_t>(c.day)};
    EXPECT_EQ(JulianFromParts(parts), c.number);
    const DateParts back = PartsFromJulian(c.number);
    EXPECT_EQ(back.Year, c.year);
    EXPECT_EQ(back.Month, c.month);
    EXPECT_EQ(back.Day, c.day);
  }
}

TEST_F(DateStrings, CalendarQuirksOfTheDayNumbers) {
  // Year 0 counts as 1 BC.
  EXPECT_EQ(JulianFromParts({0, 6, 1}), JulianFromParts({-1, 6, 1}));
  // The ten days that the change of calendar skipped count on in the
  // Julian calendar and come back as 15 to 24 October.
  for (int day = 5; day <= 14; ++day) {
    // For 5 October the Julian count is 2299161, but shifted it is 2299151, below the first
    // Gregorian day, so the unshifted number is returned. PartsFromJulian sees a number from
    // 2299161 on and reads it as Gregorian, which gives 15 October.
    const JulianDay number = JulianFromParts({1582, 10, static_cast<uint8_t>(day)});
    EXPECT_EQ(number, 2299161 + day - 5);
    const DateParts back = PartsFromJulian(number);
    EXPECT_EQ(back.Month, 10);
    EXPECT_EQ(back.Day, day + 10);
  }
  // 29 February 4000 passes the test of a typed date but is 1 March for
  // the day numbers.
  EXPECT_TRUE(IsValidDate("02/29/4000"));
  // February is reckoned with the year before. 29 February 4000 therefore uses 3999 / 4000 = 0,
  // while 1 March uses 4000 / 4000 = 1 and loses a day; both arrive at 3182089.
  EXPECT_EQ(DateToJulian("02/29/4000"), 3182089);
  EXPECT_EQ(DateToJulian("03/01/4000"), 3182089);
}

// The length of every year of the day numbers' calendar: Julian leap
// years every fourth year before 1582 (1 BC, 5 BC ... counted without a
// year 0), Gregorian ones after, and common years 4000, 8000, 12000 and
// 16000 beyond what the independent calendar knows.
TEST_F(DateStrings, LengthOfEveryYearOfTheDayNumbers) {
  for (int year = -4712; year < 20000; ++year) {
    // Year 0 has the same numbers as year -1, and 1582 is ten days short, so neither fits the rule
    // below. 1582 is checked after the loop.
    if (year == 0 || year == 1582) continue;
    const int16_t y = static_cast<int16_t>(year);
    // The year after -1 must be 1: year 0 counts as -1 again and would give a length of 0.
    const int16_t next = static_cast<int16_t>(year == -1 ? 1 : year + 1);
    const int32_t length = JulianFromParts({next, 1, 1}) - JulianFromParts({y, 1, 1});
    bool leap = false;
    if (year < 1582) {
      // Adding 1 to a negative year closes the gap of the missing year 0, so -1 becomes 0 and -5
      // becomes -4, both divisible by 4.
      leap = (year < 0 ? year + 1 : year) % 4 == 0;
    } else {
      leap = IsLeapYear(y) && year % 4000 != 0;
    }
    ASSERT_EQ(length, leap ? 366 : 365) << year;
  }
  EXPECT_EQ(JulianFromParts({1583, 1, 1}) - JulianFromParts({1582, 1, 1}), 355);  // ten days skipped
}

// Every day number converts to its parts and back; the parts are those of
// the Julian calendar up to 4 October 1582 and of the Gregorian calendar
// from 15 October 1582 to the end of 3999, by an independent calendar
// library; the weekday of every date written with a four-digit year is the
// Gregorian weekday of that date.
TEST_F(DateStrings, EveryDayNumberAgainstAnIndependentCalendar) {
  const JulianDay last_checked_gregorian = 3182029;  // 31 December 3999
  for (JulianDay n = 0; n <= kLastJulianDay; n += kStride) {
    const DateParts parts = PartsFromJulian(n);
    // The round trip works for each number because PartsFromJulian never yields 5 to 14 October
    // 1582, the dates that share their numbers with 15 to 24 October.
    ASSERT_EQ(JulianFromParts(parts), n) << parts.Year << "-" << int(parts.Month) << "-" << int(parts.Day);
    // From the year 4000 on the two calendars part, since the library has a 29 February 4000 and
    // the day numbers do not. Later numbers are checked by the round trip alone.
    if (n > last_checked_gregorian) continue;
    const date::sys_days day{date::days{n - kUnixEpochDay}};
    int year = 0;
    unsigned month = 0;
    unsigned day_of_month = 0;
    // The same count of days is read through the Julian type before the change of calendar and
    // through the Gregorian type after it, matching the switch in PartsFromJulian.
    if (n < 2299161) {
      const julian::year_month_day julian_date{day};
      year = static_cast<int>(julian_date.year());
      if (year <= 0) --year;  // no year 0: 1 BC is year -1
      month = static_cast<unsigned>(julian_date.month());
      day_of_month = static_cast<unsigned>(julian_date.day());
    } else {
      const date::year_month_day gregorian_date{day};
      year = static_cast<int>(gregorian_date.year());
      month = static_cast<unsigned>(gregorian_date.month());
      day_of_month = static_cast<unsigned>(gregorian_date.day());
    }
    ASSERT_EQ(parts.Year, year) << n;
    ASSERT_EQ(parts.Month, month) << n;
    ASSERT_EQ(parts.Day, day_of_month) << n;
  }
}

// Texts too, for every day of the years 1 to 9999: with two-digit years
// read in the century of the date, and with four-digit years from 1000 on.
// (A year BC has no text that reads back: its "-" is taken for a
// separator; a year beyond 9999 is cut to four digits.)
void CheckEveryDayThroughItsText() {
  const JulianDay first = 1721424;  // 1 January 1
  const JulianDay last = 5373484;   // 31 December 9999
  for (JulianDay n = first; n <= last; n += kStride) {
    const DateParts parts = PartsFromJulian(n);
    // 29 February 1500 is such a day: the day numbers have it, but IsLeapYear follows the
    // Gregorian rule and says no. Its text is not valid, and passing it to DateToJulian would end
    // the program, so only the refusal is checked.
    const bool julian_only_leap_day = parts.Month == 2 && parts.Day == 29 && !IsLeapYear(parts.Year);
    {
      CenturyOn = false;
      // A two-digit text loses its century, so the base is set from the date itself: for 1996 it
      // is 1900, and for the year 5 it is 0, so that "05" reads back as 5.
      CenturyBase = static_cast<int16_t>(parts.Year / 100 * 100);
      const ShortString text = DateFromJulian(n);
      ASSERT_EQ(text.Length(), 8) << n;
      if (julian_only_leap_day) {
        ASSERT_FALSE(IsValidDate(text)) << StdText(text);
      } else {
        ASSERT_EQ(DateToJulian(text), n) << StdText(text);
      }
    }
    // DateFromJulian does not pad a full year, so a year below 1000 gives fewer than 10 characters
    // and cannot be read back as a four-digit year.
    if (parts.Year >= 1000 && parts.Year <= 9999) {
      CenturyOn = true;
      const ShortString text = DateFromJulian(n);
      ASSERT_EQ(text.Length(), 10) << n;
      if (julian_only_leap_day) {
        ASSERT_FALSE(IsValidDate(text)) << StdText(text);
      } else {
        ASSERT_EQ(DateToJulian(text), n) << StdText(text);
      }
      // The fields are taken as a Gregorian date even before 1582, because WeekDay is expected to
      // go by the written date and not by the day number.
      const date::year_month_day named{date::year{parts.Year}, date::month{parts.Month}, date::day{parts.Day}};
      // `c_encoding` counts from Sunday as 0, and the result wanted here counts from Sunday as 1:
      // 22 January 1996, a Monday, gives 2.
      const unsigned weekday = date::weekday{date::sys_days{named}}.c_encoding() + 1;
      ASSERT_EQ(WeekDay(text), static_cast<int>(weekday)) << StdText(text);
    }
  }
}

TEST_F(DateStrings, EveryDayNumberThroughItsText) {
  // DateToJulian ends the program on a date it refuses. Running the walk inside the report turns
  // that into a failed expectation that shows the refused text.
  const FatalReport report = RunReportingFatal([] { CheckEveryDayThroughItsText(); });
  EXPECT_FALSE(report.ended) << report.context;
}

TEST_F(DateStrings, SameDayWithEitherYearWidth) {
  EXPECT_EQ(DateToJulian("01/22/1996"), 2450105);
  EXPECT_EQ(DateToJulian("01/22/96"), 2450105);
  // The text is cut to 10 characters before it is checked, so the last 0 is dropped and the year
  // is 1996.
  EXPECT_EQ(DateToJulian("01/22/19960"), 2450105);
  EXPECT_EQ(DateToJulian("01x22x96"), 2450105);
  EXPECT_EQ(DateToJulian("03/01/2000") - DateToJulian("02/28/2000"), 2);
  DateFormat = 5;
  // Format 5 puts the day first, but a text without a separator is not reordered and still reads
  // as month, day, year.
  EXPECT_EQ(DateToJulian("01x22x96"), 2450105);
  EXPECT_EQ(DateToJulian("22.1.96"), 2450105);
}

TEST_F(DateStrings, FromJulianInTheLocalForm) {
  struct Case {
    uint8_t format;
    bool century_on;
    int16_t century;
    JulianDay number;
    const char* text;
  };
  // The century plays no part in this direction, as the first two rows show. With CenturyOn the
  // year is written in full and the text is then cut to 10 characters: "01/01/-4713" ends as
  // "-471". Without it the last two digits of the magnitude are used, 4713 % 100 = 13.
  const Case cases[] = {
      {0, false, 1900, 2451545, "01/01/00"},  {0, false, 2000, 2451545, "01/01/00"},
      {0, false, 1900, 2450105, "01/22/96"},  {0, true, 1900, 2450105, "01/22/1996"},
      {5, false, 1900, 2450105, "22.01.96"},  {5, true, 1900, 2450105, "22.01.1996"},
      {1, true, 1900, 2450105, "1996.01.22"}, {3, false, 1900, 2450105, "22-01-96"},
      {0, true, 1900, 0, "01/01/-471"},       {0, false, 1900, 0, "01/01/13"},
      {0, true, 1900, 9026059, "06/03/2000"},  // the five-digit year is cut
      {0, true, 1900, 1721424, "01/01/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " format " + std::to_string(c.format));
    DateFormat = c.format;
    CenturyOn = c.century_on;
    CenturyBase = c.century;
    EXPECT_EQ(StdText(DateFromJulian(c.number)), c.text);
  }
}

TEST_F(DateStrings, DateFromBuildsTheLocalForm) {
  struct Case {
    uint8_t format;
    bool century_on;
    int16_t year;
    int8_t month, day;
    const char* text;
  };
  // Only a year up to 99 gets the century added and may be shortened. 1996 therefore keeps four
  // digits with CenturyOn false, and 150 is not moved into a century but filled up to "0150".
  const Case cases[] = {
      {0, false, 96, 4, 31, "04/31/96"},    // the 31st of a short month passes
      {0, false, 96, 2, 29, "02/29/96"},    {0, true, 96, 1, 22, "01/22/1996"},
      {0, false, 1996, 1, 22, "01/22/1996"}, {5, false, 96, 1, 22, "22.01.96"},
      {5, true, 1996, 12, 5, "05.12.1996"},  {1, true, 1996, 1, 2, "1996.01.02"},
      {0, true, 150, 3, 1, "03/01/0150"},
      {0, false, 0, 2, 29, "02/29/00"},      // year 0 is 2000 in the century 2000: a leap year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    DateFormat = c.format;
    CenturyOn = c.century_on;
    // Year 0 needs the base 2000 for its row: with 1900 it would be 29 February of a common year,
    // and DateFrom would end the program.
    CenturyBase = c.year == 0 ? 2000 : 1900;
    const FatalReport report = RunReportingFatal([&] { EXPECT_EQ(StdText(DateFrom(c.year, c.month, c.day)), c.text); });
    EXPECT_FALSE(report.ended) << report.context;
  }
}

TEST_F(DateStrings, ImpossibleArgumentsEndWithError220) {
  struct Case {
    uint8_t format;
    bool century_on;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // reads the settings when it runs, so the loop sets them first.
    void (*routine)();
    const char* context;
  };
  // The context shows the arguments as the routine holds them. DateFrom lists year, month, day,
  // with the year in the width CenturyOn gives: 97 or 1997. DateToJulian shows the text cut to 10
  // characters but still in its local form, as "31.04.96" shows. Month -1 already fills two
  // characters, so it gets no zero.
  const Case cases[] = {
      {0, false, [] { DateFromJulian(-1); }, "[DateFromJulian(-1)]"},
      {0, false, [] { DateFromJulian(9026060); }, "[DateFromJulian(9026060)]"},
      {0, false, [] { DateFromJulian(-2147483647 - 1); }, "[DateFromJulian(-2147483648)]"},
      {0, false, [] { DateFrom(97, 2, 29); }, "[DateFrom(97,02,29)]"},
      {0, true, [] { DateFrom(97, 2, 29); }, "[DateFrom(1997,02,29)]"},
      {0, false, [] { DateFrom(1900, 2, 29); }, "[DateFrom(1900,02,29)]"},
      {0, false, [] { DateFrom(96, 13, 1); }, "[DateFrom(96,13,01)]"},
      {0, false, [] { DateFrom(96, 0, 1); }, "[DateFrom(96,00,01)]"},
      {0, false, [] { DateFrom(96, 1, 32); }, "[DateFrom(96,01,32)]"},
      {0, false, [] { DateFrom(96, -1, 5); }, "[DateFrom(96,-1,05)]"},
      {0, false, [] { DateToJulian("13/45/96"); }, "[DateToJulian(13/45/96)]"},
      {0, false, [] { DateToJulian("02/29/1900"); }, "[DateToJulian(02/29/1900)]"},
      {0, false, [] { DateToJulian("01/32/199600"); }, "[DateToJulian(01/32/1996)]"},
      {0, false, [] { DateToJulian(""); }, "[DateToJulian()]"},
      {5, false, [] { DateToJulian("31.04.96"); }, "[DateToJulian(31.04.96)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    DateFormat = c.format;
    CenturyOn = c.century_on;
    const FatalReport report = RunReportingFatal(c.routine);
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(report.code, 220);
    EXPECT_EQ(report.context, c.context);
  }
}

TEST_F(DateStrings, DayNumbersFarOutsideTheCalendarStayDefined) {
  // No caller passes these; the arithmetic wraps as fixed-width registers
  // did instead of overflowing.
  for (const JulianDay n : {-2147483647 - 1, -1, 2147483647, 100000000, -100000000}) {
    const DateParts parts = PartsFromJulian(n);
    (void)parts;
  }
  // These are the ends of the 16-bit year. JulianFromParts needs no wrapping helpers: its largest
  // product, 1461 * (32767 + 4716) = 54762663, fits easily in 32 bits.
  for (const int year : {-32768, 32767}) {
    for (const int month : {1, 2, 12, 255}) {
      (void)JulianFromParts({static_cast<int16_t>(year), static_cast<uint8_t>(month), 255});
    }
  }
}

}  // namespace
