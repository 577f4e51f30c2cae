// The screen of cells with its window and cursor: writing, scrolling,
// clearing, colours and the cursor's shape. The toolkit keeps the cells
// itself and hands them to the host after every operation.
#include "toolkit/screen.h"

#include "platform/speaker.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen_cells.h"

uint8_t CurrentAttr = 0x07;

namespace toolkit {
uint8_t SayAttr = 0x07;
uint8_t EntryAttr = 0x07;
}  // namespace toolkit

namespace {

constexpr int kColumns = host::kScreenColumns;
constexpr int kRows = host::kScreenRows;
constexpr uint8_t kStartAttr = 0x07;
constexpr uint8_t kBlank = ' ';

// The BIOS cursor shape: start scan line in the high byte, end in the low
// byte; bit 5 of the start line hides the cursor.
constexpr uint16_t kStartCursorShape = 0x0607;
constexpr uint16_t kCursorHiddenBit = 0x2000;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

struct Window {
  int x1, y1, x2, y2;
};

host::Cell cells[kColumns * kRows];
Window window = {1, 1, kColumns, kRows};
// The cursor as a screen position.
int cursor_column = 1;
int cursor_row = 1;
uint16_t cursor_shape = kStartCursorShape;

// The part of a row that lies on the screen, filled in one pass: every
// run clears the whole screen at its start.
void BlankCells(int column, int row, int count) {
  if (row < 1 || row > kRows) return;
  int end = column + count;
  if (column < 1) column = 1;
  if (end > kColumns + 1) end = kColumns + 1;
  const host::Cell blank{kBlank, CurrentAttr};
  host::Cell* cell = &toolkit::CellAt(column, row);
  for (int i = column; i < end; ++i) *cell++ = blank;
}

// A position set by SayAt may lie outside the window; writing starts
// inside it.
void KeepCursorInWindow() {
  if (cursor_column < window.x1) cursor_column = window.x1;
  if (cursor_column > window.x2) cursor_column = window.x2;
  if (cursor_row < window.y1) cursor_row = window.y1;
  if (cursor_row > window.y2) cursor_row = window.y2;
}

void ScrollWindowUp() {
  // A window over the whole width from the top row pushes whole screen
  // rows off the top: the host keeps them for the transcript.
  if (window.x1 == 1 && window.x2 == kColumns && window.y1 == 1) host::RowScrolledOff(&cells[0]);
  for (int row = window.y1; row < window.y2; ++row) {
    for (int column = window.x1; column <= window.x2; ++column) {
      toolkit::CellAt(column, row) = toolkit::CellAt(column, row + 1);
    }
  }
  BlankCells(window.x1, window.y2, window.x2 - window.x1 + 1);
}

void LineFeed() {
  if (cursor_row < window.y2) {
    ++cursor_row;
  } else {
    ScrollWindowUp();
  }
}

void WriteByte(uint8_t c) {
  switch (c) {
    case kBell:
      RefreshScreen();  // what came before the bell is seen when it sounds
      host::Bell();
      break;
    case kCarriageReturn:
      cursor_column = window.x1;
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kBackspace:
      if (cursor_column > window.x1) --cursor_column;
      break;
    default:
      toolkit::PutCell(cursor_column, cursor_row, c, CurrentAttr);
      if (++cursor_column > window.x2) {
        cursor_column = window.x1;
        LineFeed();
      }
      break;
  }
}

}  // namespace

namespace toolkit {

bool OnScreen(int column, int row) { return column >= 1 && column <= kColumns && row >= 1 && row <= kRows; }

host::Cell& CellAt(int column, int row) { return cells[(row - 1) * kColumns + (column - 1)]; }

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  if (OnScreen(column, row)) CellAt(column, row) = host::Cell{character, attribute};
}

void PutAttribute(int column, int row, uint8_t attribute) {
  if (OnScreen(column, row)) CellAt(column, row).attribute = attribute;
}

}  // namespace toolkit

void StartScreen() {
  CurrentAttr = kStartAttr;
  toolkit::SayAttr = kStartAttr;
  toolkit::EntryAttr = kStartAttr;
  for (host::Cell& cell : cells) cell = host::Cell{kBlank, kStartAttr};
  window = Window{1, 1, kColumns, kRows};
  cursor_column = 1;
  cursor_row = 1;
  cursor_shape = kStartCursorShape;
  toolkit::ResetWindowStack();
  toolkit::ResetMouse();
}

void RefreshScreen() {
  host::ShowScreen(cells, cursor_column, cursor_row, (cursor_shape & kCursorHiddenBit) == 0);
}

void WriteText(const ShortString& text) {
  toolkit::CopyWritten(text, false);
  KeepCursorInWindow();
  for (int i = 0; i < text.Length(); ++i) WriteByte(text[i]);
  RefreshScreen();
}

void WriteLine(const ShortString& text) {
  toolkit::CopyWritten(text, true);
  KeepCursorInWindow();
  for (int i = 0; i < text.Length(); ++i) WriteByte(text[i]);
  WriteByte(kCarriageReturn);
  WriteByte(kLineFeed);
  RefreshScreen();
}

void ClearWindow() {
  for (int row = window.y1; row <= window.y2; ++row) BlankCells(window.x1, row, window.x2 - window.x1 + 1);
  cursor_column = window.x1;
  cursor_row = window.y1;
  RefreshScreen();
}

void ClearToLineEnd() {
  KeepCursorInWindow();
  BlankCells(cursor_column, cursor_row, window.x2 - cursor_column + 1);
  RefreshScreen();
}

void SetWindow(int x1, int y1, int x2, int y2) {
  // A window that does not fit the screen is refused and the old one stays.
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  window = Window{x1, y1, x2, y2};
  cursor_column = x1;
  cursor_row = y1;
  RefreshScreen();
}

void WindowCorners(int& x1, int& y1, int& x2, int& y2) {
  x1 = window.x1;
  y1 = window.y1;
  x2 = window.x2;
  y2 = window.y2;
}

void GotoCell(int column, int row) {
  const int screen_column = window.x1 + column - 1;
  const int screen_row = window.y1 + row - 1;
  if (column < 1 || row < 1 || screen_column > window.x2 || screen_row > window.y2) return;
  cursor_column = screen_column;
  cursor_row = screen_row;
  RefreshScreen();
}

int CursorColumn() { return cursor_column - window.x1 + 1; }
int CursorRow() { return cursor_row - window.y1 + 1; }

void StartTone(uint16_t hertz) { host::StartTone(hertz); }
void StopTone() { host::StopTone(); }
void Pause(uint16_t milliseconds) { host::Pause(milliseconds); }

void RestoreStartColour() { CurrentAttr = kStartAttr; }
uint8_t VideoMode() { return host::VideoMode(); }
bool IsColourDisplay() { return VideoMode() != 7; }

void SetColours(uint8_t say_fg, uint8_t say_bg, uint8_t entry_fg, uint8_t entry_bg) {
  toolkit::SayAttr = static_cast<uint8_t>(say_fg + 16 * say_bg);
  toolkit::EntryAttr = static_cast<uint8_t>(entry_fg + 16 * entry_bg);
  CurrentAttr = toolkit::SayAttr;
}

void SayAt(int column, int row, const ShortString& text) {
  // Written straight into the cells, as into video memory: no control
  // bytes, no wrapping, nothing past the screen's edge.
  for (int i = 0; i < text.Length(); ++i) toolkit::PutCell(column + i, row, text[i], toolkit::SayAttr);
  if (toolkit::OnScreen(column, row)) {
    const int after = column + text.Length();
    cursor_column = after > kColumns ? kColumns : after;
    cursor_row = row;
  }
  RefreshScreen();
}

void PaintCells(int column, int row, int count, uint8_t fg, uint8_t bg) {
  if (!toolkit::OnScreen(column, row)) return;
  const auto attribute = static_cast<uint8_t>((fg & 0x0F) + 16 * (bg & 0x07) + (fg & 0x80));
  // The cells run on into the next row, as video memory does, up to the
  // end of the screen.
  for (int index = (row - 1) * kColumns + column - 1; count > 0 && index < kColumns * kRows; ++index, --count) {
    cells[index].attribute = attribute;
  }
  RefreshScreen();
}

void HideCursor() {
  cursor_shape |= kCursorHiddenBit;
  RefreshScreen();
}

void ShowCursor() {
  cursor_shape &= static_cast<uint16_t>(~kCursorHiddenBit);
  RefreshScreen();
}

uint16_t CursorShape() { return cursor_shape; }

void SetCursorShape(uint16_t shape) {
  cursor_shape = shape;
  RefreshScreen();
}

host::Cell ScreenCell(int column, int row) {
  if (!toolkit::OnScreen(column, row)) return host::Cell{kBlank, kStartAttr};
  return toolkit::CellAt(column, row);
}
