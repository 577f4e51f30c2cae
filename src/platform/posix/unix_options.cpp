// --help and --version, answered as Unix tools answer them. They were never
// command words, so no batch file relies on what they did before.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codes.h"
#include "app/driver.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"

namespace {

constexpr char kVersion[] = "quillo " QUILLO_VERSION "\n";

constexpr char kClosing[] = "Command words are case-blind. man quillo and quillo '?' tell more.\n";

}  // namespace

int AnswerUnixOption(int argc, char** argv) {
  constexpr int kNotAnOption = -1;
  if (argc != 2) return kNotAnOption;
  const bool help = std::strcmp(argv[1], "--help") == 0;
  if (!help && std::strcmp(argv[1], "--version") != 0) return kNotAnOption;
  errno = 0;
  const bool written = help ? std::fputs(kUsageCommands, stdout) >= 0 && std::fputs(kClosing, stdout) >= 0
                            : std::fputs(kVersion, stdout) >= 0;
  if (written && std::fflush(stdout) == 0) return 0;
  // An answer that did not arrive is no success; a reader that has gone
  // (a closed pipe) is not worth a message.
  if (errno != EPIPE) WriteErrorLine(std::string("quillo: cannot write standard output: ") + std::strerror(errno));
  return kWriteError;
}
