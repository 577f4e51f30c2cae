// The clock: local date and time from the C library (so that faketime can
// move the program to any day), and the BIOS tick count modelled on it.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
time_t moved_by = 0;  // seconds added to the system clock (FAKETIME's "@" form)

struct timespec Now() {
  struct timespec now = {0, 0};
  if (!frozen.on) clock_gettime(CLOCK_REALTIME, &now);
  if (!frozen.on) now.tv_sec += moved_by;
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

void UnfreezeClock() {
  frozen.on = false;
  moved_by = 0;
}

#if QUILLO_STATIC_PROGRAM
namespace {

// FAKETIME's offset form, which the faketime command gives ("-976442828",
// "+2d"): seconds, or minutes, hours, days, years with their letter.
bool FollowOffset(const char* value) {
  if (value[0] != '+' && value[0] != '-') return false;
  char* end = nullptr;
  const long long amount = std::strtoll(value, &end, 10);
  if (end == value + 1) return false;
  long long unit = 1;
  switch (*end) {
    case '\0': break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    case 'y': unit = 365LL * 86400; break;
    default: return false;
  }
  if (*end != '\0' && end[1] != '\0') return false;
  moved_by = static_cast<time_t>(amount * unit);
  return true;
}

}  // namespace
#endif

void FollowFakeTime() {
#if QUILLO_STATIC_PROGRAM
  const char* value = std::getenv("FAKETIME");
  if (value == nullptr || FollowOffset(value)) return;
  const bool runs = value[0] == '@';
  struct tm t = {};
  int end = 0;
  if (std::sscanf(value + (runs ? 1 : 0), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec, &end) != 6 ||
      value[(runs ? 1 : 0) + end] != '\0') {
    return;  // another form of the library's (an offset, a speed): the system clock
  }
  if (t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 59) {
    return;
  }
  if (!runs) {
    FreezeClock(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
    return;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  const time_t start = mktime(&t);
  struct timespec now = {0, 0};
  if (start != static_cast<time_t>(-1) && clock_gettime(CLOCK_REALTIME, &now) == 0) moved_by = start - now.tv_sec;
#endif
}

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
