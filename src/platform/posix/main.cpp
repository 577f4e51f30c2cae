#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/codes.h"
#include "platform/common/command_words.h"
#include "platform/posix/posix_host.h"

namespace {

bool WordsFit(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int overlong = OverlongWord(words);
  if (overlong == 0) return true;
  std::fprintf(stderr, "quillo: argument %d is longer than %zu characters\n", overlong, kLongestWord);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = AnswerUnixOption(argc, argv); answered >= 0) return answered;
  if (!WordsFit(argc, argv)) return kExitCommandError;
  PosixStart(argc, argv);
  try {
    // Every command but SHOWDATE ends the process from inside (PosixEnd).
    RunProgram();
  } catch (const std::exception& failure) {
    // Only the host can fail this way (out of memory): the terminal is
    // still put back.
    PosixFinish();
    std::fprintf(stderr, "quillo: %s\n", failure.what());
    return 1;
  }
  PosixEnd(0, std::string());
}
