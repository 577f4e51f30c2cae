// The time texts on any bytes: TimeAmPm and TimeToHours either answer or
// end the program through the fatal error report, never worse.
#include "datelib/time_of_day.h"
#include "fuzz_support.h"
#include "platform/posix/test_controls.h"
#include "toolkit/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestResetHost();
  StartScreen();
  const ShortString time = TakeText(data, size, 255);
  EndsProgram([&] { TimeAmPm(time); });
  EndsProgram([&] { TimeToHours(time); });
  return 0;
}
