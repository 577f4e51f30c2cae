// QTOOL: the DOS tests' helper, run from their batch files around Quillo.
//   QTOOL CLOCK yyyy mm dd hh mm ss   sets the DOS date and the BIOS tick count
//   QTOOL DUMP file                   the text screen's characters, one line a row
//   QTOOL ATTR file                   the text screen's attributes in hex
//   QTOOL KEYS hhhh ...               queues keys (scan code, character) in the BIOS
//   QTOOL CURSOR file                 appends the cursor's column and row
// Ends with errorlevel 1 on a wrong command line.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_host.h"

namespace {

constexpr int kWordMax = 8;
constexpr int kWordLength = 40;
char words[kWordMax][kWordLength];
int word_count = 0;

void SplitTail() {
  const uint8_t length = dos::FarByte(dos_psp_segment, 0x80);
  int at = 0;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = dos::FarByte(dos_psp_segment, static_cast<uint16_t>(0x81 + i));
    if (c == '\r') break;
    if (c <= ' ') {
      at = 0;
      continue;
    }
    if (at == 0) {
      if (word_count == kWordMax) break;
      ++word_count;
    }
    if (at < kWordLength - 1) {
      const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
      words[word_count - 1][at++] = upper;
      words[word_count - 1][at] = '\0';
    }
  }
}

bool Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

uint32_t Number(const char* text, int base) {
  uint32_t value = 0;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return value;
}

[[noreturn]] void Quit(uint8_t code) {
  dos::Dos(static_cast<uint16_t>(0x4C00 | code));
  for (;;) asm volatile("");
}

uint16_t screen_segment() {
  dos::Regs r;
  r.ax = 0x0F00;
  dos::Interrupt<0x10>(r);
  return (r.ax & 0x7F) == 7 ? 0xB000 : 0xB800;
}

uint16_t OpenOut(const char* name, bool append) {
  dos::Regs r = append ? dos::Dos(0x3D01, dos::Offset(name)) : dos::Regs{0, 0, 0, 0, 0, 0, true};
  if (r.carry) {
    r = dos::Dos(0x3C00, dos::Offset(name), 0);
    if (r.carry) Quit(2);
  } else {
    dos::Dos(0x4202, 0, 0, r.ax);
  }
  return r.ax;
}

void Put(uint16_t handle, const char* bytes, uint16_t count) {
  if (count > 0) dos::Dos(0x4000, dos::Offset(bytes), count, handle);
}

void Close(uint16_t handle) { dos::Dos(0x3E00, 0, 0, handle); }

// One line per row: the characters (trailing blanks dropped), or the
// attributes as two hex digits each.
void DumpScreen(const char* name, bool attributes) {
  const uint16_t segment = screen_segment();
  const uint16_t handle = OpenOut(name, false);
  static const char kHex[] = "0123456789ABCDEF";
  char line[162];
  for (uint16_t row = 0; row < 25; ++row) {
    uint16_t length = 0;
    for (uint16_t column = 0; column < 80; ++column) {
      const uint16_t at = static_cast<uint16_t>((row * 80 + column) * 2);
      if (attributes) {
        const uint8_t a = dos::FarByte(segment, static_cast<uint16_t>(at + 1));
        line[length++] = kHex[a >> 4];
        line[length++] = kHex[a & 15];
      } else {
        line[column] = static_cast<char>(dos::FarByte(segment, at));
        if (line[column] != ' ') length = static_cast<uint16_t>(column + 1);
      }
    }
    line[length++] = '\r';
    line[length++] = '\n';
    Put(handle, line, length);
  }
  Close(handle);
}

void AppendCursor(const char* name) {
  dos::Regs r;
  r.ax = 0x0300;
  dos::Interrupt<0x10>(r);
  const uint16_t handle = OpenOut(name, true);
  const int column = (r.dx & 0xFF) + 1;
  const int row = (r.dx >> 8) + 1;
  char line[16];
  int n = 0;
  line[n++] = static_cast<char>('0' + column / 10);
  line[n++] = static_cast<char>('0' + column % 10);
  line[n++] = ' ';
  line[n++] = static_cast<char>('0' + row / 10);
  line[n++] = static_cast<char>('0' + row % 10);
  line[n++] = '\r';
  line[n++] = '\n';
  Put(handle, line, static_cast<uint16_t>(n));
  Close(handle);
}

// DOS's date, and the tick count from which DOS and Quillo take the time.
void SetClock() {
  if (word_count != 7) Quit(1);
  const uint16_t year = static_cast<uint16_t>(Number(words[1], 10));
  const uint8_t month = static_cast<uint8_t>(Number(words[2], 10));
  const uint8_t day = static_cast<uint8_t>(Number(words[3], 10));
  if (dos::Dos(0x2B00, static_cast<uint16_t>((month << 8) | day), year).ax & 0xFF) Quit(3);
  const uint32_t seconds = Number(words[4], 10) * 3600 + Number(words[5], 10) * 60 + Number(words[6], 10);
  // 1193180 / 65536 ticks a second, rounded up so that DOS reads back the
  // second that was set.
  const uint32_t ticks = static_cast<uint32_t>((static_cast<uint64_t>(seconds) * 1193180 + 65535) >> 16);
  dos::Regs r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>(ticks >> 16);
  r.dx = static_cast<uint16_t>(ticks & 0xFFFF);
  dos::Interrupt<0x1A>(r);
}

void QueueKeys() {
  for (int i = 1; i < word_count; ++i) {
    dos::Regs r;
    r.ax = 0x0500;
    r.cx = static_cast<uint16_t>(Number(words[i], 16));
    dos::Interrupt<0x16>(r);
    if (r.ax & 0xFF) Quit(4);  // the buffer is full
  }
}

}  // namespace

extern "C" int main() {
  SplitTail();
  if (word_count == 0) Quit(1);
  if (Same(words[0], "CLOCK")) {
    SetClock();
  } else if (Same(words[0], "DUMP") && word_count == 2) {
    DumpScreen(words[1], false);
  } else if (Same(words[0], "ATTR") && word_count == 2) {
    DumpScreen(words[1], true);
  } else if (Same(words[0], "CURSOR") && word_count == 2) {
    AppendCursor(words[1]);
  } else if (Same(words[0], "KEYS")) {
    QueueKeys();
  } else {
    Quit(1);
  }
  Quit(0);
}
