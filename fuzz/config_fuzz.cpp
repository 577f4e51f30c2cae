// The configuration reader on a QUILLO.CFG of any bytes: it never ends the
// program for a file it can read, and leaves the markers and the country
// in their ranges.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datelib/country.h"
#include "fuzz_support.h"
#include "platform/posix/test_controls.h"
#include "settings/config.h"
#include "settings/settings.h"
#include "toolkit/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string directory = MakeFuzzDirectory();
  const std::string config = directory + "QUILLO.CFG";
  std::FILE* file = std::fopen(config.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  TestResetHost();
  TestSetClock(1996, 1, 22, 14, 5, 9, 0);
  StartScreen();
  Settings = SettingsRecord{};
  SetCountry(0);
  Settings.Location = ShortString::FromBytes(directory.data(), static_cast<int>(directory.size()));
  if (EndsProgram([] { ReadConfig(); })) std::abort();
  if (Settings.Country > 9 || ActiveCountry > 8) std::abort();
  std::remove((directory + "QUILLO.ERR").c_str());
  return 0;
}
