// Temporary minimal host so that the program links while the real POSIX
// host layer is built. Each function is replaced by its real one.
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/memory_image.h"

namespace {
// Copies by the stored length, so the bytes need no terminator of their own; c_str() of the result
// then gives the system calls below one.
std::string Str(const ShortString& s) { return std::string(reinterpret_cast<const char*>(s.Bytes()), s.Length()); }
ShortString Short(const std::string& s) { return ShortString::FromBytes(s.data(), static_cast<int>(s.size())); }
int g_argc = 0;
char** g_argv = nullptr;
// Moves only when WriteTickCount stores a value: no clock advances it, so two reads with no write
// between them are equal.
uint32_t g_ticks = 0;
}  // namespace

// Keeps the argv pointer, not a copy, so the array must outlive later Arg calls. Before this runs
// ArgCount gives 0.
void PosixStart(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  StartMemoryImage();
}
void PosixFinish() { FinishMemoryImage(); }

namespace host {
// argc counts the program name too: 3 gives 2 arguments, and an argc of 0 gives 0 rather than -1.
int ArgCount() { return g_argc > 0 ? g_argc - 1 : 0; }
ShortString Arg(int n) {
  if (n == 0) {
    char buf[4096];
    // readlink adds no terminator, so the length it returns is what bounds the string. A failure
    // (-1) gives an empty name.
    ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return len > 0 ? Short(std::string(buf, static_cast<size_t>(len))) : ShortString();
  }
  return n <= ArgCount() ? ShortString(g_argv[n]) : ShortString();
}
ShortString ProgramDirectory() {
  std::string path = Str(Arg(0));
  // Keeps the trailing slash, so a file name can be appended directly: "/opt/q/prog" gives
  // "/opt/q/". With no slash, npos + 1 wraps to 0 and the result is empty.
  return Short(path.substr(0, path.rfind('/') + 1));
}
// Leaves by exception, so the stack unwinds up to whoever catches the request, and the caller
// never gets control back.
void Exit(int32_t code) { throw ExitRequest{code}; }
void ExitWithErrorLine(int32_t code, const ShortString& line) { throw ExitRequest{code, Str(line)}; }

int CountryCode() { return 0; }
ShortString GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? ShortString(v) : ShortString();
}
bool CaseMap(uint8_t, uint8_t&) { return false; }

void GetDate(int16_t& year, uint8_t& month, uint8_t& day) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0, so 96 and 0 become 1996 and 1.
  year = static_cast<int16_t>(t.tm_year + 1900);
  month = static_cast<uint8_t>(t.tm_mon + 1);
  day = static_cast<uint8_t>(t.tm_mday);
}
void GetTime(uint8_t& h, uint8_t& m, uint8_t& s, uint8_t& hs) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  h = static_cast<uint8_t>(t.tm_hour);
  m = static_cast<uint8_t>(t.tm_min);
  s = static_cast<uint8_t>(t.tm_sec);
  // time() counts whole seconds, so there are no hundredths to give.
  hs = 0;
}
uint32_t ReadTickCount() { return g_ticks; }
void WriteTickCount(uint32_t ticks) { g_ticks = ticks; }

// The pattern is looked up as one literal path. A directory of that name gives false; a symbolic
// link is followed.
bool FindFirst(const ShortString& pattern) {
  struct stat st;
  return stat(Str(pattern).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
ShortString DiskName(const ShortString& name) { return name; }
// Reads errno, so it must run directly after the failed call, before another one can overwrite it.
static int Err() { return errno == ENOENT ? 2 : 5; }
int OpenRead(const ShortString& name, FileHandle& h) {
  int fd = open(Str(name).c_str(), O_RDONLY);
  if (fd < 0) return Err();
  h = static_cast<FileHandle>(fd);
  return 0;
}
// Without O_CREAT a missing file is an error (2), not a new file. The handle is set only on
// success.
int OpenAppend(const ShortString& name, FileHandle& h) {
  int fd = open(Str(name).c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return Err();
  h = static_cast<FileHandle>(fd);
  return 0;
}
int Create(const ShortString& name, FileHandle& h, bool exclusive) {
  // An existing file makes an exclusive create fail with 5, and is emptied by an ordinary one. The
  // umask narrows 0666.
  int fd = open(Str(name).c_str(), O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC), 0666);
  if (fd < 0) return Err();
  h = static_cast<FileHandle>(fd);
  return 0;
}
// End of file is success with `got` 0. On failure `got` keeps its old value.
int Read(FileHandle h, void* b, uint16_t n, uint16_t& got) {
  ssize_t r = read(h, b, n);
  if (r < 0) return 100;
  got = static_cast<uint16_t>(r);
  return 0;
}
// A short write is a failure too: 300 of 512 bytes written gives 101.
int Write(FileHandle h, const void* b, uint16_t n) { return write(h, b, n) == n ? 0 : 101; }
int Close(FileHandle h) { return close(h) == 0 ? 0 : 5; }
int Rename(const ShortString& from, const ShortString& to) {
  // rename(2) would silently replace an existing file, so a target that is already there is
  // refused first.
  if (FindFirst(to)) return 5;
  return rename(Str(from).c_str(), Str(to).c_str()) == 0 ? 0 : Err();
}
int Delete(const ShortString& name) { return unlink(Str(name).c_str()) == 0 ? 0 : Err(); }

uint8_t VideoMode() { return 3; }
void ShowScreen(const Cell*, int, int, bool) {}
void RowScrolledOff(const Cell*) {}
void SetCodePage(uint16_t) {}

void StartTone(uint16_t) {}
void StopTone() {}
void Bell() {}
void Pause(uint16_t) {}

bool InputWaiting() { return false; }
// Answers at once with the same ESC key on each call, so a caller that waits for a key is never
// blocked.
void ReadInput(InputEvent& e) {
  e = InputEvent{};
  e.kind = InputKind::kKey;
  e.character = 27;
  e.scan_code = 1;
}
uint8_t ShiftState() { return 0; }
bool MousePresent() { return false; }
void ShowMouse(bool) {}

}  // namespace host

#include "platform/posix/test_controls.h"
// These controls have no effect here: GetDate and GetTime go on reading the system clock, and the
// transcript is empty.
void TestSetClock(int, int, int, int, int, int, int) {}
void TestUseRealClock() {}
void TestSetInput(const std::string&) {}
void TestSetCommandLine(const std::vector<std::string>&, const std::string&) {}
std::vector<std::string> TestTranscript() { return {}; }
void TestResetHost() {}
