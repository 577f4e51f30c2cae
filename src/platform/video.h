// The host's text screen: the toolkit keeps the 80 x 25 cells and the
// cursor; the host shows them (video memory on DOS, a terminal on POSIX)
// and, where the screen is not seen, keeps a transcript.
#pragma once

#include <cstdint>

namespace host {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character;
  uint8_t attribute;
};

// The BIOS video mode: 7 is monochrome, 3 colour.
uint8_t VideoMode();
// Makes the cells and the cursor (column and row from 1) visible.
void ShowScreen(const Cell* cells, int cursor_column, int cursor_row, bool cursor_visible);
// A full row that scrolled off the top of the screen.
void RowScrolledOff(const Cell* row);
// The code page of the character bytes: 437, or 866 for Russia.
void SetCodePage(uint16_t code_page);
// A person is about to pick with keys (the calendar): where the screen is
// not shown (output redirected, a terminal too small), it is shown from
// now on where that person looks.
void ShowScreenLive();
// False where nobody sees the page a pause would hold: the screen is not
// shown where the output goes (a pipe, a file, a terminal too small).
bool CanPause();

}  // namespace host
