// The messages on the error output: where standard output is not a console
// (a batch file's redirection, a pipe), each message line the program shows
// after its alert tone is also written to standard error; and the names
// the user typed as the screen shows them.
#include <string>

#include "platform/common/code_page.h"
#include "platform/common/message_line.h"
#include "platform/common/text_conversion.h"
#include "platform/process.h"
#include "platform/windows/windows_internal.h"

namespace host {

ShortString ShownText(const ShortString& host_text) {
  return Short(Utf8ToCodePage(ActiveCodePage(), StdText(host_text)));
}

void MessageLine(const ShortString& line) {
  if (StdoutIsConsole()) return;
  WriteErrorLine(ErrorOutputLine(ActiveCodePage(), line));
}

bool CopiesMessages() { return true; }

// The hint on QUILLO.CMD is given once as the program ends (WindowsEnd),
// whether or not the screen was seen: cmd.exe has no other way to learn it.
void ShellVariableNotSet() {}

}  // namespace host
