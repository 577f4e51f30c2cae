// The calendar browser driven by scripted input, as from a pipe: the moves
// within the month, the month and year moves with their clamps, the jumps
// of every country, mouse picks, ESC, the caller's date form, the edges of
// the years it shows, and the screen, cursor and mouse left as they were.
#include "datelib/calendar_browser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "datelib/calendar_layout.h"
#include "datelib/country.h"
#include "datelib/date_strings.h"
#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"
#include "support/short_text.h"
#include "toolkit/events.h"

namespace {

// The keys as an xterm sends them.
const std::string kUp = "\033[A";
const std::string kDown = "\033[B";
const std::string kRight = "\033[C";
const std::string kLeft = "\033[D";
const std::string kPgUp = "\033[5~";
const std::string kPgDn = "\033[6~";
const std::string kHome = "\033[H";
const std::string kEnd = "\033[F";
const std::string kAltF1 = "\033[1;3P";
const std::string kEnter = "\r";

// An SGR mouse press and release of `button` (0 left, 2 right) at a cell.
std::string Click(int button, int column, int row) {
  const std::string at = std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row);
  return "\033[<" + at + "M" + "\033[<" + at + "m";
}

class CalendarBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    TestSetClock(1996, 1, 15, 12, 0, 0, 0);
    RecordCenturyBase();
    StartScreen();
    SetCountry(0);
    SetColours(0, 3, 0, 3);
    SetupCalendar(30, 9, 15, 1, 0x21, "Quillo Calendar");
  }
  void TearDown() override {
    CenturyOn = false;
    SetCountry(0);
    TestResetHost();
  }

  // Browses from `start` (MM/DD/YYYY under the active country's order)
  // with four-digit years, so the result shows where the browser ended.
  static std::string Browse(const std::string& start, const std::string& keys) {
    CenturyOn = true;
    TestSetInput(keys);
    const std::string result = StdText(BrowseCalendar(start.c_str()));
    EXPECT_TRUE(CenturyOn);
    return result;
  }
};

struct Walk {
  const char* start;
  std::string keys;
  const char* result;
};

void ExpectWalks(const std::vector<Walk>& walks) {
  for (const Walk& walk : walks) {
    SCOPED_TRACE(std::string(walk.start) + " keys " + testing::PrintToString(walk.keys));
    CenturyOn = true;
    TestSetInput(walk.keys);
    EXPECT_EQ(StdText(BrowseCalendar(walk.start)), walk.result);
  }
}

TEST_F(CalendarBrowserTest, MovesWithinTheMonthFollowTheDayCells) {
  ExpectWalks({
      {"01/15/1996", kEnter, "01/15/1996"},
      {"01/15/1996", kRight + kEnter, "01/16/1996"},
      {"01/15/1996", "+" + kEnter, "01/16/1996"},
      {"01/15/1996", kLeft + kEnter, "01/14/1996"},
      {"01/15/1996", "-" + kEnter, "01/14/1996"},
      {"01/15/1996", kUp + kEnter, "01/08/1996"},
      {"01/15/1996", kDown + kEnter, "01/22/1996"},
      {"01/15/1996", kDown + kDown + kDown + kEnter, "01/29/1996"},
      // Nothing lies a week before the 5th or after the 29th, nothing
      // after the 31st and nothing before the 1st.
      {"01/05/1996", kUp + kEnter, "01/05/1996"},
      {"01/29/1996", kDown + kEnter, "01/29/1996"},
      {"01/31/1996", kRight + "+" + kEnter, "01/31/1996"},
      {"01/01/1996", kLeft + "-" + kEnter, "01/01/1996"},
      // Saturday wraps to the Sunday below, Sunday to the Saturday above.
      {"01/06/1996", kRight + kEnter, "01/07/1996"},
      {"01/07/1996", kLeft + kEnter, "01/06/1996"},
      {"01/27/1996", kRight + kRight + kRight + kRight + kRight + kEnter, "01/31/1996"},
      // The sixth row: 30 and 31 March 1997 (a month that starts on Saturday).
      {"03/23/1997", kDown + kDown + kEnter, "03/30/1997"},
      {"03/30/1997", kRight + kDown + kEnter, "03/31/1997"},
  });
}

TEST_F(CalendarBrowserTest, MonthAndYearMovesClampTheDay) {
  ExpectWalks({
      {"01/31/1996", kPgDn + kEnter, "02/29/1996"},
      {"01/31/1997", kPgDn + kEnter, "02/28/1997"},
      {"03/31/1996", kPgUp + kEnter, "02/29/1996"},
      {"05/31/1996", kPgDn + kEnter, "06/30/1996"},
      {"02/29/1996", kHome + kEnter, "02/28/1995"},
      {"02/29/1996", kEnd + kEnter, "02/28/1997"},
      {"12/15/1996", kPgDn + kEnter, "01/15/1997"},
      {"01/15/1996", kPgUp + kEnter, "12/15/1995"},
      {"01/15/1996", kEnd + kEnter, "01/15/1997"},
      {"01/15/1996", kHome + kEnter, "01/15/1995"},
      // The day moved to before the move is the one kept.
      {"01/15/1996", kRight + kPgDn + kEnter, "02/16/1996"},
      {"01/31/1996", kPgDn + kPgDn + kEnter, "03/29/1996"},
  });
}

TEST_F(CalendarBrowserTest, JumpsGoToTheEndsOfTheMonthAndYearOrOneFurther) {
  ExpectWalks({
      {"01/15/1996", "m" + kEnter, "01/01/1996"},
      {"01/01/1996", "m" + kEnter, "12/01/1995"},
      {"03/15/1996", kUp + kUp + "m" + kEnter, "02/01/1996"},
      {"01/15/1996", "h" + kEnter, "01/31/1996"},
      {"01/31/1996", "h" + kEnter, "02/29/1996"},
      {"12/31/1996", "h" + kEnter, "01/31/1997"},
      {"06/15/1996", "y" + kEnter, "01/01/1996"},
      {"01/01/1996", "y" + kEnter, "01/01/1995"},
      {"06/15/1996", "r" + kEnter, "12/31/1996"},
      {"12/31/1996", "r" + kEnter, "12/31/1997"},
      {"01/15/1996", "M" + kEnter, "01/01/1996"},
      {"01/15/1996", "hh" + kEnter, "02/29/1996"},
      // An extended key whose scan code is a jump letter acts as it:
      // Alt+F1 is 68h, "h".
      {"01/15/1996", kAltF1 + kEnter, "01/31/1996"},
      // Other letters do nothing.
      {"01/15/1996", "xq" + kEnter, "01/15/1996"},
  });
}

TEST_F(CalendarBrowserTest, EachCountryHasItsJumpLetters) {
  struct Case {
    uint8_t country;
    const char* letters;
    std::string start_of_month;  // the first letter as typed
  };
  const Case cases[] = {
      {0, "mhyr", "m"}, {2, "mhyr", "M"}, {3, "meao", "m"}, {4, "msae", "m"},
      {5, "mtjr", "m"}, {6, "msao", "m"}, {7, "msae", "m"},
      {8, "\xAC\xE6\xA3\xA4", "\xD0\xBC"},  // UTF-8 m (em), code page 866 ACh
  };
  CenturyOn = true;  // the dates below in the browser's form
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.country));
    SetCountry(c.country);
    EXPECT_EQ(StdText(JumpLetters()), c.letters);
    const std::string start = StdText(DateFrom(1996, 6, 15));
    const std::string letters = c.letters;
    EXPECT_EQ(Browse(start, c.start_of_month + kEnter), StdText(DateFrom(1996, 6, 1)));
    if (c.country != 8) {
      EXPECT_EQ(Browse(start, letters.substr(1, 1) + kEnter), StdText(DateFrom(1996, 6, 30)));
      EXPECT_EQ(Browse(start, letters.substr(2, 1) + kEnter), StdText(DateFrom(1996, 1, 1)));
      EXPECT_EQ(Browse(start, letters.substr(3, 1) + kEnter), StdText(DateFrom(1996, 12, 31)));
    }
  }
}

TEST_F(CalendarBrowserTest, RussianLettersJumpByTheirOwnCodePage) {
  SetCountry(8);
  CenturyOn = true;
  const std::string start = StdText(DateFrom(1996, 6, 15));
  EXPECT_EQ(Browse(start, "\xD1\x86" + kEnter), StdText(DateFrom(1996, 6, 30)));   // ts
  EXPECT_EQ(Browse(start, "\xD0\xB3" + kEnter), StdText(DateFrom(1996, 1, 1)));    // ge
  EXPECT_EQ(Browse(start, "\xD0\xB4" + kEnter), StdText(DateFrom(1996, 12, 31)));  // de
  EXPECT_EQ(Browse(start, "\xD0\x94" + kEnter), StdText(DateFrom(1996, 12, 31)));  // capital DE
  // Ie (A5h) is no jump letter, although code page 437 pairs A5h with A4h.
  EXPECT_EQ(Browse(start, "\xD0\xB5\xD0\x95" + kEnter), start);
}

TEST_F(CalendarBrowserTest, TheYearsShownStayWithinFourDigits) {
  ExpectWalks({
      {"01/15/0100", kHome + kPgUp + kEnter, "01/15/0100"},
      {"01/01/0100", "m" + kEnter, "01/01/0100"},
      {"01/01/0100", "y" + kEnter, "01/01/0100"},
      {"02/15/0100", kPgUp + kEnter, "01/15/0100"},
      {"12/15/9999", kEnd + kPgDn + kEnter, "12/15/9999"},
      {"12/31/9999", "h" + kEnter, "12/31/9999"},
      {"12/31/9999", "r" + kEnter, "12/31/9999"},
      {"11/30/9999", kPgDn + kEnter, "12/30/9999"},
      {"01/15/9998", kEnd + kEnter, "01/15/9999"},
  });
  // A start date outside those years gives today.
  ExpectWalks({{"01/15/0099", kEnter, "01/15/1996"}, {"6/1/50", kEnter, "06/01/1950"}});
}

TEST_F(CalendarBrowserTest, JumpsFollowTheCalendarOnTheScreen) {
  // The grid's February 1500 has 28 days and its February 4000 29; the
  // jumps land on the days it shows.
  ExpectWalks({
      {"02/28/1500", "h" + kEnter, "03/31/1500"},
      {"03/01/1500", "m" + kEnter, "02/01/1500"},
      {"02/10/1500", "h" + kEnter, "02/28/1500"},
      {"02/10/4000", "h" + kEnter, "02/29/4000"},
      {"10/20/1582", "m" + kEnter, "10/01/1582"},
      {"10/01/1582", "h" + kEnter, "10/31/1582"},
  });
}

TEST_F(CalendarBrowserTest, MouseLeftPicksADayRightClosesTheBox) {
  // 20 January 1996 is the Saturday of week 3: row 14, columns 57-58.
  ExpectWalks({
      {"01/15/1996", Click(0, 57, 14), "01/20/1996"},
      {"01/15/1996", kDown + Click(0, 58, 14), "01/20/1996"},
      {"01/15/1996", kPgDn + Click(0, 37, 13), "02/05/1996"},
      {"01/15/1996", Click(2, 40, 10), ""},
      {"01/15/1996", Click(2, 30, 19), ""},
      // A left click off the days, a right click outside the box and a
      // press without its release are ignored.
      {"01/15/1996", Click(0, 33, 12) + Click(0, 45, 10) + Click(2, 5, 5) + kEnter, "01/15/1996"},
      {"01/15/1996", "\033[<0;57;14M" + kEnter, "01/15/1996"},
  });
}

TEST_F(CalendarBrowserTest, EscapeAndTheEndOfInputGiveAnEmptyResult) {
  ExpectWalks({{"01/15/1996", "\033", ""}, {"01/15/1996", kRight + kRight, ""}, {"01/15/1996", "", ""}});
}

TEST_F(CalendarBrowserTest, TheResultTakesTheCallersForm) {
  TestSetInput(kRight + kEnter);
  EXPECT_EQ(StdText(BrowseCalendar("01/15/96")), "01/16/96");
  EXPECT_FALSE(CenturyOn);
  SetCountry(5);
  TestSetInput(kEnd + kEnter);
  EXPECT_EQ(StdText(BrowseCalendar("15.01.96")), "15.01.97");
  EXPECT_FALSE(CenturyOn);
  TestSetInput("\033");
  EXPECT_EQ(StdText(BrowseCalendar("15.01.96")), "");
  EXPECT_FALSE(CenturyOn);
}

TEST_F(CalendarBrowserTest, AMissingOrInvalidStartDateStartsOnToday) {
  for (const char* start : {"", "   ", "13/01/96", "02/30/96", "tomorrow"}) {
    SCOPED_TRACE(start);
    TestSetInput(kEnter);
    EXPECT_EQ(StdText(BrowseCalendar(start)), "01/15/96");
  }
  TestSetInput(kEnter);
  EXPECT_EQ(StdText(BrowseCalendar("  1/5/96 ")), "01/05/96");
}

TEST_F(CalendarBrowserTest, ScreenCursorWindowAndMouseComeBackAsTheyWere) {
  FillScreen('.');
  for (int row = 1; row <= 25; ++row) PaintCells(1, row, 80, row % 16, row % 8);
  GotoCell(7, 4);
  SetCursorShape(0x0E0F);
  std::vector<host::Cell> before;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) before.push_back(ScreenCell(column, row));
  }
  TestSetInput(kPgDn + kRight + "h" + kEnter);
  EXPECT_EQ(StdText(BrowseCalendar("01/15/96")), "02/29/96");
  int index = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column, ++index) {
      ASSERT_EQ(ScreenCell(column, row).character, before[index].character) << column << "," << row;
      ASSERT_EQ(ScreenCell(column, row).attribute, before[index].attribute) << column << "," << row;
    }
  }
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorShape(), 0x0E0F);
  // The mouse stack is balanced: one more pop would be a fatal error.
  EXPECT_EQ(ExitOf([] { PopMouse(); }).code, 218);
}

TEST_F(CalendarBrowserTest, ABoxWithAShadowPutsBackTheScreenUnderTheShadowToo) {
  FillScreen('.');
  SetupCalendar(30, 9, 15, 1, 0xA1, "Quillo Calendar");
  TestSetInput(kPgDn + kEnter);
  EXPECT_EQ(StdText(BrowseCalendar("01/15/96")), "02/15/96");
  // The shadow falls on column 63 and row 20; they come back with the rest.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(ScreenCell(column, row).character, '.') << column << "," << row;
      ASSERT_EQ(ScreenCell(column, row).attribute, 0x30) << column << "," << row;
    }
  }
}

TEST_F(CalendarBrowserTest, TheMonochromeStartShapeComesBackAsTheUnderline) {
  struct Case {
    bool monochrome;
    uint16_t shape;
    uint16_t after;
  };
  const Case cases[] = {{true, 0x0607, 0x0C0D}, {true, 0x0E0F, 0x0E0F}, {false, 0x0607, 0x0607}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.monochrome) + " " + std::to_string(c.shape));
    if (c.monochrome) setenv("NO_COLOR", "1", 1);
    SetCursorShape(c.shape);
    TestSetInput(kEnter);
    BrowseCalendar("01/15/96");
    unsetenv("NO_COLOR");
    EXPECT_EQ(CursorShape(), c.after);
  }
}

TEST_F(CalendarBrowserTest, ASmallerWindowOfTheCallerComesBack) {
  SetWindow(5, 3, 40, 12);
  GotoCell(2, 3);
  TestSetInput(kEnter);
  BrowseCalendar("01/15/96");
  int x1, y1, x2, y2;
  WindowCorners(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{5, 3, 40, 12}));
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(CalendarBrowserTest, AnyInputEndsInAValidDateOrEscape) {
  const std::vector<std::string> pieces = {
      kUp, kDown, kRight, kLeft, kPgUp, kPgDn, kHome, kEnd, kAltF1, "m", "h", "y", "r", "+", "-", "x",
      "\033[", "\033O", "\033[<0;", "\033[<0;40;14m", "\033[<2;31;10m", "\033[<0;99;99m", "\xD0", "\xFF",
      "\x01", "5~", ";", kEnter};
  std::mt19937 random(1996);
  for (int run = 0; run < 400; ++run) {
    std::string keys;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) keys += pieces[random() % pieces.size()];
    SCOPED_TRACE(testing::PrintToString(keys));
    CenturyOn = true;
    TestSetInput(keys);
    const ShortString result = BrowseCalendar("01/15/1996");
    ASSERT_TRUE(result.Empty() || IsValidDate(result)) << StdText(result);
  }
}

}  // namespace
