// --help, --version and /?, answered as a console program answers them.
// They were never command words, so no batch file relies on what they did
// before.
#include <string>
#include <vector>

#include "platform/codes.h"
#include "app/driver.h"
#include "platform/windows/windows_host.h"
#include "platform/windows/windows_internal.h"

namespace {

constexpr char kVersion[] = "quillo " QUILLO_VERSION "\r\n";
constexpr char kClosing[] =
    "Command words are case-blind. 'quillo ?' tells more; in a batch file, CALL QUILLO.CMD\n"
    "for DATEVAR, TIMEVAR, DT and CALENDAR E.\n";

// Text lines end in CR LF on Windows.
std::string WithCrLf(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

}  // namespace

int AnswerOption(const std::vector<std::string>& words) {
  constexpr int kNotAnOption = -1;
  if (words.size() != 1) return kNotAnOption;
  const std::string& word = words[0];
  std::string text;
  if (word == "--help" || word == "/?" || word == "-?") {
    text = WithCrLf(kUsageCommands) + WithCrLf(kClosing);
  } else if (word == "--version") {
    text = kVersion;
  } else {
    return kNotAnOption;
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode, written = 0;
  bool ok;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = Wide(text);
    ok = WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    ok = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  }
  if (ok) return 0;
  const DWORD error = GetLastError();
  // A reader that has gone is not worth a message.
  if (!ReaderGone(error)) {
    WriteErrorLine("quillo: cannot write standard output: " + SystemMessage(error));
  }
  return kWriteError;
}
