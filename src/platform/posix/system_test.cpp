/*
 * Sets and clears the locale variables in turn, checking the country code after each step.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/posix_internal.h"
#include "platform/system.h"

namespace {

TEST(Country, FirstNonEmptyVariableDecides) {
  setenv("LC_ALL", "", 1);
  setenv("LC_TIME", "de_DE.UTF-8", 1);
  setenv("LANG", "en_GB.UTF-8", 1);
  EXPECT_EQ(host::CountryCode(), 49);
  // "C" is not empty, so it decides and the German LC_TIME is not reached.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(host::CountryCode(), 0);
  unsetenv("LC_ALL");
  unsetenv("LC_TIME");
  EXPECT_EQ(host::CountryCode(), 44);
  unsetenv("LANG");
  EXPECT_EQ(host::CountryCode(), 0);
  uint8_t upper;
  EXPECT_FALSE(host::CaseMap(0x81, upper));
}

}  // namespace
