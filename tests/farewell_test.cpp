// The farewell row of every command that ends through the exit routine:
// its line end leaves an empty row after a whole line, completes a line
// left open, and NODISPLAY takes the farewell away with its empty row.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kMonday[] = "1996-01-22 14:05:09";
constexpr char kDirMark[] = "@DIR@";

struct FarewellCase {
  std::string name;
  std::vector<std::string> args;
  std::string config;  // QUILLO.CFG is always there, so it is not reported missing
  std::string input;
  Lines shown;        // the rows after the banner before the farewell's line end
  bool open_line;     // the last row of `shown` was left without a line end
  Lines quiet;        // the rows after the banner under NODISPLAY
  int status;
};

std::ostream& operator<<(std::ostream& out, const FarewellCase& c) { return out << c.name; }

RunResult RunCase(const FarewellCase& c, const std::string& config, std::string& dir) {
  dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  RunOptions options;
  options.args = c.args;
  options.faketime = kMonday;
  options.directory = dir;
  options.input = c.input;
  return RunQuillo(options);
}

Lines WithDirectory(Lines lines, const std::string& dir) {
  for (std::string& line : lines) {
    const size_t at = line.find(kDirMark);
    if (at != std::string::npos) line.replace(at, sizeof kDirMark - 1, dir + "/");
  }
  return lines;
}

class FarewellRow : public ::testing::TestWithParam<FarewellCase> {};

TEST_P(FarewellRow, FollowsTheCommandsLinesOrIsLeftOutWithoutDisplay) {
  const FarewellCase& c = GetParam();
  std::string dir;
  const RunResult shown = RunCase(c, c.config, dir);
  Lines expected = WithDirectory(c.shown, dir);
  if (!c.open_line) expected.push_back("");
  expected.push_back(kFarewellLine);
  EXPECT_EQ(LinesAfterBanner(shown), expected) << shown.out;
  EXPECT_EQ(shown.status, c.status);

  const RunResult quiet = RunCase(c, c.config + "NODISPLAY\r\n", dir);
  EXPECT_EQ(LinesAfterBanner(quiet), WithDirectory(c.quiet, dir)) << quiet.out;
  EXPECT_EQ(quiet.status, c.status);
}

Lines ShowConfigRows(const std::string& display, const std::string& country) {
  return {"",
          "Current Configuration Settings:",
          "",
          std::string("Location: ") + kDirMark,
          "Screen Display is set " + display,
          "DateChar is ~  <Chr# 126>",
          "TimeChar is `  <Chr# 96>",
          "Country Setting:" + country};
}

INSTANTIATE_TEST_SUITE_P(
    Table, FarewellRow,
    ::testing::Values(
        FarewellCase{"DOW", {"DOW"}, "", "", {"Week Day # 2  (Monday)"}, false, {}, 2},
        FarewellCase{"DOY", {"DOY"}, "", "", {"Day Of Year: 22"}, false, {}, 22},
        FarewellCase{"DATE", {"DATE", "01/22/96"}, "", "", {"Date Match!"}, false, {}, 1},
        FarewellCase{"TIME", {"TIME"}, "", "", {"The time is: 02:05 pm"}, false, {"The time is: 02:05 pm"}, 0},
        FarewellCase{"D2J",
                     {"D2J", "1/32/96"},
                     "",
                     "",
                     {"Invalid Date Format! Use ##/##/##"},
                     false,
                     {"Invalid Date Format! Use ##/##/##"},
                     0},
        FarewellCase{"DATEVAR", {"DATEVAR"}, "", "", {"Error setting cDate variable!"}, false, {}, 0},
        FarewellCase{"BBS", {"BBS"}, "", "", {"A filename must be given..."}, false, {"A filename must be given..."}, 0},
        FarewellCase{"InvalidCommand",
                     {"foo"},
                     "",
                     "",
                     {"Invalid Command: [ FOO ]  ? for HELP", "Quillo is free software: use it and pass it on at no charge."},
                     false,
                     {"Invalid Command: [ FOO ]  ? for HELP", "Quillo is free software: use it and pass it on at no charge."},
                     99},
        // The calendar's box is gone again: after ESC only the banner rows.
        FarewellCase{"CALENDAR", {"CALENDAR"}, "", "\033", {}, false, {}, 100},
        FarewellCase{"SHOWCFG",
                     {"SHOWCFG"},
                     "",
                     "",
                     ShowConfigRows("ON", " 0 - United States"),
                     false,
                     ShowConfigRows("OFF", " 0 - United States"),
                     0},
        // A country code without a name leaves the SHOWCFG line open.
        FarewellCase{"SHOWCFGOpenLine",
                     {"SHOWCFG"},
                     "COUNTRY=1\r\n",
                     "",
                     ShowConfigRows("ON", ""),
                     true,
                     ShowConfigRows("OFF", ""),
                     0}),
    [](const ::testing::TestParamInfo<FarewellCase>& row) { return row.param.name; });

}  // namespace
