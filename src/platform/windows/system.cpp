// The country from the user's locale, the process environment, and no
// case map.
#include <cstdlib>

#include "platform/common/text_conversion.h"
#include "platform/system.h"
#include "platform/windows/windows_internal.h"

namespace {

// The telephone codes DOS used as country codes; every other one counts
// as the United States, as on the other hosts.
constexpr int kKnownCountries[] = {1, 2, 7, 33, 34, 39, 44, 49};
constexpr int kOtherCountry = 1;

}  // namespace

namespace host {

// LOCALE_ICOUNTRY is the telephone code that DOS used as the country code.
int CountryCode() {
  wchar_t text[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) <= 0) return 0;
  const int code = static_cast<int>(std::wcstol(text, nullptr, 10));
  if (code <= 0) return 0;
  for (const int known : kKnownCountries) {
    if (code == known) return code;
  }
  return kOtherCountry;
}

ShortString GetEnv(const char* name) {
  std::string value;
  return EnvValue(name, value) ? Short(value) : ShortString();
}

bool CaseMap(uint8_t, uint8_t&) { return false; }

}  // namespace host
