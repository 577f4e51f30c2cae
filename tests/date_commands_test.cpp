// The date query and conversion commands run through the built binary
// under a frozen clock: their lines, exit codes, NODISPLAY and countries.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Checks the date commands from the outside: a run gets a frozen clock and a configuration file,
// then its screen lines and exit code are compared with a table row. The three parameterized
// suites cover normal output, output under NODISPLAY, and output per country, while two plain
// tests probe the limits of J2D. They share one helper that prepares the directory and starts the
// program, so no run depends on another. The date frozen here is a Monday, day 2 of a week counted
// from Sunday; it is day 22 of both month and year, so DOM and DOY agree on it.
constexpr char kMonday[] = "1996-01-22 14:05:09";

// Runs one command with the given configuration file (present, so that the
// not-found line and its log entry stay out of the transcript).
RunResult RunWithConfig(const std::vector<std::string>& args, const std::string& when,
                        const std::string& config = "", const std::vector<std::string>& env = {}) {
  // A new directory for each call keeps a configuration or log from one run out of the next, so
  // the rows can run in any order.
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  RunOptions options;
  options.args = args;
  options.faketime = when;
  // The program finds the QUILLO.CFG just written because it runs in that directory; `env` adds
  // variables such as COUNTRY on top.
  options.directory = dir;
  options.env = env;
  return RunQuillo(options);
}

// One row of the main table. The two flags have defaults, so a plain row stops at `status`; as the
// values are positional, a row that sets `alert` must write out `ends_quietly` first, as in `0,
// false, true`.
struct CommandCase {
  std::string when;
  std::vector<std::string> args;
  Lines lines;  // after the banner; the farewell is added unless `ends_quietly`
  // The exit code as the caller receives it, which for DOY is the day modulo 256: day 365 gives
  // 365 - 256 = 109, and day 256 gives 0.
  int status;
  bool ends_quietly = false;
  bool alert = false;  // the lines are a message after the alert tone: copied to standard error
};

// Joins the words with single spaces for test descriptions only; the program itself receives the
// separate arguments, so nothing is quoted here.
std::string Words(const std::vector<std::string>& args) {
  std::string words;
  for (const std::string& a : args) words += (words.empty() ? "" : " ") + a;
  return words;
}

// GoogleTest uses this operator to describe the parameter when it lists or reports a test, which
// names the failing row by clock and command instead of dumping the struct.
std::ostream& operator<<(std::ostream& out, const CommandCase& c) { return out << c.when << ": " << Words(c.args); }

class DateCommand : public ::testing::TestWithParam<CommandCase> {};

// Compares the complete transcript after the banner, the exit code and standard error, so an extra
// line fails a row just as a missing one does.
TEST_P(DateCommand, WritesItsLineAndEndsWithItsCode) {
  const CommandCase& c = GetParam();
  const RunResult result = RunWithConfig(c.args, c.when);
  Lines expected = c.lines;
  // SHOWDATE is the command whose rows set this: its date is the last line, with neither the blank
  // line nor the farewell after it.
  if (!c.ends_quietly) {
    expected.push_back("");  // the farewell's own line end
    expected.push_back(kFarewellLine);
  }
  EXPECT_EQ(LinesAfterBanner(result), expected) << result.out;
  EXPECT_EQ(result.status, c.status);
  std::string copied;
  // The copy carries a "quillo: " prefix on each line, while the screen shows the line bare.
  if (c.alert) {
    for (const std::string& line : c.lines) copied += "quillo: " + line + "\n";
  }
  // Without `alert` the expected copy is empty, so standard error must stay silent. That holds
  // even for J2D's "Invalid Longint Number (Julian)", which appears on the screen alone and exits
  // with 0.
  EXPECT_EQ(result.err, copied);
}

// The DATE rows show two stages. Text that is no valid date, such as 02/30/96, gives 99; valid
// text is then compared character by character with today's 01/22/96, so 1/22/96 names the same
// day yet gives 0, and only the exact form gives 1. The J2D rows use one number in several
// spellings: 2562B9 in hexadecimal is 2450105. 12AB fails because it has hexadecimal digits but
// neither the prefix nor the suffix, and 99999999999 because it exceeds 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, DateCommand,
    ::testing::Values(
        CommandCase{kMonday, {"TIME"}, {"The time is: 02:05 pm"}, 0},
        CommandCase{"1996-01-22 09:41:07", {"time"}, {"The time is: 09:41 am"}, 0},
        CommandCase{"1996-01-22 12:00:00", {"TIME"}, {"The time is: 12:00 n."}, 0},
        CommandCase{"1996-01-22 00:00:00", {"TIME"}, {"The time is: 12:00 m."}, 0},
        // D2J echoes the date as typed.
        CommandCase{kMonday, {"D2J", "1/22/96"}, {"Julian of 1/22/96 is 2450105"}, 0},
        CommandCase{kMonday, {"D2J", "01-22-1996"}, {"Julian of 01-22-1996 is 2450105"}, 0},
        CommandCase{kMonday, {"D2J", "13/45/96"}, {"Invalid Date Format! Use ##/##/##"}, 0, false, true},
        CommandCase{kMonday, {"JULIAN"}, {"Julian Date for (01/22/96) is 2450105"}, 0},
        CommandCase{"2000-01-01 08:00:00", {"JULIAN"}, {"Julian Date for (01/01/00) is 2451545"}, 0},
        // J2D: decimal, hexadecimal with a trailing H or a leading 0x,
        // the number echoed as typed.
        CommandCase{kMonday, {"J2D", "2450105"}, {"Date from Julian 2450105 is 01/22/96"}, 0},
        CommandCase{kMonday, {"J2D", "2562B9H"}, {"Date from Julian 2562B9H is 01/22/96"}, 0},
        CommandCase{kMonday, {"J2D", "2562b9h"}, {"Date from Julian 2562b9h is 01/22/96"}, 0},
        CommandCase{kMonday, {"J2D", "0x2562B9"}, {"Date from Julian 0x2562B9 is 01/22/96"}, 0},
        CommandCase{kMonday, {"J2D", "0X2562B9"}, {"Date from Julian 0X2562B9 is 01/22/96"}, 0},
        CommandCase{kMonday, {"J2D", "2451545"}, {"Date from Julian 2451545 is 01/01/00"}, 0},
        CommandCase{kMonday, {"J2D", "12AB"}, {"Invalid Longint Number (Julian)"}, 0},
        CommandCase{kMonday, {"J2D", "99999999999"}, {"Invalid Longint Number (Julian)"}, 0},
        // DOY: DOS keeps the low eight bits of the day of the year.
        CommandCase{kMonday, {"DOY"}, {"Day Of Year: 22"}, 22},
        CommandCase{"1996-01-01 10:00:00", {"DOY"}, {"Day Of Year: 1"}, 1},
        CommandCase{"1997-09-12 10:00:00", {"DOY"}, {"Day Of Year: 255"}, 255},
        CommandCase{"1997-09-13 10:00:00", {"DOY"}, {"Day Of Year: 256"}, 0},
        CommandCase{"1997-12-31 10:00:00", {"DOY"}, {"Day Of Year: 365"}, 109},
        CommandCase{"1996-12-31 10:00:00", {"DOY"}, {"Day Of Year: 366"}, 110},
        CommandCase{"2000-12-31 10:00:00", {"DOY"}, {"Day Of Year: 366"}, 110},
        CommandCase{kMonday, {"DOW"}, {"Week Day # 2  (Monday)"}, 2},
        CommandCase{"1996-01-21 10:00:00", {"DOW"}, {"Week Day # 1  (Sunday)"}, 1},
        CommandCase{"1996-01-24 10:00:00", {"DOW"}, {"Week Day # 4  (Wednesday)"}, 4},
        CommandCase{"1996-01-27 10:00:00", {"DOW"}, {"Week Day # 7  (Saturday)"}, 7},
        CommandCase{kMonday, {"MONTH"}, {"Month Number: 1"}, 1},
        CommandCase{"1996-12-31 10:00:00", {"MONTH"}, {"Month Number: 12"}, 12},
        CommandCase{kMonday, {"DOM"}, {"Day of Month: 22"}, 22},
        CommandCase{"1996-03-31 10:00:00", {"DOM"}, {"Day of Month: 31"}, 31},
        // DATE compares the text with today's date as the program writes it.
        CommandCase{kMonday, {"DATE", "01/22/96"}, {"Date Match!"}, 1},
        CommandCase{kMonday, {"DATE", "1/22/96"}, {"Date does not match!"}, 0},
        CommandCase{kMonday, {"DATE", "01/22/1996"}, {"Date does not match!"}, 0},
        CommandCase{kMonday, {"DATE", "01-22-96"}, {"Date does not match!"}, 0},
        CommandCase{kMonday, {"DATE", "01/23/96"}, {"Date does not match!"}, 0},
        CommandCase{kMonday, {"DATE", "02/30/96"}, {"Invalid Date!"}, 99, false, true},
        CommandCase{kMonday, {"DATE", "today"}, {"Invalid Date!"}, 99, false, true},
        CommandCase{kMonday, {"SHOWDATE"}, {"01/22/96"}, 0, true},
        CommandCase{"2007-11-05 10:00:00", {"SHOWDATE"}, {"11/05/07"}, 0, true}));

// NODISPLAY silences the result lines of DOY, DOW, MONTH, DOM and a
// matching DATE, and the farewell; every other line still shows.
struct QuietCase {
  std::vector<std::string> args;
  // The whole expected transcript after the banner; an empty list means that the command shows
  // nothing at all.
  Lines lines;
  int status;
};

std::ostream& operator<<(std::ostream& out, const QuietCase& c) { return out << Words(c.args); }

class DateCommandWithoutDisplay : public ::testing::TestWithParam<QuietCase> {};

// No farewell is added to the expected lines, so its absence is checked by the same comparison.
// Standard error is not compared here.
TEST_P(DateCommandWithoutDisplay, ShowsOnlyWhatNoDisplayKeeps) {
  const QuietCase& c = GetParam();
  const RunResult result = RunWithConfig(c.args, kMonday, "NODISPLAY\r\n");
  EXPECT_EQ(LinesAfterBanner(result), c.lines) << result.out;
  EXPECT_EQ(result.status, c.status);
}

// The silenced rows keep their exit codes, DOY still ending with 22 for example, so a batch file
// can use the answer without any output. A failed DATE still explains itself on the screen.
INSTANTIATE_TEST_SUITE_P(
    Table, DateCommandWithoutDisplay,
    ::testing::Values(QuietCase{{"DOY"}, {}, 22}, QuietCase{{"DOW"}, {}, 2}, QuietCase{{"MONTH"}, {}, 1},
                      QuietCase{{"DOM"}, {}, 22}, QuietCase{{"DATE", "01/22/96"}, {}, 1},
                      QuietCase{{"DATE", "1/22/96"}, {"Date does not match!"}, 0},
                      QuietCase{{"DATE", "1/32/96"}, {"Invalid Date!"}, 99},
                      QuietCase{{"TIME"}, {"The time is: 02:05 pm"}, 0},
                      QuietCase{{"D2J", "1/22/96"}, {"Julian of 1/22/96 is 2450105"}, 0},
                      QuietCase{{"D2J", "1/32/96"}, {"Invalid Date Format! Use ##/##/##"}, 0},
                      QuietCase{{"JULIAN"}, {"Julian Date for (01/22/96) is 2450105"}, 0},
                      QuietCase{{"J2D", "2450105"}, {"Date from Julian 2450105 is 01/22/96"}, 0},
                      QuietCase{{"J2D", "x"}, {"Invalid Longint Number (Julian)"}, 0},
                      QuietCase{{"SHOWDATE"}, {"01/22/96"}, 0}));

// A day number outside 0..9026059 ends the program in the date library
// before the result line is written.
TEST(DateCommands, JulianToDateOutOfRangeIsAFatalReport) {
  // The first value lies one past the upper limit and the second one below the lower. The third is
  // read as a signed 32-bit number, where all bits set mean -1.
  for (const std::string number : {"9026060", "-1", "0xFFFFFFFF"}) {
    const RunResult result = RunWithConfig({"J2D", number}, kMonday);
    // The exit code equals the error number in the report checked below.
    EXPECT_EQ(result.status, 220) << number;
    EXPECT_EQ(result.out.find("Date from Julian"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kFarewellLine), std::string::npos) << result.out;
    // The report prints the parsed number, not the typed text, so 0xFFFFFFFF also appears as -1.
    const std::string shown = number == "9026060" ? number : "-1";
    EXPECT_NE(result.out.find("[DateFromJulian(" + shown + ")]"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Error # 220 (Invalid parameter)"), std::string::npos) << result.out;
  }
}

// Accepts both limits themselves, the counterpart of the rejected 9026060 and -1. Only the start
// of the line is checked, so the calendar dates at these extremes are not pinned down.
TEST(DateCommands, JulianToDateAtTheEndsOfTheRange) {
  const RunResult first = RunWithConfig({"J2D", "0"}, kMonday);
  EXPECT_EQ(first.status, 0);
  // Stops the test before indexing into an empty list, which would be undefined behaviour.
  ASSERT_FALSE(LinesAfterBanner(first).empty()) << first.out;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(LinesAfterBanner(first)[0].rfind("Date from Julian 0 is ", 0), 0u) << first.out;
  const RunResult last = RunWithConfig({"J2D", "9026059"}, kMonday);
  EXPECT_EQ(last.status, 0);
  ASSERT_FALSE(LinesAfterBanner(last).empty()) << last.out;
  EXPECT_EQ(LinesAfterBanner(last)[0].rfind("Date from Julian 9026059 is ", 0), 0u) << last.out;
}

// The country, from QUILLO.CFG or the COUNTRY variable, decides the date
// form and the language of the day name.
struct CountryCase {
  // Empty when the row leaves the choice to the environment; the file is still written, just
  // without a COUNTRY line.
  std::string config;
  std::vector<std::string> env;
  std::vector<std::string> args;
  std::string line;
  int status;
};

// PrintToString escapes the line ends in the configuration text, which keeps the description on
// one line.
std::ostream& operator<<(std::ostream& out, const CountryCase& c) {
  return out << testing::PrintToString(c.config) << " " << Words(c.env) << ": " << Words(c.args);
}

class DateCommandInCountry : public ::testing::TestWithParam<CountryCase> {};

// Looks at the first line after the banner and the exit code only; the farewell is left to the
// main table.
TEST_P(DateCommandInCountry, UsesTheCountrysFormAndNames) {
  const CountryCase& c = GetParam();
  const RunResult result = RunWithConfig(c.args, kMonday, c.config, c.env);
  const Lines lines = LinesAfterBanner(result);
  ASSERT_FALSE(lines.empty()) << result.out;
  EXPECT_EQ(lines[0], c.line);
  EXPECT_EQ(result.status, c.status);
}

// The file and the variable number countries differently: 7 in the file gives the French "Lundi",
// but 7 in the variable gives the Russian name, and Germany is 5 in the file but 49 or 049 in the
// variable. A COUNTRY line in the file wins even when it is 0, so that row shows 01/22/96 despite
// COUNTRY=49. The country also governs parsing: under 5, DATE accepts 22.01.96 and rejects
// 01/22/96 with 99.
INSTANTIATE_TEST_SUITE_P(
    Table, DateCommandInCountry,
    ::testing::Values(
        CountryCase{"COUNTRY=2\r\n", {}, {"SHOWDATE"}, "22/01/96", 0},
        CountryCase{"COUNTRY=2\r\n", {}, {"DOW"}, "Week Day # 2  (Monday)", 2},
        CountryCase{"COUNTRY=3\r\n", {}, {"SHOWDATE"}, "22-01-96", 0},
        CountryCase{"COUNTRY=3\r\n", {}, {"DOW"}, "Week Day # 2  (Lunedi)", 2},
        CountryCase{"COUNTRY=4\r\n", {}, {"DOW"}, "Week Day # 2  (Lundi)", 2},
        CountryCase{"COUNTRY=5\r\n", {}, {"DOW"}, "Week Day # 2  (Montag)", 2},
        CountryCase{"COUNTRY=5\r\n", {}, {"SHOWDATE"}, "22.01.96", 0},
        CountryCase{"COUNTRY=5\r\n", {}, {"JULIAN"}, "Julian Date for (22.01.96) is 2450105", 0},
        CountryCase{"COUNTRY=5\r\n", {}, {"D2J", "22.01.1996"}, "Julian of 22.01.1996 is 2450105", 0},
        CountryCase{"COUNTRY=5\r\n", {}, {"J2D", "2450105"}, "Date from Julian 2450105 is 22.01.96", 0},
        CountryCase{"COUNTRY=5\r\n", {}, {"DATE", "22.01.96"}, "Date Match!", 1},
        CountryCase{"COUNTRY=5\r\n", {}, {"DATE", "01/22/96"}, "Invalid Date!", 99},
        CountryCase{"COUNTRY=5\r\n", {}, {"DOY"}, "Day Of Year: 22", 22},
        CountryCase{"COUNTRY=5\r\n", {}, {"MONTH"}, "Month Number: 1", 1},
        CountryCase{"COUNTRY=5\r\n", {}, {"DOM"}, "Day of Month: 22", 22},
        CountryCase{"COUNTRY=6\r\n", {}, {"DOW"}, "Week Day # 2  (Lunes)", 2},
        CountryCase{"COUNTRY=7\r\n", {}, {"DOW"}, "Week Day # 2  (Lundi)", 2},
        CountryCase{"COUNTRY=8\r\n", {}, {"DOW"}, "Week Day # 2  (Понедельник)", 2},
        CountryCase{"COUNTRY=8\r\n", {}, {"SHOWDATE"}, "22.01.96", 0},
        // A code without a country of its own gives the United States.
        CountryCase{"COUNTRY=1\r\n", {}, {"SHOWDATE"}, "01/22/96", 0},
        CountryCase{"COUNTRY=9\r\n", {}, {"DOW"}, "Week Day # 2  (Monday)", 2},
        // The COUNTRY variable, and the configuration over it.
        CountryCase{"", {"COUNTRY=049"}, {"DOW"}, "Week Day # 2  (Montag)", 2},
        CountryCase{"", {"COUNTRY=44"}, {"SHOWDATE"}, "22/01/96", 0},
        CountryCase{"", {"COUNTRY=7"}, {"DOW"}, "Week Day # 2  (Понедельник)", 2},
        CountryCase{"", {"COUNTRY=39"}, {"DATE", "22-01-96"}, "Date Match!", 1},
        CountryCase{"COUNTRY=0\r\n", {"COUNTRY=49"}, {"SHOWDATE"}, "01/22/96", 0},
        CountryCase{"COUNTRY=2\r\n", {"COUNTRY=49"}, {"DOW"}, "Week Day # 2  (Monday)", 2}));

}  // namespace
