#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/driver.h"
#include "platform/posix/posix_host.h"

namespace {

// The words the program reads (the command word and two arguments) must
// fit its 255-character texts: a file name cut to fit could name another,
// existing file.
constexpr int kWordsRead = 3;
constexpr size_t kLongestWord = 255;
constexpr int kCommandError = 99;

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
  int32_t code = 0;
  std::string error_line;
  if (const int answered = AnswerUnixOption(argc, argv); answered >= 0) return answered;
  if (!WordsFit(argc, argv)) return kCommandError;
  PosixStart(argc, argv);
  try {
    RunProgram();
  } catch (const ExitRequest& request) {
    code = request.code;
    error_line = request.error_line;
  } catch (const std::exception& failure) {
    // Only the host can fail this way (out of memory): the terminal is
    // still put back.
    PosixFinish();
    std::fprintf(stderr, "quillo: %s\n", failure.what());
    return 1;
  }
  // The run-time error line comes after the screen is finished, below it.
  // A change to the shell's environment that could not be written back is
  // lost: the run then fails as a disk write error, whatever it said.
  constexpr int32_t kDiskWriteError = 101;
  if (!PosixFinish()) code = kDiskWriteError;
  if (!error_line.empty()) {
    std::fprintf(stderr, "%s\n", error_line.c_str());
    ReportFileFailure();
  }
  return code & 0xFF;  // DOS kept only the low eight bits of the exit code
}
