// The clock: local date and time from the system, and the BIOS tick count
// modelled on it. The ticks follow the system time, not the time since
// start-up, so that a clock that is set (or frozen in a test) moves them
// as it moves the time of day.
#include <cstdint>

#include "platform/clock.h"
#include "platform/common/bios_ticks.h"
#include "platform/windows/windows_internal.h"

namespace {

uint32_t written_ticks = 0;
uint64_t written_at = 0;  // system time, 100 ns units
bool ticks_written = false;

uint64_t SystemTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

namespace host {

void GetDate(int16_t& year, uint8_t& month, uint8_t& day) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  year = static_cast<int16_t>(t.wYear);
  month = static_cast<uint8_t>(t.wMonth);
  day = static_cast<uint8_t>(t.wDay);
}

void GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  hours = static_cast<uint8_t>(t.wHour);
  minutes = static_cast<uint8_t>(t.wMinute);
  seconds = static_cast<uint8_t>(t.wSecond > 59 ? 59 : t.wSecond);
  hundredths = static_cast<uint8_t>(t.wMilliseconds / 10);
}

uint32_t ReadTickCount() {
  if (!ticks_written) {
    uint8_t h, m, s, hs;
    GetTime(h, m, s, hs);
    return TicksAtTimeOfDay(h, m, s, hs);
  }
  const uint64_t now = SystemTimeNow();
  const double elapsed = now >= written_at ? static_cast<double>(now - written_at) / 1e7 : -1.0;
  return TicksAfter(written_ticks, elapsed);
}

void WriteTickCount(uint32_t ticks) {
  written_ticks = ticks;
  written_at = SystemTimeNow();
  ticks_written = true;
}

}  // namespace host
