// The calendar box drawn at the calendar command's place (X 30, Y 9) and
// read back from the screen: the frame and title, the weekday band, the
// grid of months that start on Sunday and on Saturday, a four-row
// February, the date line in every language and the day cells.
#include "datelib/calendar_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "datelib/country.h"
#include "datelib/date_strings.h"
#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"

namespace {

// An attribute is background times 16 plus foreground: 3 * 16 + 0 here, and 1 * 16 + 15 for the
// accent below.
constexpr uint8_t kPlainAttr = 0x30;   // black on cyan
constexpr uint8_t kAccentAttr = 0x1F;  // white on blue

class CalendarLayoutTest : public ::testing::Test {
 protected:
  // Every position in these tests follows from the corner set here, X 30 and Y 9: the Sunday
  // column is 33, the first grid row 12. The colours set before drawing become the plain ones that
  // DrawWeekdayHeader records.
  void SetUp() override {
    TestResetHost();
    TestSetClock(1996, 1, 15, 12, 0, 0, 0);
    RecordCenturyBase();
    StartScreen();
    SetCountry(0);
    CenturyOn = true;
    SetColours(0, 3, 0, 3);
    SetupCalendar(30, 9, 15, 1, 0x21, "Quillo Calendar");
  }
  // CenturyOn and the country are globals that outlive the fixture, so they are put back for the
  // tests that follow.
  void TearDown() override {
    CenturyOn = false;
    SetCountry(0);
    TestResetHost();
  }

  // Follows the order the drawing needs: the box blanks the inside, the header records the plain
  // colours, then the grid goes in. The date line is left out; tests that look at it call
  // DrawTitleLine themselves.
  static void DrawMonth(int year, int month, int day) {
    DrawCalendarBox();
    DrawWeekdayHeader();
    DrawMonthGrid(DateFrom(static_cast<int16_t>(year), static_cast<int8_t>(month), static_cast<int8_t>(day)));
  }
  // The seven cells of grid row `week` (1..6), each two characters.
  static std::string Week(int week) {
    // The bars are added here and are not on the screen; they keep neighbouring cells apart in the
    // expected texts.
    std::string cells;
    for (int column = 33; column <= 57; column += 4) {
      cells += static_cast<char>(CharAt(column, 11 + week));
      cells += static_cast<char>(CharAt(column + 1, 11 + week));
      if (column < 57) cells += '|';
    }
    return cells;
  }
  // The grid cells that carry the accent colours.
  static int AccentCells() {
    int count = 0;
    // Starts below the weekday band on row 11, which has the accent colours too. Single characters
    // are counted, so one highlighted day gives 2.
    for (int row = 12; row <= 17; ++row) {
      for (int column = 33; column <= 58; ++column) count += AttrAt(column, row) == kAccentAttr;
    }
    return count;
  }
};

TEST_F(CalendarLayoutTest, BoxTitleBandAndHighlightStandWhereTheCommandPutsThem) {
  DrawMonth(1996, 1, 15);
  EXPECT_EQ(CharAt(30, 9), 0xDA);  // single-line corners
  EXPECT_EQ(CharAt(62, 9), 0xBF);
  EXPECT_EQ(CharAt(30, 19), 0xC0);
  EXPECT_EQ(CharAt(62, 19), 0xD9);
  EXPECT_EQ(RowText(9, 39, 53), "Quillo Calendar");
  // The 15-character title is centred in columns 39 to 53; the edge line resumes directly on both
  // sides of it.
  EXPECT_EQ(CharAt(38, 9), 0xC4);
  EXPECT_EQ(CharAt(54, 9), 0xC4);
  EXPECT_EQ(RowText(11, 31, 61), "   S   M   T   W   T   F   S");
  for (int column = 31; column <= 61; ++column) EXPECT_EQ(AttrAt(column, 11), kAccentAttr) << column;
  // January 1996 begins on a Monday; the 15th is the Monday of week 3.
  EXPECT_EQ(Week(1), "  | 1| 2| 3| 4| 5| 6");
  EXPECT_EQ(Week(3), "14|15|16|17|18|19|20");
  EXPECT_EQ(Week(5), "28|29|30|31|  |  |  ");
  EXPECT_EQ(Week(6), "  |  |  |  |  |  |  ");
  // One blank precedes the 1st, so the 15th is the sixteenth cell: two full weeks down from row 12
  // is row 14, and the second column is 33 + 4 = 37.
  EXPECT_EQ(HighlightCell.Column, 37);
  EXPECT_EQ(HighlightCell.Row, 14);
  EXPECT_EQ(AttrAt(37, 14), kAccentAttr);
  EXPECT_EQ(AttrAt(38, 14), kAccentAttr);
  EXPECT_EQ(AccentCells(), 2);
  EXPECT_EQ(AttrAt(33, 14), kPlainAttr);
  EXPECT_EQ(PlainFg, 0);
  EXPECT_EQ(PlainBg, 3);
  EXPECT_EQ(RowText(18, 31, 61), "       Day of Year :  15");
}

TEST_F(CalendarLayoutTest, MonthsStartingOnSundayAndOnSaturday) {
  DrawMonth(1996, 9, 1);  // 1 September 1996 is a Sunday
  EXPECT_EQ(Week(1), " 1| 2| 3| 4| 5| 6| 7");
  EXPECT_EQ(Week(5), "29|30|  |  |  |  |  ");
  EXPECT_EQ(Week(6), "  |  |  |  |  |  |  ");
  // The latest possible start: six blanks push the 30th and 31st into the sixth row, the last one
  // the grid has. The day of the year is 31 + 28 + 31 = 90.
  DrawMonth(1997, 3, 31);  // 1 March 1997 is a Saturday
  EXPECT_EQ(Week(1), "  |  |  |  |  |  | 1");
  EXPECT_EQ(Week(6), "30|31|  |  |  |  |  ");
  EXPECT_EQ(HighlightCell.Column, 37);
  EXPECT_EQ(HighlightCell.Row, 17);
  EXPECT_EQ(RowText(18, 31, 61), "       Day of Year :  90");
}

TEST_F(CalendarLayoutTest, FebruaryOfACommonYearStartingOnSundayFillsFourRows) {
  // March 1997 leaves numbers in rows five and six. The February grid is then drawn without a new
  // box, so only its own blank cells can remove them.
  DrawMonth(1997, 3, 31);
  DrawMonthGrid(DateFrom(2015, 2, 10));
  EXPECT_EQ(Week(1), " 1| 2| 3| 4| 5| 6| 7");
  EXPECT_EQ(Week(4), "22|23|24|25|26|27|28");
  EXPECT_EQ(Week(5), "  |  |  |  |  |  |  ");
  EXPECT_EQ(Week(6), "  |  |  |  |  |  |  ");
  // The redraw takes the earlier highlight away.
  EXPECT_EQ(AccentCells(), 2);
  // The 10th is the third cell of the second week: column 33 + 2 * 4 = 41, row 13.
  EXPECT_EQ(AttrAt(41, 13), kAccentAttr);
}

TEST_F(CalendarLayoutTest, GermanDateLineOfThirtyCharactersFillsTheLineAndTheWipeClearsIt) {
  SetCountry(5);
  // The longest case: 30 characters leave no padding and fill columns 32 to 61, right up to the
  // frame.
  DrawMonth(1996, 9, 12);
  DrawTitleLine(DateFrom(1996, 9, 12));
  EXPECT_EQ(RowText(10, 32, 61), "Donnerstag, 12. September 1996");
  EXPECT_EQ(CharAt(31, 10), ' ');
  EXPECT_EQ(CharAt(62, 10), 0xB3);  // the frame stays whole
  // One character fewer still gets no padding, as (30 - 29) / 2 is 0. The text ends at column 60,
  // and the last digit of the earlier line at 61 must be wiped separately.
  DrawTitleLine(DateFrom(1996, 9, 5));
  EXPECT_EQ(RowText(10, 31, 61), " Donnerstag, 5. September 1996");
  EXPECT_EQ(CharAt(61, 10), ' ');
}

TEST_F(CalendarLayoutTest, EachCountryHasItsHeaderLabelAndDateLine) {
  struct Case {
    uint8_t country;
    const char* header;     // columns 33..59
    int label_column;
    const char* day_line;   // from label_column
    const char* date_line;  // trimmed, centred in columns 32..61
  };
  // Country 1 is absent because SetCountry turns it into 0. The label column is 43 minus half the
  // label's length: 11 characters give 43 - 5 = 38.
  const Case cases[] = {
      {0, " S   M   T   W   T   F   S", 38, "Day of Year :  15", "Monday January 15, 1996"},
      {2, " S   M   T   W   T   F   S", 38, "Day of Year :  15", "Monday 15 January 1996"},
      {3, " D   L   M   M   G   V   S", 33, "Il Giorno dell 'Anno :  15", "Lunedi 15 Gennaio 1996"},
      {4, " D   L   M   M   J   V   S", 35, "Jours de l'Ann\x82" "e :  15", "Lundi 15 Janvier 1996"},
      {5, " S   M   D   M   D   F   S", 36, "Tag des Jahres :  15", "Montag, 15. Januar 1996"},
      {6, " D   L   M   M   J   V   S", 36, "El Dia del A\xA4o :  15", "Lunes 15 Enero 1996"},
      {7, " D   L   M   M   J   V   S", 35, "Jours de l'Ann\x82" "e :  15", "Lundi 15 Janvier 1996"},
      {8, " \x82\xE1  \x8F\xAD  \x82\xE2  \x91\xE0  \x97\xE2  \x8F\xE2  \x91\xA1", 34,
       "\x84\xA5\xAD\xEC \xE1 \xAD\xA0\xE7\xA0\xAB\xA0 \xA3\xAE\xA4\xA0 :  15",
       "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA, 15 \x9F\xAD\xA2\xA0\xE0\xEF 1996"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.country));
    SetCountry(c.country);
    // Made after SetCountry, since the order of day and month in the text depends on the country.
    const ShortString date = DateFrom(1996, 1, 15);
    DrawMonth(1996, 1, 15);
    DrawTitleLine(date);
    const std::string header = c.header;
    EXPECT_EQ(RowText(11, 33, 32 + static_cast<int>(header.size())), header);
    const std::string day_line = c.day_line;
    EXPECT_EQ(RowText(18, c.label_column, c.label_column + static_cast<int>(day_line.size()) - 1), day_line);
    const std::string date_line = c.date_line;
    const int padding = (30 - static_cast<int>(date_line.size())) / 2;
    EXPECT_EQ(RowText(10, 32 + padding, 61), date_line);
    // Covers the column beside the frame and the whole left padding. RowText drops trailing
    // spaces, so a blank stretch reads as an empty string.
    EXPECT_EQ(RowText(10, 31, 31 + padding), "");
  }
}

TEST_F(CalendarLayoutTest, DayCellsAreReadFromTheScreen) {
  DrawMonth(1996, 1, 15);
  struct Case {
    const char* text;
    bool is_day;
    int day;
  };
  const Case cases[] = {{" 7", true, 7}, {"31", true, 31}, {" 0", true, 0}, {"  ", false, 0},
                        {"07", false, 7}, {"7 ", false, 70}, {" S", false, 0}, {"3x", false, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Overwrites the Sunday cell of the first week, which is blank in January 1996.
    SayAt(33, 12, c.text);
    EXPECT_EQ(IsDayCell({33, 12}), c.is_day);
    // CellDay is compared only for cells that IsDayCell accepts; the day numbers in the other rows
    // are not checked.
    if (c.is_day) {
      EXPECT_EQ(CellDay({33, 12}), c.day);
    }
  }
  EXPECT_FALSE(IsDayCell({80, 12}));  // a cell needs two columns on the screen
  EXPECT_FALSE(IsDayCell({0, 12}));
  SayAt(33, 12, " 9");
  // Only the day comes from the cell; month and year are those of the date passed in, so the 15th
  // becomes the 9th.
  EXPECT_EQ(DateAtCell({33, 12}, DateFrom(1996, 1, 15)), DateFrom(1996, 1, 9));
}

TEST_F(CalendarLayoutTest, SetupCutsTheTitleAndMarkingPaintsOnlyTheHighlight) {
  SetupCalendar(30, 9, 0, 7, 0x21, "A title that is much longer than thirty characters");
  EXPECT_EQ(CalendarLayout.Title.Length(), 30);
  DrawMonth(1996, 1, 15);
  UnmarkCell();
  EXPECT_EQ(AccentCells(), 0);
  // Moves the highlight by hand, as a caller does between UnmarkCell and MarkCell. The paint must
  // cover columns 41 and 42 and stop before 43.
  HighlightCell = {41, 14};
  MarkCell();
  EXPECT_EQ(AttrAt(41, 14), 0x70);  // black on light grey
  EXPECT_EQ(AttrAt(42, 14), 0x70);
  EXPECT_EQ(AttrAt(43, 14), kPlainAttr);
}

}  // namespace
