// The DOS host's process services: the command tail and the program path
// from the PSP, Ctrl-Break checking, and the one way out through INT 21h
// function 4Ch after the exit handlers.
#include "platform/process.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_host.h"
#include "platform/memory.h"
#include "platform/speaker.h"

namespace {

constexpr uint16_t kPspTail = 0x80;
// DOS cut the directory part of a path to 67 characters.
constexpr int kDirectoryWidth = 67;

ShortString command_tail;
ShortString program_path;
uint8_t saved_break_check = 0;
// Find first writes its results here instead of over the command tail.
uint8_t transfer_area[128];

bool IsBlank(uint8_t c) { return c <= ' '; }

// The program's full path follows the environment's final zero and a word
// count (DOS 3 and later).
ShortString ReadProgramPath() {
  if (dos::DosVersion() < 3) return ShortString();
  const uint16_t env = dos::FarWord(dos_psp_segment, kPspEnvironment);
  if (env == 0) return ShortString();
  uint16_t at = 0;
  while (dos::FarByte(env, at) != 0) {
    while (dos::FarByte(env, at) != 0 && at < 0x7FFF) ++at;
    ++at;
    if (at >= 0x7FFF) return ShortString();
  }
  at = static_cast<uint16_t>(at + 3);  // the final zero and the count
  ShortString path;
  for (uint8_t c = dos::FarByte(env, at); c != 0 && path.Length() < ShortString::kCapacity;
       c = dos::FarByte(env, ++at)) {
    path += static_cast<char>(c);
  }
  return path;
}

// The exit handlers, in the order the services started.
void FinishServices() {
  host::StopTone();
  dos::FinishMouse();
  dos::FinishScreen();
  dos::Dos(0x3301, saved_break_check);
}

#ifdef QUILLO_DOS_STACK_PROBE
// For the tests: appends the deepest use of the stack in this run, in
// bytes, to C:\OUT\STACK.TXT.
extern "C" uint8_t __bss_end[];
void ReportStackDepth() {
  uint16_t at = dos::Offset(__bss_end);
  while (at < 0xFFF0 && *reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(at)) == 0xA5) ++at;
  uint16_t used = static_cast<uint16_t>(0xFFFE - at);
  char text[7] = {0, 0, 0, 0, 0, '\r', '\n'};
  for (int i = 4; i >= 0; --i, used = static_cast<uint16_t>(used / 10)) text[i] = static_cast<char>('0' + used % 10);
  static const char kName[] = "C:\\OUT\\STACK.TXT";
  dos::Regs r = dos::Dos(0x3D01, dos::Offset(kName));
  if (r.carry) r = dos::Dos(0x3C00, dos::Offset(kName), 0);
  if (r.carry) return;
  dos::Dos(0x4202, 0, 0, r.ax);
  dos::Dos(0x4000, dos::Offset(text), sizeof text, r.ax);
  dos::Dos(0x3E00, 0, 0, r.ax);
}
#endif

[[noreturn]] void Terminate(int32_t code) {
#ifdef QUILLO_DOS_STACK_PROBE
  ReportStackDepth();
#endif
  dos::Dos(static_cast<uint16_t>(0x4C00 | (static_cast<uint32_t>(code) & 0xFF)));
  for (;;) asm volatile("");
}

}  // namespace

namespace dos {

uint8_t DosVersion() { return static_cast<uint8_t>(Dos(0x3000).ax & 0xFF); }

void StartProcess() {
  const uint8_t length = FarByte(dos_psp_segment, kPspTail);
  for (uint16_t i = 0; i < length && i < 127; ++i) {
    const uint8_t c = FarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + 1 + i));
    if (c == '\r') break;
    command_tail += static_cast<char>(c);
  }
  program_path = ReadProgramPath();
  Dos(0x1A00, Offset(transfer_area));
  saved_break_check = static_cast<uint8_t>(Dos(0x3300).dx & 0xFF);
  Dos(0x3301, 0);
}

}  // namespace dos

namespace host {

int ArgCount() {
  int count = 0;
  for (int i = 0; i < command_tail.Length(); ++i) {
    if (!IsBlank(command_tail[i]) && (i == 0 || IsBlank(command_tail[i - 1]))) ++count;
  }
  return count;
}

ShortString Arg(int n) {
  if (n == 0) return program_path;
  int word = 0;
  ShortString result;
  for (int i = 0; i < command_tail.Length(); ++i) {
    if (IsBlank(command_tail[i])) continue;
    if (i == 0 || IsBlank(command_tail[i - 1])) ++word;
    if (word == n) result += static_cast<char>(command_tail[i]);
  }
  return result;
}

ShortString ProgramDirectory() {
  int end = 0;
  for (int i = 1; i <= program_path.Length(); ++i) {
    const uint8_t c = program_path.Char(i);
    if (c == '\\' || c == ':') end = i;
  }
  ShortString directory = program_path.Copy(1, end);
  directory.CutTo(kDirectoryWidth);
  return directory;
}

// The command tail is already in the screen's code page, and the screen
// is always seen: the messages need no copy.
ShortString ShownText(const ShortString& host_text) { return host_text; }
void MessageLine(const ShortString&) {}
bool CopiesMessages() { return false; }
void ShellVariableNotSet() {}

void Exit(int32_t code) {
  FinishServices();
  Terminate(code);
}

void ExitWithErrorLine(int32_t code, const ShortString& line) {
  FinishServices();
  // Through DOS, so the line follows the screen's text at the cursor.
  const ShortString with_end = line + "\r\n";
  dos::Dos(0x4000, dos::Offset(with_end.Bytes()), static_cast<uint16_t>(with_end.Length()), 1);
  Terminate(code);
}

}  // namespace host
