// The messages on the error output: where standard output is not a
// terminal (a script, a pipe, cron), each message line the program shows
// after its alert tone is also written to standard error, and a variable
// that could not be set for want of a shell block says how to source the
// shell integration.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/common/message_line.h"
#include "platform/common/text_conversion.h"
#include "platform/posix/posix_internal.h"
#include "platform/process.h"

namespace {

bool hint_given = false;

void WriteError(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // an error output that takes nothing loses only the copy
    done += static_cast<size_t>(n);
  }
}

bool IsFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The shell integration that belongs to this program: beside an installed
// program in <prefix>/share/quillo, beside a program built in the source
// tree in shell/, else where the configured install puts it.
std::string ShellScript() {
  const std::string program = StdText(host::Arg(0));
  const size_t slash = program.rfind('/');
  if (slash != std::string::npos) {
    const std::string dir = program.substr(0, slash + 1);
    for (const char* relative : {"../share/quillo/quillo.sh", "../shell/quillo.sh"}) {
      const std::string candidate = dir + relative;
      char resolved[PATH_MAX];
      if (IsFile(candidate) && realpath(candidate.c_str(), resolved)) return resolved;
    }
  }
  return QUILLO_SHELL_SCRIPT;
}

// The path as a shell word.
std::string Quoted(const std::string& path) {
  if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos) {
    return path;
  }
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

namespace host {

void MessageLine(const ShortString& line) {
  if (!StdoutIsTerminal()) WriteError(ErrorOutputLine(ActiveCodePage(), line));
}

bool CopiesMessages() { return true; }

void ShellVariableNotSet() {
  const char* block = std::getenv("QUILLO_SHELL_ENV");
  if (StdoutIsTerminal() || hint_given || (block && *block)) return;
  hint_given = true;
  WriteError("quillo: a program cannot set its shell's variables; source the shell integration first: . " +
             Quoted(ShellScript()) + "\n");
}

}  // namespace host
