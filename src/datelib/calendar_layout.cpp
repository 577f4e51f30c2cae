/*
 * Draws a one-month calendar box on the text screen and reads dates back out of it. SetupCalendar
 * fills the shared CalendarLayout, which positions and colours the later drawing.
 * DrawWeekdayHeader has to run before UnmarkCell, because it records the plain colours;
 * DrawMonthGrid writes the day numbers and sets HighlightCell, which MarkCell and UnmarkCell
 * recolour. IsDayCell, CellDay and DateAtCell then work from the characters in the cells.
 */
#include "datelib/calendar_layout.h"

#include "datelib/country.h"
#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "platform/video.h"
#include "text/text_helpers.h"
#include "toolkit/box.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"

CalendarLayoutRecord CalendarLayout;
// Screen cells count from 1, so {0, 0} is no cell until DrawMonthGrid sets one.
CalendarCell HighlightCell = {0, 0};
uint8_t PlainFg = 0;
uint8_t PlainBg = 0;

namespace {

constexpr int kTitleWidth = 30;
constexpr int kDateLineWidth = 30;
constexpr int kBandWidth = 31;
constexpr uint8_t kLeftReleased = 4;
constexpr uint8_t kRightReleased = 16;

const CountryRow& Country() { return CountryRowOf(ActiveCountry); }

// Every country's texts fit the box: the weekday header the band, the day
// of the year line ("label : nnn", centred on column 13) the inside.
constexpr bool CountryTextsFit() {
  for (const CountryRow& row : kCountryTable) {
    const int header = ShortString(row.WeekdayHeader).Length();
    const int label = ShortString(row.DayOfYearLabel).Length();
    // The header starts at offset 3 and the band covers offsets 1 to 31, so 29 characters are the
    // most that fit.
    if (3 + header > 1 + kBandWidth) return false;
    // The 6 is " : " plus three digits. A label of 25 starts at offset 1 and ends just before the
    // right frame at 32; one of 26 would start on the left frame.
    if (13 - label / 2 < 1 || 13 - label / 2 + label + 6 > kCalendarWidth - 1) return false;
  }
  return true;
}
static_assert(CountryTextsFit());

int X() { return CalendarLayout.Column; }
int Y() { return CalendarLayout.Row; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The date line's text for the country: weekday, day, month and year in
// the country's order.
ShortString DateLineText(const ShortString& date) {
  ShortString year = YearText(date);
  // The line shows four year digits even when YearText gives two.
  if (year.Length() == 2) year = CenturyDigits() + year;
  const ShortString month = TrimTrailingSpaces(MonthName(date));
  const ShortString weekday = TrimTrailingSpaces(DayName(date));
  const ShortString day = DayText(date);
  switch (Country().TitleLine) {
    case TitleLineForm::kMonthDay:
      return weekday + " " + month + " " + day + ", " + year;
    case TitleLineForm::kDayDotMonth:
      return weekday + ", " + day + ". " + month + " " + year;
    case TitleLineForm::kLongDate:
      return LongDate(date);
    case TitleLineForm::kDayMonth:
      break;
  }
  return weekday + " " + day + " " + month + " " + year;
}

}  // namespace

void SetupCalendar(uint8_t column, uint8_t row, uint8_t accent_fg, uint8_t accent_bg, uint8_t frame_style,
                   const ShortString& title) {
  CalendarLayout.Column = column;
  CalendarLayout.Row = row;
  CalendarLayout.AccentFg = accent_fg;
  CalendarLayout.AccentBg = accent_bg;
  CalendarLayout.FrameStyle = frame_style;
  CalendarLayout.Title = title;
  CalendarLayout.Title.CutTo(kTitleWidth);
}

void DrawCalendarBox() {
  DrawBox(X(), Y(), X() + kCalendarWidth - 1, Y() + kCalendarHeight - 1, CalendarLayout.FrameStyle,
          CalendarLayout.Title);
}

void AddBoxHotSpot() {
  AddHotSpot(X(), Y(), X() + kCalendarWidth - 1, Y() + kCalendarHeight - 1, kBoxHotSpot, kRightReleased);
}

void DrawWeekdayHeader() {
  // The low four bits are the foreground, the high four the background: 0x30 gives 0 on 3.
  PlainFg = CurrentAttr % 16;
  PlainBg = CurrentAttr / 16;
  SayAt(X() + 3, Y() + 2, Country().WeekdayHeader);
  PaintCells(X() + 1, Y() + 2, kBandWidth, CalendarLayout.AccentFg, CalendarLayout.AccentBg);
}

void DrawMonthGrid(const ShortString& date) {
  const int days = DaysInMonth(date);
  const ShortString first = DateFrom(YearOf(date), static_cast<int8_t>(MonthOf(date)), 1);
  const int highlighted = DayOf(date);
  const int first_weekday = WeekDay(first);
  int column = X() + kSundayOffset;
  int row = Y() + kFirstGridRow;
  // Always 42 cells, six weeks of seven, with i as the day number. A month starting on Saturday
  // (7) runs from -5 to 36, so six blanks precede day 1.
  for (int i = 2 - first_weekday; i <= 43 - first_weekday; ++i) {
    if (i >= 1 && i <= days) {
      SayAt(column, row, PadLeft(LongToText(i), 2));
      // The left button released over the day reports the day's number.
      AddHotSpot(column, row, column + 1, row, static_cast<int16_t>(i), kLeftReleased);
    } else {
      // Blanks wipe numbers left by the month shown before, which IsDayCell would otherwise accept
      // as days.
      SayAt(column, row, "  ");
    }
    if (i == highlighted) {
      PaintCells(column, row, 2, CalendarLayout.AccentFg, CalendarLayout.AccentBg);
      HighlightCell = {column, row};
    }
    column += kCellStep;
    if (column > X() + kSaturdayOffset) {
      column = X() + kSundayOffset;
      ++row;
    }
  }
  DrawDayOfYearLine(date);
}

void DrawTitleLine(const ShortString& date) {
  ShortString text = DateLineText(date);
  // No name table gives a longer line; the cut keeps the frame whole if
  // one ever did.
  text.CutTo(kDateLineWidth);
  // With an odd text length the padded line is only 29 wide: 23 characters get 3 spaces on each
  // side and end at offset 30. Clearing offsets 30 and 31 first removes the tail of a longer
  // earlier line.
  SayAt(X() + 30, Y() + 1, "  ");
  const ShortString padding = ShortString::Repeat(' ', (kDateLineWidth - text.Length()) / 2);
  SayAt(X() + 2, Y() + 1, padding + text + padding);
}

void DrawDayOfYearLine(const ShortString& date) {
  const ShortString label = Country().DayOfYearLabel;
  SayAt(X() + 13 - label.Length() / 2, Y() + 9, label + " : " + PadLeft(LongToText(DayOfYear(date)), 3));
}

void MarkCell() {
  PaintCells(HighlightCell.Column, HighlightCell.Row, 2, CalendarLayout.AccentFg, CalendarLayout.AccentBg);
}

void UnmarkCell() { PaintCells(HighlightCell.Column, HighlightCell.Row, 2, PlainFg, PlainBg); }

bool IsDayCell(CalendarCell cell) {
  // A move left from Sunday in a box at column 1 asks for column 0, so the bounds are checked
  // before the screen is read.
  if (cell.Column < 1 || cell.Column + 1 > host::kScreenColumns || cell.Row < 1 || cell.Row > host::kScreenRows) {
    return false;
  }
  const uint8_t tens = ScreenCell(cell.Column, cell.Row).character;
  const uint8_t ones = ScreenCell(cell.Column + 1, cell.Row).character;
  return (tens == ' ' || (tens >= '1' && tens <= '9')) && IsDigit(ones);
}

int CellDay(CalendarCell cell) {
  const uint8_t tens = ScreenCell(cell.Column, cell.Row).character;
  const uint8_t ones = ScreenCell(cell.Column + 1, cell.Row).character;
  // A character that is no digit counts as zero, so a blank cell gives 0.
  return (IsDigit(tens) ? (tens - '0') * 10 : 0) + (IsDigit(ones) ? ones - '0' : 0);
}

ShortString DateAtCell(CalendarCell cell, const ShortString& shown_date) {
  // Only the year and month of shown_date count; its day may differ from the cell's after the
  // highlight has moved.
  return DateFrom(YearOf(shown_date), static_cast<int8_t>(MonthOf(shown_date)), static_cast<int8_t>(CellDay(cell)));
}
