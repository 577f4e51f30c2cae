// The country from the locale, the process environment, and no case map.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_internal.h"
#include "platform/system.h"

namespace {

struct Territory {
  const char* code;
  int country;
};

// The telephone codes DOS used as country codes.
constexpr Territory kTerritories[] = {
    {"US", 1}, {"GB", 44}, {"IT", 39}, {"FR", 33}, {"DE", 49}, {"ES", 34}, {"RU", 7},
};
constexpr int kFrenchCanada = 2;
constexpr int kOtherTerritory = 1;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

int CountryFromLocale(const char* locale) {
  if (locale == nullptr) return 0;
  std::string name(locale);
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return 0;
  const size_t underscore = name.find('_');
  if (underscore == std::string::npos) return kOtherTerritory;
  const std::string language = Upper(name.substr(0, underscore));
  const std::string territory = Upper(name.substr(underscore + 1));
  if (territory == "CA" && language == "FR") return kFrenchCanada;
  for (const Territory& t : kTerritories) {
    if (territory == t.code) return t.country;
  }
  return kOtherTerritory;
}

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
