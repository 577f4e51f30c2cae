// The clock: local date and time from the C library (so that faketime can
// move the program to any day), and the BIOS tick count modelled on it.
#include <time.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/common/bios_ticks.h"
#include "platform/posix/posix_internal.h"

namespace {

struct Frozen {
  bool on = false;
  int year, month, day, hour, minute, second, hundredths;
};
Frozen frozen;

uint32_t written_ticks = 0;
struct timespec written_at = {0, 0};
bool ticks_written = false;

struct timespec Now() {
  struct timespec now = {0, 0};
  if (!frozen.on) clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

void LocalNow(struct tm& t, int& hundredths) {
  const struct timespec now = Now();
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &t);
  hundredths = static_cast<int>(now.tv_nsec / 10000000);
}

}  // namespace

void FreezeClock(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  frozen = Frozen{true, year, month, day, hour, minute, second, hundredths};
}

void UnfreezeClock() { frozen.on = false; }

namespace host {

void GetDate(int16_t& year, uint8_t& month, uint8_t& day) {
  if (frozen.on) {
    year = static_cast<int16_t>(frozen.year);
    month = static_cast<uint8_t>(frozen.month);
    day = static_cast<uint8_t>(frozen.day);
    return;
  }
  struct tm t;
  int hundredths;
  LocalNow(t, hundredths);
  year = static_cast<int16_t>(t.tm_year + 1900);
  month = static_cast<uint8_t>(t.tm_mon + 1);
  day = static_cast<uint8_t>(t.tm_mday);
}

void GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths) {
  if (frozen.on) {
    hours = static_cast<uint8_t>(frozen.hour);
    minutes = static_cast<uint8_t>(frozen.minute);
    seconds = static_cast<uint8_t>(frozen.second);
    hundredths = static_cast<uint8_t>(frozen.hundredths);
    return;
  }
  struct tm t;
  int h;
  LocalNow(t, h);
  hours = static_cast<uint8_t>(t.tm_hour);
  minutes = static_cast<uint8_t>(t.tm_min);
  // A leap second reads as the last second of its minute, as DOS had none.
  seconds = static_cast<uint8_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  hundredths = static_cast<uint8_t>(h);
}

// The ticks written last plus those that passed since on the clock; a
// frozen clock lets no ticks pass.
uint32_t ReadTickCount() {
  if (!ticks_written) {
    uint8_t h, m, s, hs;
    GetTime(h, m, s, hs);
    return TicksAtTimeOfDay(h, m, s, hs);
  }
  const struct timespec now = Now();
  return TicksAfter(written_ticks, static_cast<double>(now.tv_sec - written_at.tv_sec) +
                                      static_cast<double>(now.tv_nsec - written_at.tv_nsec) / 1e9);
}

void WriteTickCount(uint32_t ticks) {
  written_ticks = ticks;
  written_at = Now();
  ticks_written = true;
}

}  // namespace host
