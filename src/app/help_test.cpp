// The colours of the command help, the calendar key screen and MAKEHELP's
// lines, read from the screen's cells after a whole run in-process.
#include "app/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/command_table.h"
#include "support/program_run.h"
#include "text/banner.h"
#include "toolkit/screen.h"

namespace {

constexpr char kSeparator[] = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

class HelpColours : public ::testing::Test {
 protected:
  // Google Test runs this even after a failed ASSERT, so neither the pause switch nor the finished
  // run carries over into the next test.
  void TearDown() override {
    TestPauseHelpPages(false);
    ForgetWholeProgram();
  }
};

TEST_F(HelpColours, TheFirstPageIsGreenUnderALightGreenBanner) {
  // With pausing on, the ESC ends the run at the first pause, so the cells read below still hold
  // the first page.
  TestPauseHelpPages(true);
  EXPECT_EQ(RunWholeProgram({"?"}, "", "\x1b").code, 0);  // ESC at the first pause
  EXPECT_EQ(RowReading(kBannerLine), 1);
  // An attribute holds the foreground in its low four bits and the background above them: 10 is
  // light green on black, 2 is green on black.
  EXPECT_EQ(AttrOfLine(kBannerLine), 10);
  EXPECT_EQ(AttrOfLine("Command Help"), 2);
  EXPECT_EQ(AttrOfLine("QUILLO SHOWCFG  - Display current configuration settings"), 2);
  EXPECT_EQ(AttrOfLine(kSeparator), 2);
}

TEST_F(HelpColours, CalendarKeysAreCyanWithYellowEndLines) {
  EXPECT_EQ(RunWholeProgram({"CALENDAR?"}, "").code, 0);
  EXPECT_EQ(RowReading(kBannerLine), 1);
  EXPECT_EQ(AttrOfLine(kBannerLine), 11);
  EXPECT_EQ(AttrOfLine("  Calendar Command Keys"), 3);
  EXPECT_EQ(AttrOfLine("  RtArrow/LftArrow  - Increment/Decrement Day"), 3);
  EXPECT_EQ(AttrOfLine("  <+->              - Advance or Back one day"), 3);
  EXPECT_EQ(AttrOfLine("Pressing ESCape will exit the Calendar."), 14);
  EXPECT_EQ(AttrOfLine("Pressing ENTER on a date, will exit and display the date chosen."), 14);
  // The run must end on light grey, not on the yellow of its last lines.
  EXPECT_EQ(CurrentAttr, 7);
}

TEST_F(HelpColours, MakeHelpWritesItsLinesInLightGreen) {
  char before[4096];
  // MAKEHELP writes into the current directory, so the test moves to a temporary one and keeps the
  // way back.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  const std::string here = MakeTempDir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  const ProgramRun run = RunWholeProgram({"MAKEHELP"}, "");
  // Going back comes before the checks; the file is then looked for through the path in `here`.
  ASSERT_EQ(chdir(before), 0);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(AttrOfLine("Creating Help File: QUILLO.HLP"), 10);
  EXPECT_EQ(AttrOfLine("Done!"), 10);
  EXPECT_TRUE(PathExists(here + "/QUILLO.HLP"));
}

// Each row of the command table names the help block that tells of its
// word: a line of the block starts "QUILLO WORD". Only the help itself and
// MAKEHELP, which the closing lines tell of, name none.
TEST(HelpBlocks, EachCommandRowNamesTheBlockOfItsWord) {
  for (int i = 0; i < kCommandCount; ++i) {
    const CommandRow& row = kCommandTable[i];
    SCOPED_TRACE(row.Word);
    const char* const* lines = nullptr;
    const int count = HelpBlockLines(row.Help, lines);
    if (row.Help == HelpBlock::kNone) {
      EXPECT_TRUE(std::string(row.Word) == "?" || std::string(row.Word) == "MAKEHELP");
      continue;
    }
    int telling = 0;
    for (int line = 0; line < count; ++line) {
      const std::string text = lines[line];
      const std::string start = std::string("QUILLO ") + row.Word;
      if (text.rfind(start, 0) == 0 && (text.size() == start.size() || text[start.size()] == ' ')) ++telling;
    }
    EXPECT_EQ(telling, 1);
  }
}

}  // namespace
