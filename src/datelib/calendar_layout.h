// The calendar box: where it stands, its colours, and every drawing step of
// the month shown in it. The calendar keeps no model of the month besides
// the screen: the numbers written into the grid are read back to learn
// which day the highlight is on and where it may move.
#pragma once

#include <cstdint>

#include "text/short_string.h"

struct CalendarLayoutRecord {
  int16_t Column = 48;  // the box's top-left corner (X)
  int16_t Row = 2;      // (Y)
  uint8_t AccentFg = 0;  // the weekday band and the highlighted day
  uint8_t AccentBg = 7;
  uint8_t FrameStyle = 1;  // DrawBox style; bit 7 (shadow) widens the saved area
  ShortString Title;       // at most 30 characters, centred on the top edge
};
extern CalendarLayoutRecord CalendarLayout;

// The box is 33 columns wide and 11 rows high.
constexpr int kCalendarWidth = 33;
constexpr int kCalendarHeight = 11;

struct CalendarCell {
  int Column;
  int Row;
};

// Drawing state shared with the browser while it runs.
extern CalendarCell HighlightCell;
extern uint8_t PlainFg;
extern uint8_t PlainBg;

void SetupCalendar(uint8_t column, uint8_t row, uint8_t accent_fg, uint8_t accent_bg, uint8_t frame_style,
                   const ShortString& title);
// The frame with its title, the inside blanked.
void DrawCalendarBox();
void DrawWeekdayHeader();
void DrawMonthGrid(const ShortString& date);
void DrawTitleLine(const ShortString& date);
void DrawDayOfYearLine(const ShortString& date);
void MarkCell();
void UnmarkCell();
// The right button released anywhere in the box reports -5.
void AddBoxHotSpot();

constexpr int16_t kBoxHotSpot = -5;

// The grid's columns: the Sunday and the Saturday cell, relative to X.
constexpr int kSundayOffset = 3;
constexpr int kSaturdayOffset = 27;
constexpr int kCellStep = 4;
// The grid's rows, relative to Y.
constexpr int kFirstGridRow = 3;
constexpr int kLastGridRow = 8;

// A day cell: its first character a space or 1-9, its second 0-9, read on
// the screen as shown.
bool IsDayCell(CalendarCell cell);
// The value of the cell's two characters (" 7" is 7).
int CellDay(CalendarCell cell);
// The date of the day shown in `cell`, in the month of `shown_date`.
ShortString DateAtCell(CalendarCell cell, const ShortString& shown_date);
