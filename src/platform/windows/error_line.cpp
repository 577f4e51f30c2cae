// Standard error: every line the Windows host writes there goes through
// one place, which shows control characters as '?', as the POSIX host
// does. Names, environment values and the system's messages come from
// outside the program; raw, an escape sequence among them would act on
// the user's console.
#include <cstdio>
#include <string>

#include "platform/common/message_line.h"
#include "platform/windows/windows_internal.h"

void WriteErrorLine(const std::string& line) {
  const std::string text = ControlsShownAsQuestionMarks(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
