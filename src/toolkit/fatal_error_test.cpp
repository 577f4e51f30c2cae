// The fatal error report read back from the screen, the message table and
// the run-time error line.
#include "toolkit/fatal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"
#include "toolkit/screen.h"

namespace {

// Runs each report to its exit and checks what it leaves behind: screen rows, attributes, cursor,
// exit code and globals. ExitOf runs a lambda and yields the exit it asked for, so the test can go
// on afterwards. The fixture fills the screen with dots, which tells cells the box blanked from
// cells it never touched. The message table and the run-time error line need no prepared screen
// and are tested without the fixture.
class FatalErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    StartScreen();
    ErrorNumber = 0;
    ErrorContext = ShortString();
    FillScreen('.');
    // A small window and a cursor away from its corner: the report has to replace both, and number
    // 0 has to leave the cursor at 5, 3.
    SetWindow(10, 12, 60, 20);
    GotoCell(5, 3);
  }
};

const std::string kDashes(80, '-');

TEST_F(FatalErrorTest, ReportBoxAtTheTopAndTheCursorBelowIt) {
  // One context line makes a box of 1 + 5 = 6 rows, so row 7 must still show the dots.
  const ExitRequest end = ExitOf([] { ReportError(220, "[DateToJulian(13/45/96)]"); });
  EXPECT_EQ(end.code, 220);
  EXPECT_EQ(end.error_line, "");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(2), "Program halted.");
  EXPECT_EQ(RowText(3), "Error # 220 (Invalid parameter)");
  EXPECT_EQ(RowText(4), "[DateToJulian(13/45/96)]");
  EXPECT_EQ(RowText(5), kDashes);
  EXPECT_EQ(RowText(6), "");
  EXPECT_EQ(RowText(7), std::string(80, '.'));
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(AttrAt(80, row), 0x0E) << row;
  // The window is the whole screen again, the cursor at the start of row 7.
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(ErrorNumber, 220);
  EXPECT_TRUE(ErrorContext.Empty());
}

TEST_F(FatalErrorTest, ALineFeedInTheContextMakesTheBoxOneRowTaller) {
  const ExitRequest end = ExitOf([] {
    ErrorNumber = 18;
    ErrorContext = "[first]\n[second]";
    FatalError();
  });
  EXPECT_EQ(end.code, 18);
  EXPECT_EQ(RowText(3), "Error #  18 (Too many open files)");
  EXPECT_EQ(RowText(4), "[first]");
  // A line feed keeps the column, so the second part starts after the seven characters of
  // "[first]".
  EXPECT_EQ(RowText(5), "       [second]");
  EXPECT_EQ(RowText(6), kDashes);
  EXPECT_EQ(RowText(7), "");
  EXPECT_EQ(AttrAt(1, 7), 0x0E);
  EXPECT_EQ(RowText(8), std::string(80, '.'));
  EXPECT_EQ(CursorRow(), 8);
}

TEST_F(FatalErrorTest, NumbersWithoutAMessage) {
  EXPECT_EQ(ExitOf([] { ReportError(7, "[x]"); }).code, 7);
  EXPECT_EQ(RowText(3), "Error #   7 (Undefined error)");
  // Gives the second report a fresh screen, so row 3 cannot pass on text left by the first.
  StartScreen();
  EXPECT_EQ(ExitOf([] { ReportError(1301, "[x]"); }).code, 1301);
  EXPECT_EQ(RowText(3), "Error # 1301 (Undefined error)");
}

TEST_F(FatalErrorTest, NumberZeroReturnsWithoutOutput) {
  // The context is stored even for number 0; only the report is skipped.
  ReportError(0, "[nothing]");
  FatalError();
  EXPECT_EQ(RowText(1), std::string(80, '.'));
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 3);
}

// Takes numbers at the edges of groups, in the gaps beside them (37, 219) and the largest 16-bit
// value.
TEST(ErrorMessageTest, MessagesOfEachGroup) {
  const struct {
    uint16_t number;
    const char* message;
  } cases[] = {
      {1, "Invalid DOS function code"},
      {36, "File sharing buffer overflow"},
      {37, "Undefined error"},
      {56, "Net-Bios command limit exceeded"},
      {101, "Disk write error (probable cause: Disk Full)."},
      {162, "File sharing violation"},
      {208, "Overlay-manager not installed"},
      {217, "Insufficient memory"},
      {218, "Invalid pointer specified"},
      {219, "Undefined error"},
      {220, "Invalid parameter"},
      {243, "TimeDiff result negative"},
      {65535, "Undefined error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.number), ShortString(c.message)) << c.number;
}

TEST(RunTimeErrorTest, LineWithCodeAndPlace) {
  ExitRequest end = ExitOf([] { RunTimeError(2, 0x1A2B); });
  EXPECT_EQ(end.code, 2);
  EXPECT_EQ(end.error_line, "Runtime error 002 at 0000:1A2B.");
  end = ExitOf([] { CheckIo(101, 0x00F); });
  EXPECT_EQ(end.code, 101);
  EXPECT_EQ(end.error_line, "Runtime error 101 at 0000:000F.");
  CheckIo(0, 0x1234);  // success returns
}

}  // namespace
