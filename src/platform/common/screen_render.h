// Pure pieces of the screen mirror: a row as text, the transcript, and the
// escape sequences that bring a terminal from what it shows to new cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/code_page.h"
#include "platform/video.h"

constexpr int kScreenCells = host::kScreenColumns * host::kScreenRows;
// Light grey on black, the attribute the PC's screen starts with.
constexpr uint8_t kStartAttribute = 0x07;

// One row as UTF-8 with its trailing blanks removed.
std::string RowText(const host::Cell* row, uint16_t code_page);
// The rows that scrolled off, then the screen down to its last row that
// holds a non-blank character.
std::vector<std::string> TranscriptRows(const std::vector<std::string>& scrolled, const host::Cell* cells,
                                        uint16_t code_page);

// The PC screen as a host keeps it: the cells, the cursor, the code page of
// the character bytes and the rows that scrolled off the top, for the
// transcript. It starts blank, in the start-up attribute.
struct PcScreen {
  host::Cell cells[kScreenCells];
  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_visible = true;
  uint16_t code_page = 437;
  std::vector<std::string> scrolled;

  PcScreen();
  // What the toolkit shows now (host::ShowScreen).
  void Keep(const host::Cell* shown, int column, int row, bool visible);
  void ScrolledOff(const host::Cell* row) { scrolled.push_back(RowText(row, code_page)); }
  // 866 while the country is Russia, 437 otherwise.
  void UseCodePage(uint16_t page) { code_page = page == 866 ? 866 : 437; }
  std::vector<std::string> Transcript() const { return TranscriptRows(scrolled, cells, code_page); }
};

// What the terminal shows now, as far as the mirror knows.
struct TerminalPicture {
  bool valid = false;  // false: unknown, the next frame clears and draws all
  host::Cell cells[kScreenCells];
  int columns = 0, rows = 0;
  uint16_t code_page = 0;
  bool monochrome = false;
  int cursor_column = 0, cursor_row = 0;
  bool cursor_visible = true;
};

// Appends one character as the terminal's character set writes it, in one
// cell: UTF-8 by default.
using AppendCharacter = void (*)(std::string& text, uint32_t character);

// The bytes that make the terminal (`columns` x `rows` big) show `cells`
// and the cursor; only changed cells are drawn. Updates `picture`.
std::string RenderFrame(TerminalPicture& picture, const host::Cell* cells, int cursor_column, int cursor_row,
                        bool cursor_visible, uint16_t code_page, bool monochrome, int columns, int rows,
                        AppendCharacter append = AppendUtf8);
// The sequence that puts the terminal's cursor on a screen cell.
std::string CursorTo(int column, int row);
// The number (from 1) of the last of the first `rows` rows of a screen's
// cells that shows anything in its first `columns` cells; 0 when none does.
int LastShownRow(const host::Cell* cells, int rows, int columns);
// Plain colours and the cursor at the start of the line below the last
// row of `picture` that shows anything, so that what is written after the
// program (a shell's prompt, "Terminated") cannot overprint the screen.
std::string CursorBelowPicture(const TerminalPicture& picture);

// The ASCII character that stands in for `character` on a terminal whose
// character set lacks it: + - | for the lines and corners of boxes (double
// lines as single ones), # for blocks, < > ^ v for arrows, ? for anything
// else.
char AsciiStandIn(uint32_t character);

// Clears the whole terminal and homes its cursor.
constexpr char kClearTerminal[] = "\x1b[H\x1b[2J";
// What a terminal smaller than the screen shows instead of a clipped
// picture: that it needs 80 x 25, word-wrapped into the room there is.
std::string RenderNotice(int columns, int rows);
// The same notice as lines of at most `columns` characters, at most `rows`.
std::vector<std::string> NoticeLines(int columns, int rows);
