// The country from the user's locale, the process environment, and no
// case map.
#include "platform/common/locale_country.h"
#include "platform/common/text_conversion.h"
#include "platform/system.h"
#include "platform/windows/windows_internal.h"

namespace host {

// The user's locale name ("en-US", "fr-CA"), mapped by language and
// territory as on the POSIX host: LOCALE_ICOUNTRY alone, one telephone
// code for a country, cannot tell English from French Canada.
int CountryCode() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0) return 0;
  return CountryFromLocale(Utf8(name).c_str());
}

ShortString GetEnv(const char* name) {
  std::string value;
  return EnvValue(name, value) ? Short(value) : ShortString();
}

bool CaseMap(uint8_t, uint8_t&) { return false; }

}  // namespace host
