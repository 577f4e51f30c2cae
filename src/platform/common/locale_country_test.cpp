/*
 * Runs a table of POSIX and Windows locale names through CountryFromLocale; a failed row prints
 * its name and the rest still run.
 */
#include "platform/common/locale_country.h"

#include <gtest/gtest.h>

namespace {

// The POSIX host's names and the Windows host's give the same country.
TEST(Country, LocaleTerritoryGivesTheTelephoneCode) {
  // "iu-Latn-CA" yields CA, its last part, but without French that gives 1; "sr-Latn" ends in four
  // letters, so its territory stays empty and also gives 1.
  const struct {
    const char* locale;
    int country;
  } cases[] = {
      {"en_US.UTF-8", 1},       {"en_GB", 44},  {"it_IT.UTF-8", 39}, {"fr_FR@euro", 33},
      {"de_DE.ISO-8859-1", 49}, {"es_ES", 34},  {"ru_RU.KOI8-R", 7}, {"fr_CA.UTF-8", 2},
      {"en_CA", 1},             {"nl_NL", 1},   {"de_ch", 1},        {"en", 1},
      {"C", 0},                 {"C.UTF-8", 0}, {"POSIX", 0},        {"", 0},
      {"en-US", 1},             {"en-GB", 44},  {"it-IT", 39},       {"fr-FR", 33},
      {"de-DE", 49},            {"es-ES", 34},  {"ru-RU", 7},        {"fr-CA", 2},
      {"en-CA", 1},             {"iu-Latn-CA", 1}, {"FR-ca", 2},     {"de-DE_phoneb", 49},
      {"zh-Hans-CN", 1},        {"sr-Latn", 1}, {"es-419", 1},       {"fr", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CountryFromLocale(c.locale), c.country) << c.locale;
  // Null has to be caught before a std::string is built from it.
  EXPECT_EQ(CountryFromLocale(nullptr), 0);
}

}  // namespace
