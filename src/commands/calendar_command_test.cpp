// The calendar command run in-process on 15 January 1996: the colours it
// gives the box on a colour and a monochrome display, the lines it writes
// and its exit code.
#include "commands/calendar_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datelib/calendar_layout.h"
#include "datelib/country.h"
#include "datelib/date_strings.h"
#include "platform/posix/test_controls.h"
#include "settings/arguments.h"
#include "settings/settings.h"
#include "support/screen_cells.h"
#include "text/banner.h"

namespace {

class CalendarCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    TestSetClock(1996, 1, 15, 9, 30, 0, 0);
    RecordCenturyBase();
    StartScreen();
    SetCountry(0);
    Settings = SettingsRecord{};
    Settings.DisplayOn = false;  // no farewell: the calendar's own lines only
  }
  void TearDown() override {
    unsetenv("NO_COLOR");
    Arguments.CalendarShowJulian = false;
    Arguments.CalendarToEnv = false;
    Settings = SettingsRecord{};
    TestResetHost();
  }
  static std::vector<std::string> Run(const std::string& keys) {
    TestSetInput(keys);
    EXPECT_EQ(ExitOf([] { CalendarCommand(); }).code, 100);
    return TestTranscript();
  }
};

TEST_F(CalendarCommandTest, ColourDisplayGetsWhiteOnBlueAccentsMonochromeBlackOnGrey) {
  Run("\r");
  EXPECT_EQ(CalendarLayout.Column, 30);
  EXPECT_EQ(CalendarLayout.Row, 9);
  EXPECT_EQ(CalendarLayout.AccentFg, 15);
  EXPECT_EQ(CalendarLayout.AccentBg, 1);
  EXPECT_EQ(CalendarLayout.FrameStyle, 0x21);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CalendarLayout.Title.Bytes()), CalendarLayout.Title.Length()),
            "Quillo Calendar");
  setenv("NO_COLOR", "1", 1);
  Run("\r");
  EXPECT_EQ(CalendarLayout.AccentFg, 0);
  EXPECT_EQ(CalendarLayout.AccentBg, 7);
}

TEST_F(CalendarCommandTest, TheSelectedLineIsGreenOnTheFourthRow) {
  Arguments.CalendarShowJulian = true;
  const std::vector<std::string> lines = Run("\033[C\r");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kBannerLine);
  EXPECT_EQ(lines[1], kCreditLine);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Selected: 01/16/96    Julian: 2450099");
  EXPECT_EQ(AttrAt(1, 4), 2);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_FALSE(CenturyOn);
}

TEST_F(CalendarCommandTest, EscapeWritesNothingAndStillEndsWithOneHundred) {
  Arguments.CalendarShowJulian = true;
  // The transcript ends at the last row that holds text: the credit line.
  EXPECT_EQ(Run("\033").size(), 2u);
  EXPECT_EQ(Run("").size(), 2u);
}

// The Julian number is the picked day's, whichever century its two-digit
// text would be read in.
TEST_F(CalendarCommandTest, TheJulianNumberIsThePickedDaysAcrossTheCentury) {
  struct Case {
    int year, month, day;
    std::string keys;
    const char* line;
  };
  std::string thirty_four_years_on;
  for (int i = 0; i < 34; ++i) thirty_four_years_on += "\033[F";
  const Case cases[] = {
      {1999, 12, 31, "\033[6~\r", "Selected: 01/31/00    Julian: 2451575"},
      {1996, 1, 15, thirty_four_years_on + "\r", "Selected: 01/15/30    Julian: 2462517"},
      {2000, 1, 15, "\033[H\r", "Selected: 01/15/99    Julian: 2451194"},
      {2000, 1, 15, "\033[5~\r", "Selected: 12/15/99    Julian: 2451528"},
  };
  Arguments.CalendarShowJulian = true;
  for (const Case& c : cases) {
    TestSetClock(c.year, c.month, c.day, 9, 30, 0, 0);
    RecordCenturyBase();
    StartScreen();
    const std::vector<std::string> lines = Run(c.keys);
    ASSERT_EQ(lines.size(), 4u) << c.line;
    EXPECT_EQ(lines[3], c.line);
  }
}

}  // namespace
