#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/codes.h"
#include "platform/common/command_words.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"

namespace {

// A standard stream closed by the caller (`2>&-`) would be the first free
// descriptor, so the next file the program opens (a file being stamped)
// would take its place and get its messages or its transcript. Each one
// closed is opened on /dev/null first, before anything else opens a file
// (this runs before every static constructor of the program). An output
// is opened read-only there, so that writing to it fails as it failed on
// the closed stream: a transcript nobody can get is still no success.
// One poll, asking for no events, tells all three apart (POLLNVAL marks a
// closed one); should it fail, each is asked on its own.
__attribute__((constructor(101))) void FillClosedStandardStreams() {
  struct pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = poll(streams, 3, 0) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const bool closed = polled ? (streams[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    if (!closed) continue;
    const int opened = open("/dev/null", O_RDONLY | O_NOCTTY);
    // The lowest free descriptor is this one; without /dev/null (a bare
    // chroot) nothing can take its place safely, so the run stops. A
    // closed error output takes the message nowhere: nothing is open yet.
    if (opened != fd) {
      static const char kNoNull[] = "quillo: cannot open /dev/null for a closed standard stream\n";
      if (write(STDERR_FILENO, kNoNull, sizeof kNoNull - 1) < 0) {
        // Nowhere to say it.
      }
      _exit(kExitCommandError);
    }
  }
}

bool WordsFit(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int overlong = OverlongWord(words);
  if (overlong == 0) return true;
  WriteErrorLine(OverlongWordLine(words, overlong));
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
    WriteErrorLine(std::string("quillo: ") + failure.what());
    return 1;
  }
  PosixEnd(0, std::string());
}
