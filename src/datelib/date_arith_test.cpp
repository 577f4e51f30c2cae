// Date arithmetic and calendar fields: moving by days across month, year
// and century ends, the weekday, the fields of blank dates, and the
// leap years of the day numbers' calendar.
#include "datelib/date_arith.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fatal_report.h"
#include "support/short_text.h"

namespace {

// The date routines read their format and century from globals, so each test starts from
// month-first dates in the 1900s and leaves the same behind.
class DateArith : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    DateFormat = 0;
    CenturyOn = false;
    CenturyBase = 1900;
  }
};

TEST_F(DateArith, DatePlusMovesAcrossMonthsYearsAndCenturies) {
  struct Case {
    uint8_t format;
    bool century_on;
    const char* date;
    int16_t days;
    const char* result;
  };
  // Two-digit results drop the century: 32767 days after 1 January 1996 falls in 2085 and -32768
  // days in 1906. Zero days still turns spaces into zeros but pads nothing, while a real move
  // rewrites month and day with two digits. The day after 4 October 1582 is the 15th, and 4000 has
  // no 29 February in the day numbers.
  const Case cases[] = {
      {0, false, "12/31/96", 1, "01/01/97"},     {0, false, "02/28/96", 1, "02/29/96"},
      {0, false, "02/28/97", 1, "03/01/97"},     {0, false, "03/01/96", -1, "02/29/96"},
      {0, false, "12/31/99", 1, "01/01/00"},     {0, false, "12/31/1999", 1, "01/01/2000"},
      {0, false, "1/5/96", 0, "1/5/96"},         {0, false, "1/ 5/96", 0, "1/05/96"},
      {0, false, "13/45/96", 0, "13/45/96"},     // no days: not even tested
      {0, false, "1/5/96", 1, "01/06/96"},       {0, false, "01/01/96", 366, "01/01/97"},
      {0, false, "01/01/96", 32767, "09/17/85"}, {0, false, "01/01/96", -32768, "04/15/06"},
      {5, false, "31.12.96", 1, "01.01.97"},     {5, true, "31.12.1996", 1, "01.01.1997"},
      {1, false, "96.02.28", 2, "96.03.01"},     {3, false, "28-02-97", 1, "01-03-97"},
      {0, false, "10/04/1582", 1, "10/15/1582"}, {0, false, "10/15/1582", -1, "10/04/1582"},
      {0, false, "02/28/4000", 1, "03/01/4000"}, {0, false, "02/28/2000", 1, "02/29/2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " + " + std::to_string(c.days));
    // The format has to be set before the call, since it decides both how the argument is read and
    // how the result is written.
    DateFormat = c.format;
    CenturyOn = c.century_on;
    EXPECT_EQ(StdText(DatePlus(c.date, c.days)), c.result);
  }
}

TEST_F(DateArith, DateDiffCountsDayNumbers) {
  // 1996 is a leap year, so its first day lies 366 days before that of 1997.
  EXPECT_EQ(DateDiff("01/01/97", "01/01/96"), 366);
  EXPECT_EQ(DateDiff("01/01/96", "01/01/97"), -366);
  EXPECT_EQ(DateDiff("01/22/1996", "01/22/96"), 0);
  EXPECT_EQ(DateDiff("10/15/1582", "10/04/1582"), 1);
  // 29 February 4000 passes the validity test but shares its day number with 1 March, hence a
  // difference of 0.
  EXPECT_EQ(DateDiff("03/01/4000", "02/29/4000"), 0);
  // 100 years of 365 days plus 24 leap days, 1904 to 1996; 1900 itself has none.
  EXPECT_EQ(DateDiff("01/01/2000", "01/01/1900"), 36524);
  EXPECT_EQ(DateDiff("01/01/96", "01/01/199612"), 0);  // cut to 10 characters first
}

TEST_F(DateArith, InvalidDatesEndWithError220) {
  struct Case {
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*routine)();
    const char* context;
  };
  // DatePlus turns spaces into zeros before it checks, so "2/30/ 96" is reported as "2/30/096".
  // DayOfYear and DaysInYear do no check of their own: the bad date reaches DateDiff, whose name
  // then appears in the report.
  const Case cases[] = {
      {[] { DatePlus("13/45/96", 1); }, "[DatePlus(13/45/96,1)]"},
      {[] { DatePlus("2/30/ 96", -7); }, "[DatePlus(2/30/096,-7)]"},
      {[] { DatePlus("02/29/97", -32768); }, "[DatePlus(02/29/97,-32768)]"},
      {[] { DateDiff("02/30/96", "01/01/96"); }, "[DateDiff(02/30/96,01/01/96)]"},
      {[] { DateDiff("01/01/96", "xx"); }, "[DateDiff(01/01/96,xx)]"},
      {[] { DayOfYear("02/30/96"); }, "[DateDiff(02/30/96,01/01/96)]"},
      {[] { DaysInYear("02/30/1996"); }, "[DateDiff(02/30/1996,01/01/1996)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    const FatalReport report = RunReportingFatal(c.routine);
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(report.code, 220);
    EXPECT_EQ(report.context, c.context);
  }
}

// The first of the year that DayOfYear counts from is written in the
// order and separator of each format (Quebec keeps "/"); only the report
// of an invalid date shows it.
TEST_F(DateArith, DayOfYearReportsItsFirstOfYearInTheFormat) {
  struct Case {
    uint8_t format;
    bool century_on;
    const char* date;
    const char* context;
  };
  // The year of the first day comes from YearText, so with CenturyOn it has four digits even
  // though the date was given with two. The date itself is reported as it was passed. Format 7
  // takes the default branch, which writes slashes.
  const Case cases[] = {
      {0, false, "02/30/96", "[DateDiff(02/30/96,01/01/96)]"},
      {1, false, "96.02.30", "[DateDiff(96.02.30,96.01.01)]"},
      {2, false, "30/02/96", "[DateDiff(30/02/96,01/01/96)]"},
      {3, false, "30-02-96", "[DateDiff(30-02-96,01-01-96)]"},
      {4, false, "30.02.96", "[DateDiff(30.02.96,01.01.96)]"},
      {5, true, "30.02.96", "[DateDiff(30.02.96,01.01.1996)]"},
      {6, false, "30.02.96", "[DateDiff(30.02.96,01.01.96)]"},
      {7, false, "30.02.96", "[DateDiff(30.02.96,01/01/96)]"},
      {8, false, "30.02.96", "[DateDiff(30.02.96,01.01.96)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    DateFormat = c.format;
    CenturyOn = c.century_on;
    // The lambda captures the row, so the format and century set above are in effect when the date
    // is read.
    const FatalReport report = RunReportingFatal([&] { DayOfYear(c.date); });
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(report.code, 220);
    EXPECT_EQ(report.context, c.context);
  }
}

TEST_F(DateArith, WeekDayIsGregorianForEveryDate) {
  struct Case {
    int16_t century;
    const char* date;
    int weekday;
  };
  // 1 January 2000 exercises the borrow from the century: January counts as month 13 of 1999, so h
  // = 1 + 36 + 99 + 24 + 4 - 38 = 126, whose remainder 0 becomes 7, Saturday. 4 and 15 October
  // 1582 are neighbours in day numbers, yet here they lie 11 days apart, Monday and Friday.
  // Likewise 29 February and 1 March 4000 get different weekdays.
  const Case cases[] = {
      {1900, "01/22/96", 2},   {1900, "01/01/00", 2},   {2000, "01/01/00", 7},
      {1900, "10/04/1582", 2}, {1900, "10/15/1582", 6}, {1900, "02/29/2000", 3},
      {1900, "03/01/2000", 4}, {1900, "01/01/2001", 2}, {1900, "12/31/1999", 6},
      {1900, "01/01/1600", 7}, {1900, "02/29/4000", 3}, {1900, "03/01/4000", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    // Only rows with a two-digit year depend on the base; the others carry their century.
    CenturyBase = c.century;
    EXPECT_EQ(WeekDay(c.date), c.weekday);
  }
  // Whatever the text, the answer is a weekday.
  for (const char* nonsense : {"", "ab/cd/ef", "-9/-9/-9", "$F/$F/$FFF", "  /  /  "}) {
    const int weekday = WeekDay(nonsense);
    EXPECT_GE(weekday, 1) << nonsense;
    EXPECT_LE(weekday, 7) << nonsense;
  }
}

TEST_F(DateArith, FieldsOfADate) {
  struct Case {
    uint8_t format;
    bool century_on;
    const char* date;
    int month, day, year;
    const char* day_text;
    const char* year_text;
  };
  // YearOf returns the digits as written, so "96" stays 96 even where CenturyOn makes YearText
  // give "1996". DayText drops a leading zero. Blank fields count as 0 but give blank texts of two
  // and four spaces, and letters are copied into the texts unchecked.
  const Case cases[] = {
      {0, false, "01/05/96", 1, 5, 96, "5", "96"},
      {0, true, "01/05/96", 1, 5, 96, "5", "1996"},
      {0, false, "01/05/1996", 1, 5, 1996, "5", "1996"},
      {0, true, "01/15/1996", 1, 15, 1996, "15", "1996"},
      {5, false, "22.1.96", 1, 22, 96, "22", "96"},
      {1, false, "96.12.31", 12, 31, 96, "31", "96"},
      {0, false, "  /  /  ", 0, 0, 0, "  ", "    "},
      {5, false, "  .  .  ", 0, 0, 0, "  ", "    "},
      {0, false, "ab/cd/ef", 0, 0, 0, "cd", "ef"},
      {0, false, "", 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    DateFormat = c.format;
    CenturyOn = c.century_on;
    EXPECT_EQ(MonthOf(c.date), c.month);
    EXPECT_EQ(DayOf(c.date), c.day);
    EXPECT_EQ(YearOf(c.date), c.year);
    EXPECT_EQ(StdText(DayText(c.date)), c.day_text);
    EXPECT_EQ(StdText(YearText(c.date)), c.year_text);
  }
}

TEST_F(DateArith, DaysInMonthTestsTheYearAsWritten) {
  struct Case {
    int16_t century;
    const char* date;
    int days;
  };
  // A two-digit "00" is tested as year 0 and gets 29 days under either base, while "1900" gets 28.
  // The year 4000 has 29 here, unlike in the day numbers. A month that is out of range or
  // unreadable has 0 days.
  const Case cases[] = {
      {1900, "02/01/00", 29}, {2000, "02/01/00", 29}, {1900, "02/01/1900", 28}, {1900, "02/01/2000", 29},
      {1900, "02/01/97", 28}, {1900, "01/01/97", 31}, {1900, "04/01/97", 30},   {1900, "12/01/97", 31},
      {1900, "02/01/4000", 29}, {1900, "13/01/97", 0}, {1900, "xx/01/97", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    CenturyBase = c.century;
    EXPECT_EQ(DaysInMonth(c.date), c.days);
  }
}

TEST_F(DateArith, DayOfYearInEveryFormat) {
  struct Case {
    uint8_t format;
    bool century_on;
    const char* date;
    int day_of_year;
  };
  // 1 March is day 31 + 28 + 1 = 60 in 1997 and day 61 in 1996. The last day of 4000 is 365, and
  // that of 1500 is 366 because the Julian calendar still made it a leap year.
  const Case cases[] = {
      {0, false, "12/31/96", 366}, {0, false, "03/01/97", 60},   {0, false, "01/01/96", 1},
      {0, true, "12/31/96", 366},  {0, false, "12/31/1996", 366}, {1, false, "96.12.31", 366},
      {2, false, "31/12/96", 366}, {3, false, "31-12-96", 366},  {4, false, "31.12.96", 366},
      {5, true, "31.12.1996", 366}, {6, false, "01.03.97", 60},  {7, false, "01.03.96", 61},
      {8, false, "31.12.97", 365}, {0, false, "12/31/4000", 365}, {0, false, "12/31/1500", 366},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " format " + std::to_string(c.format));
    DateFormat = c.format;
    CenturyOn = c.century_on;
    EXPECT_EQ(DayOfYear(c.date), c.day_of_year);
  }
}

TEST_F(DateArith, LeapYearsOfTheDayNumbers) {
  struct Case {
    const char* date;
    bool leap;
  };
  // Each date is moved to day 365 of its year: 15 June 1996 is day 167, and 198 days later is 30
  // December, so the year is leap. From 31 December 1996, day 366, the move is one day back. "00"
  // is 1900 here, not a leap year.
  const Case cases[] = {
      {"06/15/4000", false}, {"06/15/1996", true},  {"06/15/1997", false}, {"06/15/2000", true},
      {"06/15/1900", false}, {"06/15/1500", true},  {"12/31/1996", true},  {"12/30/1996", true},
      {"12/31/1997", false}, {"01/01/1996", true},  {"06/15/96", true},    {"06/15/00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DateInLeapYear(c.date), c.leap);
    EXPECT_EQ(DaysInYear(c.date), c.leap ? 366 : 365);
  }
  // IsLeapYear has no exception for 4000, so it differs from DateInLeapYear for that year.
  EXPECT_TRUE(IsLeapYear(4000));
}

}  // namespace
