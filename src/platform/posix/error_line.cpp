// Standard error: every line the POSIX host writes there goes through one
// place, which shows control characters as '?'. Names, environment values
// and the system's messages come from outside the program; raw, an escape
// sequence among them would act on the user's terminal.
#include <unistd.h>

#include <string>

#include "platform/common/message_line.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"

void WriteErrorLine(const std::string& line) {
  std::string text = ControlsShownAsQuestionMarks(line) + "\n";
  // A person reads it in the terminal's character set; a file or a pipe
  // gets UTF-8.
  if (isatty(STDERR_FILENO) == 1) text = Utf8ForTerminal(text);
  // An error output that takes nothing loses only the line: there is no
  // other place to say so.
  posix_files::WriteWhole(STDERR_FILENO, text.data(), text.size());
}
