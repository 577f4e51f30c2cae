// The messages on the error output: where standard output is not a
// terminal (a script, a pipe, cron), each message line the program shows
// after its alert tone is also written to standard error; and a variable
// that could not be set for want of a shell block says how to source the
// shell integration, in a script right after the message, on a terminal
// below the finished screen.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/common/message_line.h"
#include "platform/common/text_conversion.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"
#include "platform/process.h"

namespace {

bool hint_given = false;
bool hint_pending = false;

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

std::string SourceHint() {
  return "quillo: a program cannot set its shell's variables; source the shell integration first: . " +
         Quoted(ShellScript());
}

}  // namespace

namespace host {

void MessageLine(const ShortString& line) {
  if (StdoutIsTerminal()) return;
  WriteErrorLine(ErrorOutputLine(ActiveCodePage(), line));
}

bool CopiesMessages() { return true; }

// Given once; not where the shell function called (with a block file or
// asking for its reply), which has sourced the integration already.
void ShellVariableNotSet() {
  const char* block = std::getenv("QUILLO_SHELL_ENV");
  if (hint_given || (block && *block) || std::getenv("QUILLO_SHELL_FD")) return;
  hint_given = true;
  // On a terminal the line would land inside the screen being drawn.
  if (StdoutIsTerminal()) {
    hint_pending = true;
    return;
  }
  WriteErrorLine(SourceHint());
}

}  // namespace host

void WritePendingHint() {
  if (!hint_pending) return;
  hint_pending = false;
  WriteErrorLine(SourceHint());
}
