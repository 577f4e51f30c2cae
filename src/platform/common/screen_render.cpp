// Drawing the PC screen on an ANSI/VT terminal and writing it as text.
#include "platform/common/screen_render.h"

#include <cstring>

#include "platform/common/code_page.h"

namespace {

constexpr int kColumns = host::kScreenColumns;
constexpr int kRows = host::kScreenRows;

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A zero byte counts as blank like a space, so a row holding "x" and zeros trims to "x".
bool IsBlank(uint8_t c) { return c == ' ' || c == 0; }

constexpr char kNoticeStart[] = "Quillo needs a terminal of 80 x 25; this one is ";
constexpr char kNoticeEnd[] = ". Enlarge it to go on, or press ESC to leave.";

// The light grey background, the one light background of the eight.
constexpr int kLightBackground = 7;

// The colours of a PC attribute: foreground bits 0-3, background 4-6,
// blink 7. Monochrome shows bright as bold and, as the monochrome adapter
// did, only the light background as reverse: the calendar's black-on-cyan
// days stay plain, so its black-on-grey highlight stands out.
std::string AttributeSequence(uint8_t attribute, bool monochrome) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  // Each sequence begins with a reset, so bold, reverse or blink from the cell drawn before cannot
  // carry over.
  std::string s = "\x1b[0";
  if (monochrome) {
    if (fg >= 8) s += ";1";
    if (bg == kLightBackground) s += ";7";
  } else {
    // Bright foregrounds use the range from 90. Attribute 0x1E has foreground 14 and background 1,
    // which gives 90 + 3 = 93 and 40 + 4 = 44.
    s += ";" + std::to_string(fg >= 8 ? 90 + kAnsiColour[fg - 8] : 30 + kAnsiColour[fg]);
    s += ";" + std::to_string(40 + kAnsiColour[bg]);
  }
  if (attribute & 0x80) s += ";5";
  return s + "m";
}

}  // namespace

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

int LastShownRow(const host::Cell* cells, int rows, int columns) {
  int last = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const host::Cell cell = cells[r * kColumns + c];
      // A blank on a coloured background shows too.
      if (!IsBlank(cell.character) || (cell.attribute & 0x70) != 0) {
        last = r + 1;
        break;
      }
    }
  }
  return last;
}

std::string CursorBelowPicture(const TerminalPicture& picture) {
  const int shown_rows = picture.rows < kRows ? picture.rows : kRows;
  const int shown_columns = picture.columns < kColumns ? picture.columns : kColumns;
  const int last = picture.valid ? LastShownRow(picture.cells, shown_rows, shown_columns) : 0;
  if (last == 0) return "\x1b[0m" + CursorTo(1, 1);
  // From the last row's first column, a line feed: below it (scrolling
  // when it is the terminal's last), with or without the terminal adding CR.
  return "\x1b[0m" + CursorTo(1, last) + "\n";
}

char AsciiStandIn(uint32_t character) {
  switch (character) {
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D:
    case 0x2550:
      return '-';
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B: case 0x254E: case 0x254F:
    case 0x2551:
      return '|';
    case 0x2190: case 0x25C4: return '<';
    case 0x2192: case 0x25BA: return '>';
    case 0x2191: case 0x25B2: return '^';
    case 0x2193: case 0x25BC: return 'v';
    default: break;
  }
  if (character >= 0x2500 && character <= 0x257F) return '+';
  if (character >= 0x2580 && character <= 0x259F) return '#';
  return '?';
}

namespace {

// Four cells holding `character` (and attribute 0) as one 64-bit word.
uint64_t FourCells(uint8_t character) {
  static_assert(sizeof(host::Cell) == 2, "a cell is its character and its attribute");
  uint64_t four = 0;
  for (int i = 0; i < 4; ++i) {
    const host::Cell cell{character, 0};
    uint16_t bytes;
    std::memcpy(&bytes, &cell, sizeof bytes);
    four |= static_cast<uint64_t>(bytes) << (16 * i);
  }
  return four;
}

// The cells of a row up to its last one that is not blank. Four cells of
// spaces, whatever their colours, are passed over at once: most rows of a
// screen are blank.
int RowLength(const host::Cell* row) {
  static_assert(kColumns % 4 == 0, "whole groups of four cells");
  const uint64_t spaces = FourCells(' ');
  const uint64_t characters = FourCells(0xFF);
  int end = kColumns;
  for (; end > 0; end -= 4) {
    uint64_t four;
    std::memcpy(&four, row + end - 4, sizeof four);
    if ((four & characters) != spaces) break;
  }
  while (end > 0 && IsBlank(row[end - 1].character)) --end;
  return end;
}

}  // namespace

std::string RowText(const host::Cell* row, uint16_t code_page) {
  const int end = RowLength(row);
  std::string text;
  text.reserve(static_cast<size_t>(end));
  for (int i = 0; i < end; ++i) {
    // The printable ASCII characters are themselves in every code page.
    const uint8_t c = row[i].character;
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      AppendUtf8(text, CodePageToUnicode(code_page, c));
    }
  }
  return text;
}

std::vector<std::string> TranscriptRows(const std::vector<std::string>& scrolled, const host::Cell* cells,
                                        uint16_t code_page) {
  // The blank rows below the last written one are no part of it.
  int rows_used = kRows;
  while (rows_used > 0 && RowLength(&cells[(rows_used - 1) * kColumns]) == 0) --rows_used;
  std::vector<std::string> rows;
  rows.reserve(scrolled.size() + static_cast<size_t>(rows_used));
  rows = scrolled;
  for (int r = 0; r < rows_used; ++r) rows.push_back(RowText(&cells[r * kColumns], code_page));
  return rows;
}

// Compares each cell with the copy in `picture` and returns an empty string when nothing differs.
// `picture` is updated as if the bytes had been shown, so the caller must send the whole result,
// or later frames skip cells the terminal never got.
std::string RenderFrame(TerminalPicture& picture, const host::Cell* cells, int cursor_column, int cursor_row,
                        bool cursor_visible, uint16_t code_page, bool monochrome, int columns, int rows,
                        AppendCharacter append) {
  std::string out;
  // After any of these changes the kept cells are no use for comparison: the same byte and
  // attribute may now look different, or may never have been drawn.
  const bool full = !picture.valid || picture.columns != columns || picture.rows != rows ||
                    picture.code_page != code_page || picture.monochrome != monochrome;
  if (full) {
    // Wrapping off, so that the last column never scrolls the terminal.
    out = "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
    picture.valid = true;
    picture.columns = columns;
    picture.rows = rows;
    picture.code_page = code_page;
    picture.monochrome = monochrome;
  }
  const int shown_columns = columns < kColumns ? columns : kColumns;
  const int shown_rows = rows < kRows ? rows : kRows;
  // No cell position or attribute equals -1, so the first cell drawn in a frame gets both a cursor
  // move and a colour sequence.
  int at_column = -1, at_row = -1, attribute = -1;
  for (int r = 0; r < shown_rows; ++r) {
    for (int c = 0; c < shown_columns; ++c) {
      const int i = r * kColumns + c;
      const host::Cell cell = cells[i];
      if (!full && cell.character == picture.cells[i].character && cell.attribute == picture.cells[i].attribute) {
        continue;
      }
      // `at_column` is where the terminal's cursor stands after the last character, so
      // neighbouring cells follow without a move. A skipped cell or a new row breaks the run.
      if (r != at_row || c != at_column) out += CursorTo(c + 1, r + 1);
      if (cell.attribute != attribute) {
        out += AttributeSequence(cell.attribute, monochrome);
        attribute = cell.attribute;
      }
      append(out, CodePageToUnicode(code_page, cell.character));
      picture.cells[i] = cell;
      at_row = r;
      at_column = c + 1;
    }
  }
  // The cursor is kept inside the shown part: row 25 on a terminal of 10 rows becomes 10. The
  // clamped values are the ones remembered, so the next comparison is like with like.
  const int column = cursor_column < 1 ? 1 : (cursor_column > shown_columns ? shown_columns : cursor_column);
  const int row = cursor_row < 1 ? 1 : (cursor_row > shown_rows ? shown_rows : cursor_row);
  // Drawing moves the terminal's cursor, so any output calls for putting it back, even when its
  // wanted place is unchanged.
  if (!out.empty() || column != picture.cursor_column || row != picture.cursor_row) out += CursorTo(column, row);
  if (full || cursor_visible != picture.cursor_visible) out += cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  picture.cursor_column = column;
  picture.cursor_row = row;
  picture.cursor_visible = cursor_visible;
  return out;
}

std::vector<std::string> NoticeLines(int columns, int rows) {
  const std::string text =
      kNoticeStart + std::to_string(columns) + " x " + std::to_string(rows) + kNoticeEnd;
  // Whole words to a line; a word longer than a line is cut.
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size() && static_cast<int>(lines.size()) < rows) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    // The rest of a cut word is lost, not carried over: at 7 columns "terminal" becomes "termina".
    const std::string word = text.substr(at, end - at).substr(0, static_cast<size_t>(columns));
    at = end + 1;
    // The 1 is the joining space. At 20 columns "Quillo needs a" is 14 long, and 14 + 1 + 8 for
    // "terminal" is too much, so a new line starts.
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(columns)) {
      lines.push_back(line);
      line.clear();
      // No row is left for the word in hand, so it and the remaining text are dropped.
      if (static_cast<int>(lines.size()) >= rows) break;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() && static_cast<int>(lines.size()) < rows) lines.push_back(line);
  return lines;
}

// Touches no TerminalPicture. A picture kept from before the notice no longer matches the
// terminal, so its `valid` must be cleared before RenderFrame uses it again.
std::string RenderNotice(int columns, int rows) {
  std::string out = std::string("\x1b[0m\x1b[?7l") + kClearTerminal;
  int row = 1;
  for (const std::string& line : NoticeLines(columns, rows)) out += CursorTo(1, row++) + line;
  return out;
}

PcScreen::PcScreen() {
  for (host::Cell& cell : cells) cell = host::Cell{' ', kStartAttribute};
}

void PcScreen::Keep(const host::Cell* shown, int column, int row, bool visible) {
  // `shown` may be this object's own array, which needs no copy; otherwise it must hold all
  // kScreenCells cells.
  if (shown != cells) std::memcpy(cells, shown, sizeof cells);
  cursor_column = column;
  cursor_row = row;
  cursor_visible = visible;
}
