// The country from the locale, the process environment, and no case map.
#include <cstdlib>

#include "platform/common/locale_country.h"
#include "platform/posix/posix_internal.h"
#include "platform/system.h"

namespace host {

// The locale that decides the date's form, as the C library picks it.
int CountryCode() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return CountryFromLocale(value);
  }
  return 0;
}

ShortString GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? ShortString(value) : ShortString();
}

// There is no DOS case-mapping routine: the program keeps its own table.
bool CaseMap(uint8_t, uint8_t&) { return false; }

}  // namespace host
