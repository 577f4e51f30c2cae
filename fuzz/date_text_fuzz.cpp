// The date texts on any bytes, in every date format and both centuries:
// IsValidDate and DateToStandard take anything; DateToJulian, given what
// IsValidDate accepts, never ends the program and its day converts back to
// the same date.
#include <cstdlib>

#include "datelib/date_strings.h"
#include "fuzz_support.h"
#include "platform/posix/test_controls.h"
#include "toolkit/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestResetHost();
  StartScreen();
  const uint8_t mode = TakeByte(data, size);
  DateFormat = static_cast<uint8_t>(mode % 9);
  CenturyBase = (mode & 0x80) != 0 ? 2000 : 1900;
  const ShortString date = TakeText(data, size, 255);

  ShortString standard = date;
  DateToStandard(standard);
  if (standard.Length() > 10) std::abort();
  int32_t number = 0;
  ReadNumberField(date, number);

  if (IsValidDate(date)) {
    JulianDay day = 0;
    if (EndsProgram([&] { day = DateToJulian(date); })) std::abort();
    const DateParts parts = PartsFromJulian(day);
    if (JulianFromParts(parts) != day) std::abort();
  }
  return 0;
}
