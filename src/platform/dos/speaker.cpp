// The DOS host's speaker: timer channel 2 gated through port 61h, and
// waiting through the BIOS (INT 15h function 86h) or the tick count.
#include "platform/speaker.h"

#include "platform/dos/dos_calls.h"

namespace {

constexpr uint32_t kTimerHertz = 1193182;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel2 = 0x42;
constexpr uint16_t kSpeakerGate = 0x61;
// A tick is 54.9 ms; the fallback wait is never longer than this many
// readings of an unmoving count, so a stopped timer cannot hang it.
constexpr uint32_t kMaxIdleReads = 4000000;

void WaitTicks(uint32_t ticks) {
  uint32_t last = dos::FarDword(dos::kBiosData, dos::kTickCount);
  uint32_t idle = 0;
  while (ticks > 0 && idle < kMaxIdleReads) {
    const uint32_t now = dos::FarDword(dos::kBiosData, dos::kTickCount);
    if (now != last) {
      last = now;
      --ticks;
      idle = 0;
    } else {
      ++idle;
    }
  }
}

}  // namespace

namespace host {

void StartTone(uint16_t hertz) {
  if (hertz < 19) {  // the divisor would not fit the timer's 16 bits
    StopTone();
    return;
  }
  const uint16_t divisor = static_cast<uint16_t>(kTimerHertz / hertz);
  dos::OutPort(kTimerControl, 0xB6);
  dos::OutPort(kTimerChannel2, static_cast<uint8_t>(divisor & 0xFF));
  dos::OutPort(kTimerChannel2, static_cast<uint8_t>(divisor >> 8));
  dos::OutPort(kSpeakerGate, static_cast<uint8_t>(dos::InPort(kSpeakerGate) | 0x03));
}

void StopTone() { dos::OutPort(kSpeakerGate, static_cast<uint8_t>(dos::InPort(kSpeakerGate) & 0xFC)); }

void Bell() {
  dos::Regs r;
  r.ax = 0x0E07;
  dos::Interrupt<0x10>(r);
}

void Pause(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  const uint32_t micro = static_cast<uint32_t>(milliseconds) * 1000;
  dos::Regs r;
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(micro >> 16);
  r.dx = static_cast<uint16_t>(micro & 0xFFFF);
  dos::Interrupt<0x15>(r);
  if (r.carry) WaitTicks((static_cast<uint32_t>(milliseconds) * 10 + 548) / 549);
}

}  // namespace host
