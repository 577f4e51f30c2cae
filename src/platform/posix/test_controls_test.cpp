/*
 * Drives the host layer in-process: each test sets the clock, input, command line or screen
 * through the Test... calls, then checks what the host functions give back. That state is shared
 * by the whole process, so the fixture resets screen, input and clock after each test. The command
 * line and the environment are outside that reset, and the test that uses them sets them itself.
 */
#include "platform/posix/test_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/posix/posix_host.h"
#include "platform/process.h"
#include "platform/video.h"
#include "support/run_binary.h"
#include "support/short_text.h"

namespace {

class HostControls : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a frozen clock, leftover input or code page 866 does not
  // reach the next test.
  void TearDown() override { TestResetHost(); }
};

TEST_F(HostControls, FrozenClockGivesItsDateAndTheTicksStandStill) {
  TestSetClock(1996, 1, 22, 14, 5, 9, 50);
  int16_t year;
  uint8_t month, day, h, m, s, hs;
  host::GetDate(year, month, day);
  host::GetTime(h, m, s, hs);
  EXPECT_EQ(year, 1996);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 22);
  // One number checks three fields: 14 * 10000 + 5 * 100 + 9 is 140509.
  EXPECT_EQ(h * 10000 + m * 100 + s, 140509);
  EXPECT_EQ(hs, 50);
  host::WriteTickCount(1000);
  EXPECT_EQ(host::ReadTickCount(), 1000u);
  EXPECT_EQ(host::ReadTickCount(), 1000u);
}

TEST_F(HostControls, RealClockTicksAdvanceFromTheWrittenCount) {
  TestUseRealClock();
  host::WriteTickCount(0x1800AF);  // the last tick of the day
  const uint32_t ticks = host::ReadTickCount();
  // A tick is about 55 ms, so a count that wrapped to 0 has roughly half a second to be read.
  EXPECT_TRUE(ticks == 0x1800AF || ticks < 10) << ticks;  // wraps at midnight
  host::WriteTickCount(100);
  EXPECT_GE(host::ReadTickCount(), 100u);
  EXPECT_LT(host::ReadTickCount(), 200u);
}

TEST_F(HostControls, ScriptedInputEndsInEsc) {
  // Three keys: the letter, the arrow-up sequence ESC [ A, and an ESC with nothing after it.
  TestSetInput("a\x1b[A\x1b");
  host::InputEvent e;
  ASSERT_TRUE(host::InputWaiting());
  host::ReadInput(e);
  EXPECT_EQ(e.character, 'a');
  host::ReadInput(e);
  EXPECT_EQ(e.scan_code, 0x48);
  EXPECT_EQ(e.character, 0);
  ASSERT_TRUE(host::InputWaiting());  // the lone ESC at the end
  host::ReadInput(e);
  EXPECT_EQ(e.character, 0x1B);
  EXPECT_FALSE(host::InputWaiting());
  // With the bytes used up, reads still return at once with an ESC key.
  for (int i = 0; i < 3; ++i) {
    host::ReadInput(e);
    EXPECT_EQ(e.kind, host::InputKind::kKey);
    EXPECT_EQ(e.character, 0x1B);
  }
}

TEST_F(HostControls, InputFollowsTheCodePage) {
  host::SetCodePage(866);
  // The UTF-8 bytes of U+043C, which code page 866 holds at ACh.
  TestSetInput("\xd0\xbc");
  host::InputEvent e;
  host::ReadInput(e);
  EXPECT_EQ(e.character, 0xAC);
}

TEST_F(HostControls, CommandLineAndProgramDirectory) {
  unsetenv("QUILLO_HOME");
  TestSetCommandLine({"DATENAME", "a b"}, "/opt/q/quillo");
  EXPECT_EQ(host::ArgCount(), 2);
  EXPECT_EQ(StdText(host::Arg(0)), "/opt/q/quillo");
  EXPECT_EQ(StdText(host::Arg(2)), "a b");
  EXPECT_EQ(StdText(host::Arg(3)), "");
  // A program directory with a QUILLO.CFG holds the files, as on DOS.
  const std::string own = MakeTempDir() + "/";
  TestSetCommandLine({"DOW"}, own + "quillo");
  // Without a QUILLO.CFG beside the program, its directory is not chosen; an empty file is enough
  // to change that below.
  EXPECT_NE(StdText(host::ProgramDirectory()), own);
  WriteFile(own + "QUILLO.CFG", "");
  TestSetCommandLine({"DOW"}, own + "quillo");
  EXPECT_EQ(StdText(host::ProgramDirectory()), own);
  // Location is chosen once per program: a new command line chooses again.
  setenv("QUILLO_HOME", "/tmp", 1);
  EXPECT_EQ(StdText(host::ProgramDirectory()), own);
  TestSetCommandLine({"DOW"}, own + "quillo");
  EXPECT_EQ(StdText(host::ProgramDirectory()), "/tmp/");
  // A QUILLO_HOME that does not exist yet is made when a file is written.
  setenv("QUILLO_HOME", "/no/such/dir", 1);
  TestSetCommandLine({"DOW"}, own + "quillo");
  EXPECT_EQ(StdText(host::ProgramDirectory()), "/no/such/dir/");
  // An empty one counts as unset.
  setenv("QUILLO_HOME", "", 1);
  TestSetCommandLine({"DOW"}, own + "quillo");
  EXPECT_EQ(StdText(host::ProgramDirectory()), own);
  unsetenv("QUILLO_HOME");
}

TEST_F(HostControls, ExitThrowsWithCodeAndErrorLine) {
  try {
    host::ExitWithErrorLine(258, "Runtime error 002 at 0000:1A2B.");
    FAIL();
  } catch (const ExitRequest& request) {
    // 258 does not fit in eight bits: the request carries the code whole.
    EXPECT_EQ(request.code, 258);
    EXPECT_EQ(request.error_line, "Runtime error 002 at 0000:1A2B.");
  }
  EXPECT_THROW(host::Exit(3), ExitRequest);
}

TEST_F(HostControls, TranscriptHoldsScrolledRowsAndTheScreen) {
  host::Cell cells[host::kScreenColumns * host::kScreenRows];
  for (host::Cell& c : cells) c = host::Cell{' ', 7};
  cells[0].character = 'A';
  host::RowScrolledOff(cells);
  cells[0].character = 'B';
  // The cell at index 80 is the first of the second row.
  cells[host::kScreenColumns].character = 'C';
  host::ShowScreen(cells, 1, 3, true);
  EXPECT_EQ(TestTranscript(), (std::vector<std::string>{"A", "B", "C"}));
  TestResetHost();
  EXPECT_TRUE(TestTranscript().empty());
}

}  // namespace
