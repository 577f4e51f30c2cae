// The screen of cells: writing, wrapping and scrolling inside the window,
// the control bytes, clearing, SayAt and PaintCells, read back cell by cell.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"

namespace {

// Writes through the public screen calls and compares characters, attributes, cursor and
// transcript with values worked out by hand. Each test starts from a reset host and a fresh
// screen, so the window is the full screen and the attribute 07h until the test changes them. Many
// tests first fill the screen with a visible character, so that a write outside the window shows
// up.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    StartScreen();
  }
};

TEST_F(ScreenTest, TextWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  FillScreen('.');
  SetWindow(10, 5, 19, 7);
  CurrentAttr = 0x1E;
  // 36 characters in a window of 10 by 3: the 30th fills the last cell and scrolls at once, losing
  // A to J. The last six follow on the bottom row, which leaves the cursor in column 7.
  WriteText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(RowText(5, 9, 20), ".KLMNOPQRST.");
  EXPECT_EQ(RowText(6, 9, 20), ".UVWXYZ0123.");
  EXPECT_EQ(RowText(7, 9, 20), ".456789    .");
  EXPECT_EQ(RowText(4), std::string(80, '.'));
  EXPECT_EQ(RowText(8), std::string(80, '.'));
  // The row that scrolling opened is blank in the writing attribute.
  EXPECT_EQ(AttrAt(19, 7), 0x1E);
  EXPECT_EQ(CharAt(19, 7), ' ');
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ScreenTest, WritingTheLastColumnMovesToTheNextLineAtOnce) {
  SetWindow(1, 1, 80, 3);
  WriteText(ShortString::Repeat('-', 80));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(RowText(1), std::string(80, '-'));
}

TEST_F(ScreenTest, RowsLeavingTheTopOfTheScreenAreHandedToTheHost) {
  for (int i = 1; i <= 27; ++i) WriteLine(("line " + std::to_string(i)).c_str());
  // 27 lines and the line end of the last: three rows left the top.
  const std::vector<std::string> transcript = TestTranscript();
  ASSERT_GE(transcript.size(), 27u);
  EXPECT_EQ(transcript[0], "line 1");
  EXPECT_EQ(transcript[2], "line 3");
  EXPECT_EQ(transcript[26], "line 27");
  EXPECT_EQ(RowText(1), "line 4");
}

TEST_F(ScreenTest, AWindowBelowTheTopRowKeepsItsScrolledRows) {
  WriteText("header");
  SetWindow(1, 2, 80, 25);
  for (int i = 1; i <= 30; ++i) WriteLine(("line " + std::to_string(i)).c_str());
  const std::vector<std::string> transcript = TestTranscript();
  ASSERT_FALSE(transcript.empty());
  EXPECT_EQ(transcript[0], "header");
  EXPECT_EQ(RowText(2), "line 8");
}

struct ControlCase {
  const char* what;
  std::string text;
  std::string row1;
  std::string row2;
  int column;  // the cursor afterwards
};

TEST_F(ScreenTest, ControlBytes) {
  const ControlCase cases[] = {
      {"bell writes nothing", "AB\x07" "C", "ABC", "", 4},
      {"carriage return goes to the first column", "ABC\rX", "XBC", "", 2},
      {"line feed keeps the column", "AB\nC", "AB", "  C", 4},
      {"backspace moves left without erasing", "ABC\b\bX", "AXC", "", 3},
      {"backspace stops at the first column", "\b\bA", "A", "", 2},
      {"progress square then its erasure", "R\xFE\b \b", "R", "", 2},
  };
  for (const ControlCase& c : cases) {
    StartScreen();
    // Starts at column 5, so a carriage return or backspace that went to the screen's edge instead
    // of the window's would be noticed.
    SetWindow(5, 1, 40, 5);
    WriteText(ShortString::FromBytes(c.text.data(), static_cast<int>(c.text.size())));
    EXPECT_EQ(RowText(1, 5), c.row1) << c.what;
    EXPECT_EQ(RowText(2, 5), c.row2) << c.what;
    EXPECT_EQ(CursorColumn(), c.column) << c.what;
  }
}

TEST_F(ScreenTest, CarriageReturnAndClearToLineEndWipeAPromptInItsWindow) {
  FillScreen('.');
  SetWindow(1, 1, 40, 25);
  CurrentAttr = 0x02;
  WriteText("Reading Config: ");
  WriteText("\r");
  // Clears from the cursor, so the carriage return before it is what makes the whole row go;
  // column 41 lies outside the window and keeps its dot.
  ClearToLineEnd();
  EXPECT_EQ(RowText(1, 1, 41), std::string(40, ' ') + ".");
  EXPECT_EQ(AttrAt(40, 1), 0x02);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, ClearWindowBlanksOnlyTheWindowAndHomesTheCursor) {
  FillScreen('.');
  SetWindow(3, 4, 6, 5);
  CurrentAttr = 0x4F;
  ClearWindow();
  EXPECT_EQ(RowText(4, 2, 7), ".    .");
  EXPECT_EQ(RowText(5, 2, 7), ".    .");
  EXPECT_EQ(RowText(6, 2, 7), "......");
  EXPECT_EQ(AttrAt(6, 5), 0x4F);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, CursorPositionsCountFromTheWindowCorner) {
  SetWindow(10, 5, 30, 15);
  // Column 3 from corner 10 is screen column 12, and row 2 from corner 5 is screen row 6.
  GotoCell(3, 2);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
  WriteText("x");
  EXPECT_EQ(CharAt(12, 6), 'x');
  GotoCell(22, 1);  // outside the window: ignored
  EXPECT_EQ(CursorColumn(), 4);
  SetWindow(0, 1, 80, 25);  // off the screen: the old window stays
  // The window is 21 columns by 11 rows, so this is its last cell. It reads back as 21, 11 only if
  // the refused window changed nothing.
  GotoCell(21, 11);
  EXPECT_EQ(CursorColumn(), 21);
  EXPECT_EQ(CursorRow(), 11);
}

TEST_F(ScreenTest, SayAtWritesInTheSayAttributeAndLeavesTheCursorAfterIt) {
  // Foreground plus 16 times background: 0 + 16 * 3 = 0x30, which also becomes the current
  // attribute.
  SetColours(0, 3, 15, 1);
  EXPECT_EQ(CurrentAttr, 0x30);
  SayAt(10, 4, "day");
  EXPECT_EQ(RowText(4), "         day");
  EXPECT_EQ(AttrAt(12, 4), 0x30);
  EXPECT_EQ(CursorColumn(), 13);
  EXPECT_EQ(CursorRow(), 4);
  // Unlike WriteText, SayAt does not wrap: the "c" for column 81 is dropped and row 6 stays blank.
  SayAt(79, 5, "abc");  // nothing is written past the screen's edge
  EXPECT_EQ(RowText(5, 79), "ab");
  EXPECT_EQ(RowText(6), "");
}

TEST_F(ScreenTest, PaintCellsKeepsCharactersAndRunsOnIntoTheNextRow) {
  FillScreen('x');
  // 0x8F gives 0x0F and the blink bit 0x80, and background 0x09 is cut to 1, giving 0x10; together
  // 0x9F. The third cell runs on to column 1 of row 2.
  PaintCells(79, 1, 3, 0x8F, 0x09);
  // fg mod 16, bg mod 8, and the blink bit of fg.
  EXPECT_EQ(AttrAt(79, 1), 0x9F);
  EXPECT_EQ(AttrAt(80, 1), 0x9F);
  EXPECT_EQ(AttrAt(1, 2), 0x9F);
  EXPECT_EQ(AttrAt(2, 2), 0x07);
  EXPECT_EQ(AttrAt(78, 1), 0x07);
  EXPECT_EQ(CharAt(80, 1), 'x');
  PaintCells(80, 25, 5, 1, 2);  // stops at the end of the screen
  EXPECT_EQ(AttrAt(80, 25), 0x21);
}

TEST_F(ScreenTest, CursorShapeCarriesItsVisibility) {
  EXPECT_EQ(CursorShape(), 0x0607);
  HideCursor();
  // Hiding only sets bit 0x2000 in the shape, so the scan lines survive and ShowCursor gets 0x0607
  // back.
  const uint16_t hidden = CursorShape();
  EXPECT_NE(hidden, 0x0607);
  ShowCursor();
  EXPECT_EQ(CursorShape(), 0x0607);
  // Putting back a shape recorded while hidden keeps the cursor hidden.
  SetCursorShape(hidden);
  EXPECT_EQ(CursorShape(), hidden);
}

TEST_F(ScreenTest, ColoursAndDisplay) {
  CurrentAttr = 0x1F;
  RestoreStartColour();
  EXPECT_EQ(CurrentAttr, 0x07);
  EXPECT_EQ(IsColourDisplay(), VideoMode() != 7);
}

}  // namespace
