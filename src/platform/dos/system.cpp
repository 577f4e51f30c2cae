// The DOS host's country and environment services: INT 21h function 38h
// with its case-mapping routine, and the program's own environment block.
#include "platform/system.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_host.h"
#include "platform/memory.h"

namespace {

// The case-mapping routine's far pointer in the country information.
constexpr int kCaseMapOffset = 0x12;

struct CountryInfo {
  bool read;
  bool known;
  uint16_t code;
  uint8_t buffer[64];
};
CountryInfo country;

void ReadCountry() {
  if (country.read) return;
  country.read = true;
  const dos::Regs r = dos::Dos(0x3800, dos::Offset(country.buffer));
  country.known = !r.carry;
  country.code = r.carry ? 0 : r.bx;
}

uint16_t BufferWord(int at) {
  return static_cast<uint16_t>(country.buffer[at] | (country.buffer[at + 1] << 8));
}

}  // namespace

namespace host {

int CountryCode() {
  ReadCountry();
  return country.code;
}

ShortString GetEnv(const char* name) {
  const uint16_t env = dos::FarWord(dos_psp_segment, kPspEnvironment);
  if (env == 0) return ShortString();
  uint16_t at = 0;
  while (dos::FarByte(env, at) != 0 && at < 0x7FFF) {
    uint16_t i = 0;
    while (name[i] != '\0' && dos::FarByte(env, static_cast<uint16_t>(at + i)) == static_cast<uint8_t>(name[i])) ++i;
    at = static_cast<uint16_t>(at + i);
    const bool match = name[i] == '\0' && dos::FarByte(env, at) == '=';
    if (match) ++at;
    ShortString value;
    for (uint8_t c = dos::FarByte(env, at); c != 0; c = dos::FarByte(env, ++at)) {
      if (match) value += static_cast<char>(c);
    }
    if (match) return value;
    ++at;
  }
  return ShortString();
}

bool CaseMap(uint8_t c, uint8_t& upper) {
  if (dos::DosVersion() < 3) return false;
  ReadCountry();
  if (!country.known) return false;
  const uint16_t offset = BufferWord(kCaseMapOffset);
  const uint16_t segment = BufferWord(kCaseMapOffset + 2);
  if (segment == 0 && offset == 0) return false;
  // The routine is a far procedure: AL in, AL out.
  uint16_t ax = c;
  const uint16_t far_pointer[2] = {offset, segment};
  asm volatile("lcallw *(%1)" : "+a"(ax) : "S"(far_pointer) : "memory", "cc", "bx", "cx", "dx", "di");
  upper = static_cast<uint8_t>(ax & 0xFF);
  return true;
}

}  // namespace host
