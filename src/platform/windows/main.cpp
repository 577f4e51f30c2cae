#include <exception>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/codes.h"
#include "platform/common/command_words.h"
#include "platform/windows/windows_host.h"
#include "platform/windows/windows_internal.h"

// The Unicode entry point (-municode): the arguments as typed, whatever
// the code page.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> words = CommandLineWords(argc, argv);
  if (const int answered = AnswerOption(words); answered >= 0) return answered;
  if (const int overlong = OverlongWord(words)) {
    WriteErrorLine(OverlongWordLine(words, overlong));
    return kExitCommandError;
  }
  WindowsStart(words);
  try {
    // Every command but SHOWDATE ends the process from inside (WindowsEnd).
    RunProgram();
  } catch (const std::exception& failure) {
    WindowsFinish();
    WriteErrorLine(std::string("quillo: ") + failure.what());
    return 1;
  }
  WindowsEnd(0, std::string());
}
