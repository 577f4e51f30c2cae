// QUILLO.CFG and SHOWCFG through the built binary: the screen, the
// settings a file gives, a missing file, a file that cannot be read and a
// file of any bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kMonday[] = "1996-01-22 14:05:09";
constexpr char kNoConfig[] = "QUILLO.CFG not found! Using defaults...";

RunResult ShowConfigIn(const std::string& dir) {
  RunOptions options;
  options.args = {"SHOWCFG"};
  options.faketime = kMonday;
  options.directory = dir;
  return RunQuillo(options);
}

RunResult ShowConfigWith(const std::string& config) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  return ShowConfigIn(dir);
}

Lines Screen(const std::string& dir, const std::string& display, const std::string& date_char,
             const std::string& time_char, const std::string& country) {
  return {"",
          "Current Configuration Settings:",
          "",
          "Location: " + dir + "/",
          "Screen Display is set " + display,
          "DateChar is " + date_char,
          "TimeChar is " + time_char,
          "Country Setting: " + country};
}

TEST(ShowConfig, WithoutAFileShowsTheDefaultsAndLogsEachRun) {
  const std::string dir = MakeTempDir();
  const RunResult result = ShowConfigIn(dir);
  Lines expected = {kNoConfig};
  for (const std::string& line : Screen(dir, "ON", "~  <Chr# 126>", "`  <Chr# 96>", "0 - United States"))
    expected.push_back(line);
  expected.push_back("");
  expected.push_back(kFarewellLine);
  EXPECT_EQ(LinesAfterBanner(result), expected);
  EXPECT_EQ(result.status, 0);
  const std::string entry = ">  01/22/96 - 14:05:09 : QUILLO.CFG not found! Used defaults\r\n";
  const std::string header =
      "Quillo 1.03 Error Log - Created: 01/22/96\r\n-----------------------------------------------------\r\n";
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), header + entry);
  ShowConfigIn(dir);
  EXPECT_EQ(ReadFile(dir + "/QUILLO.ERR"), header + entry + entry);
}

// The "Reading Config" line is taken away again: SHOWCFG starts on its row.
TEST(ShowConfig, ShowsWhatTheFileSet) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "; screen markers\r\nDATECHAR=$\r\nTIMECHAR=#\r\nCOUNTRY=2\r\n");
  const RunResult result = ShowConfigIn(dir);
  Lines expected = Screen(dir, "ON", "$  <Chr# 36>", "#  <Chr# 35>", "2 - Britain");
  expected.push_back("");
  expected.push_back(kFarewellLine);
  EXPECT_EQ(LinesAfterBanner(result), expected) << result.out;
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(PathExists(dir + "/QUILLO.ERR"));
}

TEST(ShowConfig, IsShownWithNoDisplayButWithoutTheFarewell) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "NODISPLAY\n");
  const RunResult result = ShowConfigIn(dir);
  EXPECT_EQ(LinesAfterBanner(result), Screen(dir, "OFF", "~  <Chr# 126>", "`  <Chr# 96>", "0 - United States"));
  EXPECT_EQ(result.status, 0);
}

struct CountryLine {
  std::string config;
  Lines tail;  // the screen from the country line on
};

std::ostream& operator<<(std::ostream& out, const CountryLine& c) { return out << testing::PrintToString(c.config); }

class ShowConfigCountry : public ::testing::TestWithParam<CountryLine> {};

// A code without a name leaves its line open: the farewell's line end
// completes it, and without the farewell it stays the last line.
TEST_P(ShowConfigCountry, NamesTheCodeOrLeavesTheLineOpen) {
  const RunResult result = ShowConfigWith(GetParam().config);
  Lines lines = LinesAfterBanner(result);
  ASSERT_GE(lines.size(), 8u) << result.out;
  EXPECT_EQ(Lines(lines.begin() + 7, lines.end()), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowConfigCountry,
    ::testing::Values(CountryLine{"COUNTRY=0", {"Country Setting: 0 - United States", "", kFarewellLine}},
                      CountryLine{"COUNTRY=3", {"Country Setting: 3 - Italy", "", kFarewellLine}},
                      CountryLine{"COUNTRY=4", {"Country Setting: 4 - France", "", kFarewellLine}},
                      CountryLine{"COUNTRY=5", {"Country Setting: 5 - Germany", "", kFarewellLine}},
                      CountryLine{"COUNTRY=6", {"Country Setting: 6 - Spain", "", kFarewellLine}},
                      CountryLine{"COUNTRY=7", {"Country Setting: 7 - Quebec", "", kFarewellLine}},
                      CountryLine{"COUNTRY=8", {"Country Setting: 8 - Russia", "", kFarewellLine}},
                      CountryLine{"COUNTRY=1", {"Country Setting:", kFarewellLine}},
                      CountryLine{"COUNTRY=10", {"Country Setting:", kFarewellLine}},
                      CountryLine{"COUNTRY=9\r\nNODISPLAY", {"Country Setting:"}}));

// The reader's rules as SHOWCFG shows them.
struct RuleCase {
  std::string config;
  std::string display;
  std::string date_code;
  std::string time_code;
};

std::ostream& operator<<(std::ostream& out, const RuleCase& c) { return out << testing::PrintToString(c.config); }

class ShowConfigRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ShowConfigRule, ShowsTheEffect) {
  const RuleCase& c = GetParam();
  const RunResult result = ShowConfigWith(c.config);
  const Lines lines = LinesAfterBanner(result);
  ASSERT_GE(lines.size(), 7u) << result.out;
  EXPECT_EQ(lines[4], "Screen Display is set " + c.display);
  EXPECT_NE(lines[5].find("  <Chr# " + c.date_code + ">"), std::string::npos) << lines[5];
  EXPECT_NE(lines[6].find("  <Chr# " + c.time_code + ">"), std::string::npos) << lines[6];
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowConfigRule,
    ::testing::Values(RuleCase{"DATECHAR", "ON", "82", "96"},              // R, the key's last letter
                      RuleCase{"datechar=x", "ON", "120", "96"},           // the value keeps its case
                      RuleCase{"DATECHAR=$ ;date marker", "ON", "114", "96"},  // r, the line's last
                      RuleCase{"DATECHAR=$\t", "ON", "9", "96"},           // a tab is not dropped
                      RuleCase{"DATECHAR=TIMECHAR=#", "ON", "35", "35"},
                      RuleCase{";NODISPLAY", "ON", "126", "96"},
                      RuleCase{" ;NODISPLAY", "OFF", "126", "96"},
                      RuleCase{"TimeChar = *\rDateChar = +", "ON", "43", "42"},
                      RuleCase{"DATECHAR=1\nDATECHAR=2\n", "ON", "50", "96"},
                      RuleCase{std::string(80, ' ') + "NODISPLAY", "ON", "126", "96"},
                      RuleCase{"DATECHAR=1\x1A\r\nDATECHAR=2", "ON", "49", "96"}));

// A file that exists but cannot be opened ends the run with the run-time
// error line and the DOS error code, before the "Reading Config" line.
TEST(ReadConfig, AnUnreadableFileIsARunTimeError) {
  const std::string dir = MakeTempDir();
  chmod(dir.c_str(), 0777);
  WriteFile(dir + "/QUILLO.CFG", "NODISPLAY\r\n");
  chmod((dir + "/QUILLO.CFG").c_str(), 0);
  RunOptions options;
  options.args = {"DOW"};
  options.faketime = kMonday;
  options.directory = dir;
  options.unprivileged = true;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << result.err;
  EXPECT_EQ(result.out.find("Week Day"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Reading Config"), std::string::npos) << result.out;
}

// Things that are not a file count as no configuration at all.
TEST(ReadConfig, ADirectoryOrFifoNamedLikeTheFileIsNoFile) {
  for (const bool fifo : {false, true}) {
    const std::string dir = MakeTempDir();
    const std::string name = dir + "/QUILLO.CFG";
    ASSERT_EQ(fifo ? mkfifo(name.c_str(), 0600) : mkdir(name.c_str(), 0700), 0);
    const RunResult result = ShowConfigIn(dir);
    EXPECT_EQ(result.status, 0);
    const Lines lines = LinesAfterBanner(result);
    ASSERT_FALSE(lines.empty()) << result.out;
    EXPECT_EQ(lines[0], kNoConfig);
  }
}

TEST(ReadConfig, TheNameIsFoundWhateverItsCase) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/quillo.cfg", "NODISPLAY\r\n");
  const RunResult result = ShowConfigIn(dir);
  const Lines lines = LinesAfterBanner(result);
  ASSERT_GE(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[4], "Screen Display is set OFF");
  EXPECT_FALSE(PathExists(dir + "/QUILLO.ERR"));
}

// A program directory so long that "QUILLO.CFG" no longer fits after it
// ends the run rather than reading or writing a file of a cut name.
TEST(ReadConfig, ALocationTooLongForTheFileNamesIsARunTimeError) {
  std::string dir = MakeTempDir();
  while (dir.size() < 240) dir += "/d" + std::to_string(dir.size());
  dir += "/" + std::string(250 - dir.size(), 'x');
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  RunOptions options;
  options.args = {"DOW"};
  options.faketime = kMonday;
  options.env = {"QUILLO_HOME=" + dir};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err.rfind("Runtime error 003 at ", 0), 0u) << result.err;
  EXPECT_EQ(system(("test -z \"$(ls -A " + dir + ")\"").c_str()), 0) << "nothing written there";
}

// A directory longer than a text can hold fails the same way: the files
// never move to the current directory or to a cut path.
TEST(ReadConfig, ALocationLongerThanATextIsARunTimeError) {
  std::string dir = MakeTempDir();
  while (dir.size() < 300) dir += "/d" + std::to_string(dir.size());
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  const std::string cwd = MakeTempDir();
  RunOptions options;
  options.args = {"DOW"};
  options.faketime = kMonday;
  options.env = {"QUILLO_HOME=" + dir};
  options.directory = cwd;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 3);
  EXPECT_FALSE(PathExists(cwd + "/QUILLO.ERR"));
}

// However long the program's directory, the "Reading Config" line leaves
// nothing behind, also when it wraps onto the rows below (and when the
// progress square itself wraps at the end of a row).
TEST(ReadConfig, TheProgressLineDisappearsWhateverItsLength) {
  for (const size_t length : {49u, 50u, 51u, 66u, 129u, 130u, 200u}) {
    std::string dir = MakeTempDir();
    while (dir.size() + 1 < length) dir += "/" + std::string(std::min<size_t>(length - dir.size() - 2, 40), 'd');
    ASSERT_EQ(dir.size() + 1, length);
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    WriteFile(dir + "/QUILLO.CFG", "COUNTRY=2\r\n");
    RunOptions options;
    options.args = {"SHOWDATE"};
    options.faketime = kMonday;
    options.env = {"QUILLO_HOME=" + dir};
    const RunResult result = RunQuillo(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(LinesAfterBanner(result), Lines{"22/01/96"}) << "location of " << length << ":\n" << result.out;
  }
}

// Binary data, NUL bytes, very long lines and no line ends at all: the run
// still ends normally.
TEST(ReadConfig, AFileOfAnyBytesNeverStopsTheRun) {
  std::string noise;
  for (int i = 0; i < 300000; ++i) noise += static_cast<char>((i * 2654435761u >> 13) & 0xFF);
  for (const std::string& config :
       {noise, std::string(200000, '\0'), std::string(100000, 'D') + "DATECHAR=@", std::string(100000, '\r')}) {
    const RunResult result = ShowConfigWith(config);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Current Configuration Settings:"), std::string::npos);
  }
}

}  // namespace
