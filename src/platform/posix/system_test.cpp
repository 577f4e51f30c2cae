/*
 * Checks the country number derived from a locale name, first by parsing fixed names, then through
 * the environment variables that supply one.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/posix_internal.h"
#include "platform/system.h"

namespace {

TEST(Country, LocaleTerritoryGivesTheTelephoneCode) {
  // A territory outside the table, like CH in de_ch, gives 1; C.UTF-8 is cut at the dot to C and
  // gives 0.
  const struct {
    const char* locale;
    int country;
  } cases[] = {
      {"en_US.UTF-8", 1}, {"en_GB", 44},        {"it_IT.UTF-8", 39}, {"fr_FR@euro", 33},
      {"de_DE.ISO-8859-1", 49}, {"es_ES", 34},   {"ru_RU.KOI8-R", 7}, {"fr_CA.UTF-8", 2},
      {"en_CA", 1},       {"nl_NL", 1},          {"de_ch", 1},        {"en", 1},
      {"C", 0},           {"C.UTF-8", 0},        {"POSIX", 0},        {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountryFromLocale(c.locale), c.country) << c.locale;
}

TEST(Country, FirstNonEmptyVariableDecides) {
  setenv("LC_ALL", "", 1);
  setenv("LC_TIME", "de_DE.UTF-8", 1);
  setenv("LANG", "en_GB.UTF-8", 1);
  EXPECT_EQ(host::CountryCode(), 49);
  // C is not empty, so it decides and gives 0 although LC_TIME still names DE.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(host::CountryCode(), 0);
  unsetenv("LC_ALL");
  unsetenv("LC_TIME");
  EXPECT_EQ(host::CountryCode(), 44);
  unsetenv("LANG");
  EXPECT_EQ(host::CountryCode(), 0);
  // Needs no value: CaseMap returns false without touching it.
  uint8_t upper;
  EXPECT_FALSE(host::CaseMap(0x81, upper));
}

}  // namespace
