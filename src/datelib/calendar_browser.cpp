#include "datelib/calendar_browser.h"

#include "datelib/calendar_layout.h"
#include "datelib/country.h"
#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "text/text_helpers.h"
#include "toolkit/box.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

// What an event asks for: a character, a scan code, or one of these.
constexpr uint8_t kNothing = 0xFF;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kPageUp = 0x49;
constexpr uint8_t kPageDown = 0x51;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kEnd = 0x4F;

constexpr uint8_t kLeftReleased = 4;
constexpr uint8_t kRightReleased = 16;

constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kMonochromeStartShape = 0x0607;
constexpr uint16_t kMonochromeUnderline = 0x0C0D;

// The jump letters: one for each jump, in the order JumpLetters gives them.
constexpr int kJumps = 4;
constexpr bool EveryCountryHasItsJumps() {
  for (const CountryRow& row : kCountryTable) {
    if (ShortString(row.JumpLetters).Length() != kJumps) return false;
  }
  return true;
}
static_assert(EveryCountryHasItsJumps());

// Browser state, alive for one call.
ShortString ShownDate;  // four-digit year; its month is on the screen
int CurrentDay = 0;     // the number in the highlighted cell
uint8_t KeyValue = kNothing;
bool PickedByMouse = false;
bool WasCenturyOn = false;
DateParts Picked = {0, 0, 0};

int ShownYear() { return YearOf(ShownDate); }
int ShownMonth() { return MonthOf(ShownDate); }

ShortString DateOf(int year, int month, int day) {
  return DateFrom(static_cast<int16_t>(year), static_cast<int8_t>(month), static_cast<int8_t>(day));
}

ShortString CurrentDate() { return DateOf(ShownYear(), ShownMonth(), CurrentDay); }

int DaysOfMonth(int year, int month) { return DaysInMonth(DateOf(year, month, 1)); }

int ClampDay(int day, int year, int month) {
  const int days = DaysOfMonth(year, month);
  return day > days ? days : day;
}

bool YearShown(int year) { return year >= kFirstCalendarYear && year <= kLastCalendarYear; }

// The key's character lower-cased as the toolkit does. Under a country of
// code page 866 (the Russian one) the capitals pair differently.
uint8_t LowerKey(uint8_t c) {
  if (CountryRowOf(ActiveCountry).CodePage != kRussianCodePage) return ToolkitLowCase(c);
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
  if (c >= 0x80 && c <= 0x8F) return static_cast<uint8_t>(c + 0x20);
  if (c >= 0x90 && c <= 0x9F) return static_cast<uint8_t>(c + 0x50);
  return c;
}

void ReadKeyValue() {
  KeyValue = kNothing;
  PickedByMouse = false;
  Event event;
  ReadEvent(event);
  if (event.kind == EventKind::kMouse) {
    if (event.buttons == kLeftReleased && event.hot_spot > 0) {
      CurrentDay = event.hot_spot;
      PickedByMouse = true;
      KeyValue = kEnter;
    } else if (event.buttons == kRightReleased && event.hot_spot == kBoxHotSpot) {
      KeyValue = kEscape;
    }
  } else if (event.character != 0) {
    KeyValue = LowerKey(event.character);
  } else {
    KeyValue = event.scan_code;
  }
  if (KeyValue == '+') KeyValue = kRight;
  if (KeyValue == '-') KeyValue = kLeft;
}

// Moves the highlight when the target shows a day of the month; the grid
// rows are the only place it looks.
bool MoveHighlight(CalendarCell target) {
  const int y = CalendarLayout.Row;
  if (target.Row < y + kFirstGridRow || target.Row > y + kLastGridRow || !IsDayCell(target)) return false;
  UnmarkCell();
  HighlightCell = target;
  MarkCell();
  return true;
}

void MoveWithinMonth() {
  const int x = CalendarLayout.Column;
  const CalendarCell here = HighlightCell;
  switch (KeyValue) {
    case kUp:
      MoveHighlight({here.Column, here.Row - 1});
      break;
    case kDown:
      MoveHighlight({here.Column, here.Row + 1});
      break;
    case kRight:
      if (!MoveHighlight({here.Column + kCellStep, here.Row}) && here.Column == x + kSaturdayOffset) {
        MoveHighlight({x + kSundayOffset, here.Row + 1});
      }
      break;
    case kLeft:
      if (!MoveHighlight({here.Column - kCellStep, here.Row}) && here.Column == x + kSundayOffset) {
        MoveHighlight({x + kSaturdayOffset, here.Row - 1});
      }
      break;
    default:
      break;
  }
}

void Redraw() {
  MouseOff();
  DrawMonthGrid(ShownDate);
  AddBoxHotSpot();
  MouseOn();
}

// Shows the month with the day clamped to it; a year outside the shown
// range leaves everything as it is.
void ShowMonth(int year, int month, int day) {
  if (!YearShown(year)) return;
  ShownDate = DateOf(year, month, ClampDay(day, year, month));
  Redraw();
}

void MoveMonthOrYear() {
  const int year = ShownYear();
  const int month = ShownMonth();
  switch (KeyValue) {
    case kPageDown:
      if (month == 12) {
        ShowMonth(year + 1, 1, CurrentDay);
      } else {
        ShowMonth(year, month + 1, CurrentDay);
      }
      break;
    case kPageUp:
      if (month == 1) {
        ShowMonth(year - 1, 12, CurrentDay);
      } else {
        ShowMonth(year, month - 1, CurrentDay);
      }
      break;
    case kHome:
      ShowMonth(year - 1, month, CurrentDay);
      break;
    case kEnd:
      ShowMonth(year + 1, month, CurrentDay);
      break;
    default:
      break;
  }
}

// The jumps go to the start or end of the current month or year, or one
// month or year further when the current date is already there. They are
// counted on the calendar the grid shows, so that February of a century
// year before 1582, October 1582 and February 4000 land where the grid
// says.
void Jump(int position) {
  int year = ShownYear();
  int month = ShownMonth();
  const int day = CurrentDay;
  switch (position) {
    case 1:
      if (day == 1 && --month == 0) {
        month = 12;
        --year;
      }
      ShowMonth(year, month, 1);
      break;
    case 2:
      if (day == DaysOfMonth(year, month) && ++month == 13) {
        month = 1;
        ++year;
      }
      ShowMonth(year, month, 31);
      break;
    case 3:
      if (day == 1 && month == 1) --year;
      ShowMonth(year, 1, 1);
      break;
    case 4:
      if (day == 31 && month == 12) ++year;
      ShowMonth(year, 12, 31);
      break;
    default:
      break;
  }
}

void JumpByLetter() {
  const ShortString letters = JumpLetters();
  for (int position = 1; position <= letters.Length(); ++position) {
    if (KeyValue == letters.Char(position)) Jump(position);
  }
}

// The start date in the browser's form: four-digit year, local order.
ShortString StartDate(const ShortString& argument) {
  ShortString start = TrimBlanks(argument);
  CenturyOn = true;
  if (!start.Empty() && IsValidDate(start)) {
    DateToStandard(start);
    const DateParts parts = DateSplit(start);
    if (YearShown(parts.Year)) return DateOf(parts.Year, parts.Month, parts.Day);
  }
  return DateToday();
}

// The fields of a date in the browser's form; zeros for no date.
DateParts PartsOf(const ShortString& original) {
  ShortString date = original;
  if (date.Empty()) return DateParts{0, 0, 0};
  DateToStandard(date);
  return DateSplit(date);
}

// The result in the caller's form: a two-digit year unless CenturyOn was set.
ShortString CallersForm(const ShortString& original) {
  ShortString date = original;
  if (WasCenturyOn) return date;
  if (!date.Empty()) {
    DateToStandard(date);
    date = date.Copy(1, 6) + date.Copy(9, 2);
  }
  CenturyOn = false;
  if (!date.Empty()) DateToLocal(date);
  return date;
}

}  // namespace

DateParts PickedDay() { return Picked; }

ShortString JumpLetters() { return CountryRowOf(ActiveCountry).JumpLetters; }

ShortString BrowseCalendar(const ShortString& start_date) {
  int window_x1, window_y1, window_x2, window_y2;
  WindowCorners(window_x1, window_y1, window_x2, window_y2);
  const int cursor_column = CursorColumn();
  const int cursor_row = CursorRow();
  uint16_t cursor_shape = CursorShape();
  if (VideoMode() == kMonochromeMode && cursor_shape == kMonochromeStartShape) cursor_shape = kMonochromeUnderline;
  SetWindow(1, 1, host::kScreenColumns, host::kScreenRows);
  HideCursor();
  PushMouse();

  WasCenturyOn = CenturyOn;
  Picked = DateParts{0, 0, 0};
  ShownDate = StartDate(start_date);

  const int x = CalendarLayout.Column;
  const int y = CalendarLayout.Row;
  if (CalendarLayout.FrameStyle & kBoxShadow) {
    PushWindow(x, y, x + kCalendarWidth + 1, y + kCalendarHeight);
  } else {
    PushWindow(x, y, x + kCalendarWidth - 1, y + kCalendarHeight - 1);
  }
  DrawCalendarBox();
  AddBoxHotSpot();
  DrawWeekdayHeader();
  DrawMonthGrid(ShownDate);
  MouseOn();

  do {
    CurrentDay = CellDay(HighlightCell);
    DrawTitleLine(CurrentDate());
    DrawDayOfYearLine(CurrentDate());
    ReadKeyValue();
    MoveWithinMonth();
    MoveMonthOrYear();
    JumpByLetter();
  } while (KeyValue != kEnter && KeyValue != kEscape);

  MouseOff();
  ShortString result;
  if (KeyValue == kEnter) result = PickedByMouse ? CurrentDate() : DateAtCell(HighlightCell, ShownDate);
  Picked = PartsOf(result);
  result = CallersForm(result);

  PopWindow();
  PopMouse();
  SetWindow(window_x1, window_y1, window_x2, window_y2);
  GotoCell(cursor_column, cursor_row);
  SetCursorShape(cursor_shape);
  return result;
}
