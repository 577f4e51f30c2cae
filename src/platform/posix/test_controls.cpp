// The controls that let tests run the core in-process against a fake
// machine: no terminal, input from bytes, a frozen clock if asked.
#include "platform/posix/test_controls.h"

#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_rewrite.h"

void TestSetClock(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  FreezeClock(year, month, day, hour, minute, second, hundredths);
}

void TestUseRealClock() { UnfreezeClock(); }

void TestSetInput(const std::string& bytes) { UseBytesForInput(bytes); }

void TestSetCommandLine(const std::vector<std::string>& words, const std::string& program_path) {
  SetCommandLine(words, program_path);
}

std::vector<std::string> TestTranscript() { return ScreenTranscript(); }

void TestPauseHelpPages(bool on) { ForcePauses(on); }

void TestCopyInSystemEverywhere(bool on) { posix_files::copy_in_system_everywhere = on; }

void TestResetHost() {
  ResetScreen();
  UseBytesForInput(std::string());
  UnfreezeClock();
}
