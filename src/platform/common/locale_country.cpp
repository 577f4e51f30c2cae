#include "platform/common/locale_country.h"

#include <string>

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

// The language and territory of a name; the territory is empty when the
// name has none ("en", "sr-Latn").
void Split(const std::string& name, std::string& language, std::string& territory) {
  const size_t dash = name.find('-');
  if (dash == std::string::npos) {
    const size_t underscore = name.find('_');
    language = name.substr(0, underscore);
    if (underscore != std::string::npos) territory = name.substr(underscore + 1);
    return;
  }
  // Windows: language[-Script][-TT][_sort]; the territory is the last part
  // when it is not the script (four letters).
  language = name.substr(0, dash);
  const std::string rest = name.substr(0, name.find('_'));
  const std::string last = rest.substr(rest.rfind('-') + 1);
  if (last.size() != 4) territory = last;
}

}  // namespace

int CountryFromLocale(const char* locale) {
  if (locale == nullptr) return 0;
  std::string name(locale);
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return 0;
  std::string language, territory;
  Split(name, language, territory);
  language = Upper(language);
  territory = Upper(territory);
  if (territory == "CA" && language == "FR") return kFrenchCanada;
  for (const Territory& t : kTerritories) {
    if (territory == t.code) return t.country;
  }
  return kOtherTerritory;
}
