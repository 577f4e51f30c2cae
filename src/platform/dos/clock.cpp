// The DOS host's clock: the DOS date and time (INT 21h functions 2Ah and
// 2Ch) and the BIOS timer tick count at 0040:006C.
#include "platform/clock.h"

#include "platform/dos/dos_calls.h"

namespace host {

void GetDate(int16_t& year, uint8_t& month, uint8_t& day) {
  const dos::Regs r = dos::Dos(0x2A00);
  year = static_cast<int16_t>(r.cx);
  month = static_cast<uint8_t>(r.dx >> 8);
  day = static_cast<uint8_t>(r.dx & 0xFF);
}

void GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths) {
  const dos::Regs r = dos::Dos(0x2C00);
  hours = static_cast<uint8_t>(r.cx >> 8);
  minutes = static_cast<uint8_t>(r.cx & 0xFF);
  seconds = static_cast<uint8_t>(r.dx >> 8);
  hundredths = static_cast<uint8_t>(r.dx & 0xFF);
}

uint32_t ReadTickCount() { return dos::FarDword(dos::kBiosData, dos::kTickCount); }

void WriteTickCount(uint32_t ticks) { dos::SetFarDword(dos::kBiosData, dos::kTickCount, ticks); }

}  // namespace host
