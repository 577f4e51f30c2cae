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

// The integer part of a real, toward zero; the values here are far inside
// the 32-bit range.
int32_t Truncate(double value) { return static_cast<int32_t>(value); }

// The nearest integer, halves away from zero.
int32_t Nearest(double value) { return value >= 0 ? Truncate(value + 0.5) : -Truncate(0.5 - value); }

ShortString TwoDigits(int32_t value) {
  ShortString text = PadLeft(LongToText(value), 2);
  SpacesToZeros(text);
  return text;
}

// One field of a time text: at most two characters, spaces removed, read
// by the number rule; false when unreadable or negative.
bool ReadTimeField(ShortString field, int32_t& value) {
  field.CutTo(2);
  DeleteSpaces(field);
  return ReadNumberField(field, value) && value >= 0;
}

// hh:mm:ss with one carry of seconds into minutes and minutes into hours;
// false for an unreadable time.
bool NormaliseTime(ShortString text, int32_t& hours, int32_t& minutes, int32_t& seconds) {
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
  const double since_midnight = hundredths / 100.0 + seconds + minutes * 60.0 + hours * 3600.0;
  return static_cast<uint32_t>(Truncate(since_midnight * kTicksPerSecond));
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
  const int32_t total = Nearest(ticks / kTicksPerSecond);
  const int32_t hours = total / 3600;
  const int32_t rest = total - Nearest(hours * 3600.0);
  const int32_t minutes = rest / 60;
  const int32_t seconds = rest - Nearest(minutes * 60.0);
  return TwoDigits(hours) + ':' + TwoDigits(minutes) + ':' + TwoDigits(seconds);
}

ShortString TimeNow() { return TimeFromTicks(host::ReadTickCount()); }

double TimeToHours(const ShortString& time) {
  ShortString text = time;
  text.CutTo(kTimeWidth);
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  if (!NormaliseTime(text, hours, minutes, seconds)) return 0.0;
  return hours + minutes / 60.0 + seconds / 3600.0;
}

ShortString TimeAmPm(const ShortString& time) {
  // The result keeps the text's own characters, not the normalised ones.
  ShortString text = time;
  text.CutTo(kTimeWidth);
  if (text == kNoon) return text + kNoonSuffix;
  if (text == kMidnight || text == kEndOfDay) return kMidnightText;
  const double hours = TimeToHours(text);
  if (hours <= 12.0) return text + kAmSuffix;
  if (hours > 24.0) return text + kBeyondDaySuffix;
  if (hours >= 13.0) return TwoDigits(NumberAt(text, 1, 2) - 12) + text.Copy(3, 6) + kPmSuffix;
  return text + kPmSuffix;
}
