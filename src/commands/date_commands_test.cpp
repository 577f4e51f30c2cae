// The date query commands against every day of a common year, a leap year
// and a leap century year, in several countries: the exit code each one
// ends with, checked against the C library's own calendar.
#include "commands/date_commands.h"

#include <gtest/gtest.h>

#include <ctime>

#include "datelib/country.h"
#include "datelib/date_strings.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/test_controls.h"
#include "settings/arguments.h"
#include "settings/settings.h"
#include "support/screen_cells.h"

namespace {

int32_t ExitCodeOf(void (*command)()) { return ExitOf(command).code; }

class DateQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = SettingsRecord{};
    Settings.DisplayOn = false;  // the exit codes are the subject here
  }
  void TearDown() override {
    TestResetHost();
    Settings = SettingsRecord{};
    SetCountry(0);
  }
};

TEST_F(DateQueries, EveryDayGivesItsOwnCodes) {
  for (const int year : {1996, 1997, 2000}) {
    TestSetClock(year, 1, 1, 12, 0, 0, 0);
    RecordCenturyBase();
    for (const uint8_t country : {0, 2, 3, 5, 8}) {
      SetCountry(country);
      std::tm day{};
      day.tm_year = year - 1900;
      day.tm_mday = 1;
      day.tm_hour = 12;
      for (std::time_t t = timegm(&day); gmtime_r(&t, &day)->tm_year == year - 1900; t += 86400) {
        TestSetClock(year, day.tm_mon + 1, day.tm_mday, 12, 0, 0, 0);
        SCOPED_TRACE(testing::Message() << year << "-" << day.tm_mon + 1 << "-" << day.tm_mday << " country "
                                        << int(country));
        ASSERT_EQ(ExitCodeOf(DayOfYearCommand), day.tm_yday + 1);
        ASSERT_EQ(ExitCodeOf(DayOfWeekCommand), day.tm_wday + 1);
        ASSERT_EQ(ExitCodeOf(MonthCommand), day.tm_mon + 1);
        ASSERT_EQ(ExitCodeOf(DayOfMonthCommand), day.tm_mday);
        Arguments.DateArgument = DateToday();
        ASSERT_EQ(ExitCodeOf(DateMatchCommand), 1);
      }
    }
  }
}

}  // namespace
