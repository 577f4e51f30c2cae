// The window stack: areas saved and put back, and the fatal reports when
// its pools are full or it is empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"
#include "toolkit/box.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

// Checks that what PushWindow saves is what PopWindow puts back, and that a full or empty stack
// ends in a fatal report. The tests fill the screen, push, paint over and pop, then compare the
// cells. The stack lives in static storage that outlasts a test, so the cases count on starting
// with it empty.
class WindowStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    StartScreen();
  }
};

// Each cell gives two bytes, character then attribute, so a row is 160 bytes and a lost colour
// fails the comparison too.
std::vector<std::string> AllRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string cells;
    for (int column = 1; column <= 80; ++column) {
      cells += static_cast<char>(CharAt(column, row));
      cells += static_cast<char>(AttrAt(column, row));
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(WindowStackTest, NestedAreasComeBackInReverseOrder) {
  FillScreen('a');
  PaintCells(1, 10, 80, 0x0E, 0x01);
  const std::vector<std::string> before = AllRows();
  // Two columns and one row more than the box drawn below: 35 x 12 = 420 cells.
  PushWindow(30, 9, 64, 20);  // the calendar box with its shadow
  SetColours(0, 3, 15, 1);
  DrawBox(30, 9, 62, 19, kBoxSingle | kBoxShadow | kBoxShaded, "Quillo Calendar");
  const std::vector<std::string> with_box = AllRows();
  PushWindow(20, 5, 60, 20);
  SetWindow(20, 5, 60, 20);
  ClearWindow();
  PopWindow();
  EXPECT_EQ(AllRows(), with_box);
  PopWindow();
  EXPECT_EQ(AllRows(), before);
}

TEST_F(WindowStackTest, AreasReachingPastTheScreenAreClipped) {
  FillScreen('a');
  // Clipped to columns 75-80 and rows 22-25, so only 6 x 4 cells are saved and come back as 'a'.
  PushWindow(75, 22, 90, 30);
  FillScreen('b');
  PopWindow();
  EXPECT_EQ(RowText(21), std::string(80, 'b'));
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(74, 'b') + std::string(6, 'a'));
}

TEST_F(WindowStackTest, PopOnAnEmptyStackIsFatal) {
  const ExitRequest end = ExitOf([] { PopWindow(); });
  EXPECT_EQ(end.code, 218);
  EXPECT_EQ(RowText(3), "Error # 218 (Invalid pointer specified)");
  EXPECT_EQ(RowText(4), "Empty Window Stack [PopWindow]");
}

TEST_F(WindowStackTest, NoRoomForAnotherRecordIsFatalAndPushesNothing) {
  int pushed = 0;
  const ExitRequest end = ExitOf([&pushed] {
    for (;;) {
      // Two cells a push: eight take 16 of 2000, so the ninth runs out of records, not cells. The
      // report is the loop's only way out, and the failed push is not counted.
      PushWindow(1, 1, 2, 1);
      ++pushed;
    }
  });
  EXPECT_EQ(end.code, 217);
  EXPECT_EQ(RowText(3), "Error # 217 (Insufficient memory)");
  EXPECT_EQ(RowText(4), "Insufficient Memory [PushWindow]");
  for (int i = 0; i < pushed; ++i) PopWindow();
  EXPECT_EQ(ExitOf([] { PopWindow(); }).code, 218);
}

TEST_F(WindowStackTest, NoRoomForTheCellsIsFatalAndPushesNothing) {
  FillScreen('a');
  const std::vector<std::string> before = AllRows();
  // The pool holds one whole screen.
  PushWindow(1, 1, 80, 25);
  // One of eight records is in use but no cell is left, so a single cell is enough to fail.
  const ExitRequest end = ExitOf([] { PushWindow(1, 1, 1, 1); });
  EXPECT_EQ(end.code, 217);
  EXPECT_EQ(RowText(4), "Insufficient Memory  [PushWindow/FillWindow]");
  // The one area on the stack is the whole screen from before the report.
  PopWindow();
  // The report has written over the screen since the push, so this match also shows the saved
  // cells were left alone.
  EXPECT_EQ(AllRows(), before);
  EXPECT_EQ(ExitOf([] { PopWindow(); }).code, 218);
}

}  // namespace
