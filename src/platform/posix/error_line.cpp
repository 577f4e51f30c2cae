// Standard error: every line the POSIX host writes there goes through one
// place, which shows control characters as '?'. Names, environment values
// and the system's messages come from outside the program; raw, an escape
// sequence among them would act on the user's terminal.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/common/message_line.h"
#include "platform/posix/posix_internal.h"

void WriteErrorLine(const std::string& line) {
  std::string text = ControlsShownAsQuestionMarks(line) + "\n";
  // A person reads it in the terminal's character set; a file or a pipe
  // gets UTF-8.
  if (isatty(STDERR_FILENO) == 1) text = Utf8ForTerminal(text);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // an error output that takes nothing loses only the line
    done += static_cast<size_t>(n);
  }
}
