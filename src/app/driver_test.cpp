// The colours of the driver's lines and of the handlers' lines it runs,
// read from the screen's cells after a whole run in-process: the banner in
// cyan, normal output in green, the light red error lines, and the credit
// line of an invalid command in the start-up colour.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "text/banner.h"
#include "toolkit/screen.h"

namespace {

constexpr int kCyan = 3;
constexpr int kGreen = 2;
constexpr int kLightRed = 12;
constexpr int kStartColour = 7;

struct ShownLine {
  std::string text;
  int attr;
};

struct ColourCase {
  std::vector<std::string> words;
  const char* config;  // QUILLO.CFG, none when null
  std::vector<ShownLine> lines;
  int32_t code;
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) {
  for (const std::string& word : c.words) out << word << ' ';
  return out << (c.config == nullptr ? "(no QUILLO.CFG)" : "");
}

class DriverColours : public ::testing::TestWithParam<ColourCase> {
 protected:
  void TearDown() override { ForgetWholeProgram(); }
};

TEST_P(DriverColours, EachLineHasItsColour) {
  const ColourCase& c = GetParam();
  const ProgramRun run = RunWholeProgram(c.words, c.config);
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(RowReading(kBannerLine), 1);
  EXPECT_EQ(AttrOfLine(kBannerLine), kCyan);
  EXPECT_EQ(AttrOfLine(std::string("Compiled: ") + BuildStamp), kCyan);
  EXPECT_EQ(RowText(3), "");
  for (const ShownLine& line : c.lines) EXPECT_EQ(AttrOfLine(line.text), line.attr) << line.text;
  // Every end but SHOWDATE's goes through the exit routine, which puts
  // the start-up colour back.
  if (c.words != std::vector<std::string>{"SHOWDATE"}) {
    EXPECT_EQ(CurrentAttr, kStartColour);
  }
}

const ShownLine kNotFound{"QUILLO.CFG not found! Using defaults...", kLightRed};

INSTANTIATE_TEST_SUITE_P(
    Table, DriverColours,
    ::testing::Values(
        ColourCase{{}, nullptr, {{"QUILLO ? for Help", kGreen}}, 100},
        ColourCase{{"DOW"}, nullptr, {kNotFound, {"Week Day # 2  (Monday)", kGreen}}, 2},
        ColourCase{{"SHOWDATE"}, nullptr, {kNotFound, {"01/22/96", kGreen}}, 0},
        ColourCase{{"SHOWCFG"}, "", {{"Current Configuration Settings:", kGreen},
                                     {"Country Setting: 0 - United States", kGreen}}, 0},
        ColourCase{{"nope"}, "",
                   {{"Invalid Command: [ NOPE ]  ? for HELP", kLightRed}, {kCreditLine, kStartColour}}, 99},
        ColourCase{{"BBS"}, "", {{"A filename must be given...", kGreen}}, 0},
        ColourCase{{"DATENAME"}, "", {{"Must supply a filename", kGreen}}, 99},
        ColourCase{{"J2D"}, "", {{"Must supply a numerical Julian date", kGreen}}, 99},
        ColourCase{{"D2J", "1/32/96"}, "", {{"Invalid Date Format! Use ##/##/##", kLightRed}}, 0},
        ColourCase{{"D2J", "1/22/96"}, "", {{"Julian of 1/22/96 is 2450105", kGreen}}, 0},
        ColourCase{{"J2D", "x"}, "", {{"Invalid Longint Number (Julian)", kLightRed}}, 0},
        ColourCase{{"J2D", "2450105"}, "", {{"Date from Julian 2450105 is 01/22/96", kGreen}}, 0},
        ColourCase{{"DATE", "x"}, "", {{"Invalid Date!", kGreen}}, 99},
        ColourCase{{"DATE", "1/22/96"}, "", {{"Date does not match!", kGreen}}, 0}));

}  // namespace
