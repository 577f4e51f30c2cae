// The process: the command line as the C runtime split it (wmain's
// arguments, in Unicode); the program's own path; start-up and the exit
// handlers.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/common/text_conversion.h"
#include "platform/process.h"
#include "platform/windows/windows_host.h"
#include "platform/windows/windows_internal.h"

namespace {

std::vector<std::string> words;
std::string program_path;
bool finished = false;

constexpr char kWrapperHint[] =
    "quillo: a program cannot set the variables of cmd.exe; in a batch file, CALL QUILLO.CMD "
    "(beside quillo.exe) with the same words instead";

std::string ModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) {
      buffer.resize(n);
      return Utf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::vector<std::string> CommandLineWords(int argc, wchar_t** argv) {
  std::vector<std::string> result;
  for (int i = 1; i < argc; ++i) result.push_back(Utf8(argv[i]));
  return result;
}

const std::string& ProgramPath() { return program_path; }

void WindowsStart(const std::vector<std::string>& command_words) {
  words = command_words;
  program_path = ModulePath();
  StartConsole();
  UseStdinForInput();
  StartMemoryImage();
}

bool WindowsFinish() {
  if (finished) return true;
  finished = true;
  const bool output_written = FinishScreen();
  RestoreConsole();
  const bool block_written = FinishMemoryImage();
  return output_written && block_written;
}

void WindowsEnd(int32_t code, const std::string& error_line) {
  // A change to the shell's block that could not be written back is lost:
  // the run then fails as a disk write error, whatever it said.
  if (!WindowsFinish()) code = kWriteError;
  ReportFileNotes();
  if (!error_line.empty()) {
    WriteErrorLine(error_line);
    ReportFileFailure();
  }
  if (ShellBlockMissed()) WriteErrorLine(kWrapperHint);
  // DOS kept only the low eight bits of the exit code, and so does
  // ERRORLEVEL here.
  std::exit(code & 0xFF);
}

namespace host {

int ArgCount() { return static_cast<int>(words.size()); }

ShortString Arg(int n) {
  if (n == 0) return Short(program_path);
  if (n < 0 || n > ArgCount()) return ShortString();
  return Short(words[static_cast<size_t>(n - 1)]);
}

ShortString ProgramDirectory() {
  const size_t separator = program_path.find_last_of("\\/");
  const std::string own = separator == std::string::npos ? std::string() : program_path.substr(0, separator + 1);
  std::string dir = LocationDirectory(own);
  // Too long for a text: every name made from it fails as "path not
  // found" instead of naming another place.
  if (dir.size() > static_cast<size_t>(ShortString::kCapacity)) dir.resize(ShortString::kCapacity);
  return Short(dir);
}

void Exit(int32_t code) { WindowsEnd(code, std::string()); }

void ExitWithErrorLine(int32_t code, const ShortString& line) { WindowsEnd(code, StdText(line)); }

}  // namespace host
