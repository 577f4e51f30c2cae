// The process: the command line, the program's own path and directory,
// start-up and the exit handlers.
#include <limits.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/posix/memory_image.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"
#include "platform/common/code_page.h"
#include "platform/common/text_conversion.h"
#include "platform/process.h"

namespace {

std::vector<std::string> words;
// The program's own path, worked out the first time it is needed (argument
// 0, or Location without an absolute QUILLO_HOME): most runs never ask.
std::string program_path;
bool program_path_known = false;
const char* program_argv0 = nullptr;
bool started = false;
bool finished = false;
// The program ends its process itself (PosixEnd); runs inside a test or a
// fuzz target, which never call PosixStart, end by an ExitRequest instead.
bool ends_process = false;

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// argv[0] made absolute: against the working directory when it names a
// path, else found on PATH as the shell found it.
std::string AbsoluteProgramName(const char* argv0) {
  const std::string name = argv0 ? argv0 : "";
  if (name.empty()) return name;
  if (name.find('/') != std::string::npos) {
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved)) return resolved;
    return name[0] == '/' ? name : CurrentDirectory() + "/" + name;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    char resolved[PATH_MAX];
    if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), resolved)) return resolved;
    start = end + 1;
  }
  return name;
}

// The running executable, made absolute and free of links: the name the
// system started it by (AT_EXECFN, the path given to exec) through
// realpath, which costs less than the first readlink of /proc/self/exe in
// a process; then /proc/self/exe, then argv[0].
std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX];
#if defined(__linux__) && defined(AT_EXECFN)
  const char* exec_name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (exec_name != nullptr && exec_name[0] != '\0' && realpath(exec_name, buffer)) return buffer;
#endif
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length > 0) return std::string(buffer, static_cast<size_t>(length));
  return AbsoluteProgramName(argv0);
}

const std::string& ProgramPath() {
  if (!program_path_known) {
    program_path = ExecutablePath(program_argv0);
    program_path_known = true;
  }
  return program_path;
}

// The program's directory: its path up to and including the last '/'.
const std::string& OwnDirectory() {
  static std::string own;
  const std::string& path = ProgramPath();
  const size_t slash = path.rfind('/');
  own = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return own;
}

}  // namespace

void SetCommandLine(const std::vector<std::string>& new_words, const std::string& path) {
  words = new_words;
  program_path = path;
  program_path_known = true;
  ForgetLocation();  // chosen again for the new program
}

void PosixStart(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  SetCommandLine(args, std::string());
  program_argv0 = argc > 0 ? argv[0] : nullptr;
  program_path_known = false;
  FollowFakeTime();
  StartTerminal();
  UseStdinForInput();
  started = true;
  ends_process = true;
  StartMemoryImage();
}

void PosixEnd(int32_t code, const std::string& error_line) {
  // A change to the shell's environment that could not be written back is
  // lost: the run then fails as a disk write error, whatever it said.
  if (!PosixFinish()) code = kWriteError;
  // Lines for the terminal's user come below the finished screen.
  WritePendingHint();
  ReportFileNotes();
  // The run-time error line comes after the screen is finished, below it.
  if (!error_line.empty()) {
    WriteErrorLine(error_line);
    ReportFileFailure();
  }
  // No unwinding: the exit handlers above did what the run needs, and
  // exit flushes the C library's streams. DOS kept only the low eight
  // bits of the exit code.
  std::exit(code & 0xFF);
}

bool PosixFinish() {
  if (finished) return true;
  finished = true;
  bool output_written = true;
  if (started) {
    output_written = FinishScreen();
    RestoreTerminal();
  }
  const bool block_written = FinishMemoryImage();
  return output_written && block_written;
}

namespace host {

int ArgCount() { return static_cast<int>(words.size()); }

ShortString Arg(int n) {
  if (n == 0) return Short(ProgramPath());
  if (n < 0 || n > ArgCount()) return ShortString();
  return Short(words[static_cast<size_t>(n - 1)]);
}

ShortString ProgramDirectory() {
  std::string dir = LocationDirectory(OwnDirectory);
  // A directory too long for a text is handed on at full length, so that
  // every file name made from it fails as "path not found" instead of
  // quietly naming another place (the current directory, or a cut path).
  if (dir.size() > static_cast<size_t>(ShortString::kCapacity)) dir.resize(ShortString::kCapacity);
  return Short(dir);
}

// Arguments are UTF-8, as the locale is.
ShortString ShownText(const ShortString& host_text) {
  return Short(Utf8ToCodePage(ActiveCodePage(), StdText(host_text)));
}

void Exit(int32_t code) {
  if (ends_process) PosixEnd(code, std::string());
  throw ExitRequest{code, std::string()};
}

void ExitWithErrorLine(int32_t code, const ShortString& line) {
  if (ends_process) PosixEnd(code, StdText(line));
  throw ExitRequest{code, StdText(line)};
}

}  // namespace host
