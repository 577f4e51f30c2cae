// The exit routine: the farewell's three colours on one row, the start-up
// colour put back whether or not the farewell shows, and the exit code
// handed on unchanged.
#include "commands/exit.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/screen_cells.h"
#include "toolkit/screen.h"

namespace {

class Farewell : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = SettingsRecord{};
    StartScreen();
    CurrentAttr = 2;
  }
  void TearDown() override { Settings = SettingsRecord{}; }
};

TEST_F(Farewell, ShowsItsThreePartsInTheirColours) {
  WriteLine("Day Of Year: 366");
  const ExitRequest end = ExitOf([] { QuitProgram(366); });
  EXPECT_EQ(end.code, 366) << "the host keeps the low eight bits";
  // The farewell's own line end leaves an empty row after the whole line.
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(3), "Thank's for using Quillo!   (** DONATIONS APPRECIATED! **)");
  EXPECT_EQ(AttrAt(1, 3), 13);
  EXPECT_EQ(AttrAt(18, 3), 13);  // the blank after "using"
  EXPECT_EQ(AttrAt(19, 3), 15);
  EXPECT_EQ(AttrAt(25, 3), 15);
  EXPECT_EQ(AttrAt(26, 3), 14);
  EXPECT_EQ(AttrAt(58, 3), 14);
  EXPECT_EQ(CurrentAttr, 7);
}

TEST_F(Farewell, CompletesALineLeftOpen) {
  WriteText("Country Setting:");
  ExitOf([] { QuitProgram(0); });
  EXPECT_EQ(RowText(1), "Country Setting:");
  EXPECT_EQ(RowText(2), "Thank's for using Quillo!   (** DONATIONS APPRECIATED! **)");
}

TEST_F(Farewell, WithoutDisplayWritesNothingButStillRestoresTheColour) {
  Settings.DisplayOn = false;
  WriteText("Country Setting: ");
  const ExitRequest end = ExitOf([] { QuitProgram(99); });
  EXPECT_EQ(end.code, 99);
  EXPECT_EQ(RowText(1), "Country Setting:");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(CurrentAttr, 7);
}

}  // namespace
