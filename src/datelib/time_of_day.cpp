// Time of day from the timer tick count, and its 12-hour form with its
// own words for noon and midnight. The rounding of the conversion is the
// timer's: the last half second of the day reads 24:00:00.
#include "datelib/time_of_day.h"

#include "datelib/date_strings.h"
#include "platform/clock.h"
#include "text/text_helpers.h"

namespace {

constexpr int kTimeWidth = 8;

constexpr char kNoon[] = "12:00:00";
constexpr char kMidnight[] = "00:00:00";
constexpr char kEndOfDay[] = "24:00:00";
constexpr char kMidnightText[] = "12:00:00 m.";
constexpr char kNoonSuffix[] = " n.";
constexpr char kAmSuffix[] = " am";
constexpr char kPmSuffix[] = " pm";
constexpr char kBeyondDaySuffix[] = " **";

// The timer's rate, 18.20648193 ticks a second, as the exact fraction
// kTickRate / kTickRateScale. The conversions work in integers (the DOS
// program must not need a coprocessor) and give what the real arithmetic
// gives.
constexpr uint32_t kTickRate = 1820648193;
constexpr uint32_t kTickRateScale = 100000000;  // 10^8
constexpr uint32_t kHundredthsPerSecond = 100;
constexpr uint32_t kPowerOfFive = 9765625;      // 10^10 = 2^10 * 5^10
constexpr int kPowerOfTwo = 10;

// `dividend` / `divisor` by long division, one bit at a time: the DOS
// build has no 64-bit division, only 64-bit shifts, compares and adds.
uint64_t DivideWide(uint64_t dividend, uint32_t divisor) {
  uint64_t quotient = 0;
  uint64_t remainder = 0;
  for (int bit = 63; bit >= 0; --bit) {
    remainder = remainder << 1 | (dividend >> bit & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= uint64_t{1} << bit;
    }
  }
  return quotient;
}

ShortString TwoDigits(int32_t value) {
  ShortString text = PadLeft(LongToText(value), 2);
  SpacesToZeros(text);
  return text;
}

// One field of a time text: at most two characters, spaces removed, read
// by the number rule; false when unreadable or negative.
bool ReadTimeField(const ShortString& original, int32_t& value) {
  ShortString field = original;
  field.CutTo(2);
  DeleteSpaces(field);
  return ReadNumberField(field, value) && value >= 0;
}

// hh:mm:ss with one carry of seconds into minutes and minutes into hours;
// false for an unreadable time.
bool NormaliseTime(const ShortString& original, int32_t& hours, int32_t& minutes, int32_t& seconds) {
  ShortString text = original;
  int colon = text.Pos(':');
  if (colon == 0) return false;
  if (!ReadTimeField(text.Copy(1, colon - 1), hours) || hours > 99) return false;
  text.Delete(1, colon);
  colon = text.Pos(':');
  if (colon == 0) return false;
  if (!ReadTimeField(text.Copy(1, colon - 1), minutes)) return false;
  text.Delete(1, colon);
  if (!ReadTimeField(text, seconds)) return false;
  if (seconds > 59) {
    minutes += 1;
    seconds -= 60;
  }
  if (minutes > 59) {
    hours += 1;
    minutes -= 60;
  }
  return hours <= 99 && minutes <= 59 && seconds <= 59;
}

}  // namespace

uint32_t TicksFromTime(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
  // ticks = whole part of (hundredths since midnight * rate / 100).
  const uint32_t since_midnight =
      ((hours * 60u + minutes) * 60u + seconds) * kHundredthsPerSecond + hundredths;
  const uint64_t scaled = static_cast<uint64_t>(since_midnight) * kTickRate;
  return static_cast<uint32_t>(DivideWide(scaled >> kPowerOfTwo, kPowerOfFive));
}

void SyncTickCount() {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
  host::GetTime(hours, minutes, seconds, hundredths);
  const uint32_t ticks = TicksFromTime(hours, minutes, seconds, hundredths);
  if (ticks != host::ReadTickCount()) host::WriteTickCount(ticks);
}

ShortString TimeFromTicks(uint32_t ticks) {
  // The nearest whole second, halves up: (2 * ticks / rate + 1) / 2. No
  // count of ticks lies exactly halfway, as the rate's numerator is odd.
  const uint64_t doubled = static_cast<uint64_t>(ticks) * (2 * uint64_t{kTickRateScale}) + kTickRate;
  const auto total = static_cast<int32_t>(DivideWide(doubled, 2 * kTickRate));
  const int32_t hours = total / 3600;
  const int32_t rest = total - hours * 3600;
  const int32_t minutes = rest / 60;
  const int32_t seconds = rest - minutes * 60;
  return TwoDigits(hours) + ':' + TwoDigits(minutes) + ':' + TwoDigits(seconds);
}

ShortString TimeNow() { return TimeFromTicks(host::ReadTickCount()); }

int32_t TimeToHours(const ShortString& time) {
  ShortString text = time;
  text.CutTo(kTimeWidth);
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  if (!NormaliseTime(text, hours, minutes, seconds)) return 0;
  return (hours * 60 + minutes) * 60 + seconds;
}

ShortString TimeAmPm(const ShortString& time) {
  // The result keeps the text's own characters, not the normalised ones.
  ShortString text = time;
  text.CutTo(kTimeWidth);
  if (text == kNoon) return text + kNoonSuffix;
  if (text == kMidnight || text == kEndOfDay) return kMidnightText;
  const int32_t hours = TimeToHours(text);
  if (hours <= 12 * kSecondsPerHour) return text + kAmSuffix;
  if (hours > 24 * kSecondsPerHour) return text + kBeyondDaySuffix;
  if (hours >= 13 * kSecondsPerHour) return TwoDigits(NumberAt(text, 1, 2) - 12) + text.Copy(3, 6) + kPmSuffix;
  return text + kPmSuffix;
}
