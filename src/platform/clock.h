// The host's clock: today's date, the time of day, and the BIOS timer tick
// count (ticks since midnight at 18.20648193 a second).
#pragma once

#include <cstdint>

namespace host {

void GetDate(int16_t& year, uint8_t& month, uint8_t& day);
void GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths);
uint32_t ReadTickCount();
void WriteTickCount(uint32_t ticks);

}  // namespace host
