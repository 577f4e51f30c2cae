// Time of day: every tick count of a day, the start-up setting of the
// count, the normalising of time texts and the 12-hour form.
#include "datelib/time_of_day.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/posix/test_controls.h"
#include "support/short_text.h"

namespace {

constexpr uint32_t kLastTickOfDay = 1573040;  // 86400 seconds at 18.20648193

int Digits(const ShortString& time, int index) { return (time[index] - '0') * 10 + (time[index + 1] - '0'); }

int SecondsOf(const ShortString& time) { return Digits(time, 0) * 3600 + Digits(time, 3) * 60 + Digits(time, 6); }

bool WellFormed(const ShortString& time) {
  if (time.Length() != 8 || time[2] != ':' || time[5] != ':') return false;
  for (const int i : {0, 1, 3, 4, 6, 7}) {
    if (time[i] < '0' || time[i] > '9') return false;
  }
  const int hours = Digits(time, 0);
  return Digits(time, 3) < 60 && Digits(time, 6) < 60 && (hours < 24 || time == "24:00:00");
}

// Every tick count of the day and some beyond: a well-formed time that
// never goes backwards and moves by at most a second a tick; the last
// half second of the day reads 24:00:00.
TEST(TimeOfDay, EveryTickCountOfTheDay) {
  ShortString previous = TimeFromTicks(0);
  EXPECT_EQ(StdText(previous), "00:00:00");
  uint32_t first_end_of_day = 0;
  for (uint32_t ticks = 1; ticks <= kLastTickOfDay + 100; ++ticks) {
    const ShortString time = TimeFromTicks(ticks);
    if (ticks <= kLastTickOfDay) {
      ASSERT_TRUE(WellFormed(time)) << ticks << " " << StdText(time);
    }
    const int step = SecondsOf(time) - SecondsOf(previous);
    ASSERT_TRUE(step == 0 || step == 1) << ticks << " " << StdText(previous) << " -> " << StdText(time);
    if (first_end_of_day == 0 && time == "24:00:00") first_end_of_day = ticks;
    previous = time;
  }
  EXPECT_EQ(first_end_of_day, 1573031u);
  EXPECT_EQ(StdText(TimeFromTicks(kLastTickOfDay)), "24:00:00");
  EXPECT_EQ(StdText(TimeFromTicks(1573030)), "23:59:59");
  EXPECT_EQ(StdText(TimeFromTicks(kLastTickOfDay + 100)), "24:00:05");
}

TEST(TimeOfDay, RoundingOfSingleTicks) {
  struct Case {
    uint32_t ticks;
    const char* time;
  };
  const Case cases[] = {
      {0, "00:00:00"},        {9, "00:00:00"},        {10, "00:00:01"},       {18, "00:00:01"},
      {1092, "00:01:00"},     {65543, "01:00:00"},    {786520, "12:00:00"},   {1000000, "15:15:25"},
      {4294967295u, "65528:39:57"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StdText(TimeFromTicks(c.ticks)), c.time) << c.ticks;
  }
}

// The tick count of every second of the day reads back as that second.
TEST(TimeOfDay, EverySecondThroughItsTickCount) {
  for (int second = 0; second < 86400; ++second) {
    const uint8_t h = static_cast<uint8_t>(second / 3600);
    const uint8_t m = static_cast<uint8_t>(second / 60 % 60);
    const uint8_t s = static_cast<uint8_t>(second % 60);
    for (const uint8_t hundredths : {0, 99}) {
      const ShortString time = TimeFromTicks(TicksFromTime(h, m, s, hundredths));
      ASSERT_EQ(SecondsOf(time), second + (hundredths >= 50 ? 1 : 0)) << StdText(time);
    }
  }
  EXPECT_EQ(TicksFromTime(0, 0, 0, 0), 0u);
  EXPECT_EQ(TicksFromTime(12, 0, 0, 0), 786520u);
  EXPECT_EQ(TicksFromTime(23, 59, 59, 99), 1573039u);
}

TEST(TimeOfDay, StartUpSetsTheTickCountFromTheClock) {
  TestSetClock(1996, 1, 22, 14, 5, 9, 50);
  uint8_t h = 0;
  uint8_t m = 0;
  uint8_t s = 0;
  uint8_t hs = 0;
  host::GetTime(h, m, s, hs);
  if (h != 14 || m != 5 || s != 9) {
    TestResetHost();
    GTEST_SKIP() << "the host's test clock is not there yet";
  }
  host::WriteTickCount(0);
  SyncTickCount();
  EXPECT_EQ(host::ReadTickCount(), TicksFromTime(14, 5, 9, 50));
  // 9.50 seconds: the count is truncated to whole ticks, so just below the half.
  EXPECT_EQ(StdText(TimeNow()), "14:05:09");
  TestSetClock(1996, 1, 22, 14, 5, 9, 60);
  SyncTickCount();
  EXPECT_EQ(StdText(TimeNow()), "14:05:10");
  TestSetClock(1996, 1, 22, 23, 59, 59, 60);
  SyncTickCount();
  EXPECT_EQ(StdText(TimeNow()), "24:00:00");
  TestResetHost();
}

TEST(TimeOfDay, TimeTextsInHours) {
  struct Case {
    const char* time;
    int32_t seconds;
  };
  const Case cases[] = {
      {"09:05:07", 9 * 3600 + 5 * 60 + 7}, {"9:5:7", 9 * 3600 + 5 * 60 + 7},
      {"10:75:00", 11 * 3600 + 15 * 60},   {"00:99:99", 1 * 3600 + 40 * 60 + 39},
      {"12:59:60", 13 * 3600},             {"99:59:59", 99 * 3600 + 59 * 60 + 59},
      {" 9:05:00", 9 * 3600 + 5 * 60},     {"9 :05:00", 9 * 3600 + 5 * 60},
      {"$A:00:00", 10 * 3600},             {"24:00:00", 24 * 3600},
      {"13:05", 0},                        {"ab:cd:ef", 0},
      {"", 0},                             {"-1:00:00", 0},
      {"99:59:60", 0},                     {"1:2:3xyz", 0},
      {"12:00:00 am", 12 * 3600},  // cut to 8 characters first
      {"  :00:00", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeToHours(c.time), c.seconds) << c.time;
  }
}

// The real arithmetic the conversions once used, kept here as the
// reference the integer forms must match exactly.
constexpr double kRealTicksPerSecond = 18.20648193;

int32_t RealTruncate(double value) { return static_cast<int32_t>(value); }
int32_t RealNearest(double value) { return value >= 0 ? RealTruncate(value + 0.5) : -RealTruncate(0.5 - value); }

uint32_t RealTicksFromTime(int hours, int minutes, int seconds, int hundredths) {
  const double since_midnight = hundredths / 100.0 + seconds + minutes * 60.0 + hours * 3600.0;
  return static_cast<uint32_t>(RealTruncate(since_midnight * kRealTicksPerSecond));
}

std::string RealTimeFromTicks(uint32_t ticks) {
  const int32_t total = RealNearest(ticks / kRealTicksPerSecond);
  const int32_t hours = total / 3600;
  const int32_t rest = total - RealNearest(hours * 3600.0);
  const int32_t minutes = rest / 60;
  const int32_t seconds = rest - RealNearest(minutes * 60.0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(seconds));
  return text;
}

// Every clock reading of a day (hundredths included) gives the tick count
// the real arithmetic gives.
TEST(TimeOfDayIntegerArithmetic, TicksOfEveryClockReadingMatchTheRealForm) {
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      for (int s = 0; s < 60; ++s) {
        for (int hs = 0; hs < 100; ++hs) {
          const uint32_t ticks =
              TicksFromTime(static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                            static_cast<uint8_t>(hs));
          ASSERT_EQ(ticks, RealTicksFromTime(h, m, s, hs)) << h << ":" << m << ":" << s << "." << hs;
        }
      }
    }
  }
}

// Every tick count of a day, the end-of-day overrun the timer can show
// before DOS notices midnight, and the largest count, read as the real
// arithmetic reads them.
TEST(TimeOfDayIntegerArithmetic, TimeOfEveryTickCountMatchesTheRealForm) {
  for (uint32_t ticks = 0; ticks <= kLastTickOfDay + 0x10000; ++ticks) {
    ASSERT_EQ(StdText(TimeFromTicks(ticks)), RealTimeFromTicks(ticks)) << ticks;
  }
}

// Every normalised time (hours 0-99, minutes and seconds 0-59), and so
// every readable time text, falls on the same side of 12, 13 and 24 hours
// as its real number of hours.
TEST(TimeOfDayIntegerArithmetic, HoursOfEveryTimeClassifyAsTheRealForm) {
  for (int h = 0; h <= 99; ++h) {
    for (int m = 0; m < 60; ++m) {
      for (int s = 0; s < 60; ++s) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
        const int32_t fixed = TimeToHours(text);
        ASSERT_EQ(fixed, (h * 60 + m) * 60 + s) << text;
        const double real = h + m / 60.0 + s / 3600.0;
        for (const int bound : {12, 13, 24}) {
          ASSERT_EQ(fixed <= bound * kSecondsPerHour, real <= bound) << text;
          ASSERT_EQ(fixed >= bound * kSecondsPerHour, real >= bound) << text;
        }
      }
    }
  }
}

TEST(TimeOfDay, TwelveHourForm) {
  struct Case {
    const char* time;
    const char* twelve_hour;
  };
  const Case cases[] = {
      {"00:00:00", "12:00:00 m."}, {"24:00:00", "12:00:00 m."}, {"12:00:00", "12:00:00 n."},
      {"00:30:00", "00:30:00 am"}, {"11:59:59", "11:59:59 am"}, {"12:00:01", "12:00:01 pm"},
      {"12:59:59", "12:59:59 pm"}, {"13:00:00", "01:00:00 pm"}, {"13:05:00", "01:05:00 pm"},
      {"23:59:59", "11:59:59 pm"}, {"24:00:01", "24:00:01 **"}, {"25:00:00", "25:00:00 **"},
      {"9:05:00", "9:05:00 am"},   {"ab:cd:ef", "ab:cd:ef am"}, {"21:5:7", "09:5:7 pm"},
      {"14:05:09 pm", "02:05:09 pm"}, {"", " am"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StdText(TimeAmPm(c.time)), c.twelve_hour) << c.time;
  }
}

}  // namespace
