#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/driver.h"
#include "platform/codes.h"
#include "platform/posix/posix_host.h"

namespace {

// The words the program reads (the command word and two arguments) must
// fit its 255-character texts: a file name cut to fit could name another,
// existing file.
constexpr int kWordsRead = 3;
constexpr size_t kLongestWord = 255;

bool WordsFit(int argc, char** argv) {
  for (int n = 1; n < argc && n <= kWordsRead; ++n) {
    if (std::strlen(argv[n]) > kLongestWord) {
      std::fprintf(stderr, "quillo: argument %d is longer than %zu characters\n", n, kLongestWord);
      return false;
    }
  }
  return true;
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
