// DrawBox read back from the screen: frames, 3-D shading, the shadow and
// the centred title.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"
#include "toolkit/box.h"
#include "toolkit/screen.h"

namespace {

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    StartScreen();
  }
};

std::string Chars(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

TEST_F(BoxTest, SingleFrameWithTitleAsTheCalendarDrawsIt) {
  FillScreen('.');
  SetColours(0, 3, 15, 1);
  DrawBox(30, 9, 62, 19, kBoxSingle, "Quillo Calendar");
  EXPECT_EQ(RowText(9, 29, 63),
            "." + Chars({0xDA}) + std::string(8, '\xC4') + "Quillo Calendar" + std::string(8, '\xC4') +
                Chars({0xBF}) + ".");
  EXPECT_EQ(RowText(12, 29, 63), "." + Chars({0xB3}) + std::string(31, ' ') + Chars({0xB3}) + ".");
  EXPECT_EQ(RowText(19, 29, 63), "." + Chars({0xC0}) + std::string(31, '\xC4') + Chars({0xD9}) + ".");
  EXPECT_EQ(RowText(20, 29, 63), std::string(35, '.'));
  EXPECT_EQ(RowText(9, 39, 53), "Quillo Calendar");
  for (int column = 30; column <= 62; ++column) {
    EXPECT_EQ(AttrAt(column, 9), 0x30);
    EXPECT_EQ(AttrAt(column, 15), 0x30);
  }
}

TEST_F(BoxTest, DoubleFrameCorners) {
  DrawBox(1, 1, 4, 3, kBoxDouble, "");
  EXPECT_EQ(RowText(1, 1, 4), Chars({0xC9, 0xCD, 0xCD, 0xBB}));
  EXPECT_EQ(RowText(2, 1, 4), Chars({0xBA, ' ', ' ', 0xBA}));
  EXPECT_EQ(RowText(3, 1, 4), Chars({0xC8, 0xCD, 0xCD, 0xBC}));
}

TEST_F(BoxTest, ShadingLightsTheTopLeftAndDarkensTheBottomRight) {
  SetColours(1, 3, 15, 1);  // blue on cyan: the bright form is light cyan
  const uint8_t say = 0x31, light = 0x3B, dark = 0x30;
  DrawBox(30, 9, 62, 19, kBoxSingle | kBoxShaded, "Title");
  EXPECT_EQ(AttrAt(30, 9), light);   // top-left corner
  EXPECT_EQ(AttrAt(31, 9), light);   // top edge
  EXPECT_EQ(AttrAt(30, 14), light);  // left side
  EXPECT_EQ(AttrAt(30, 19), light);  // bottom-left corner
  EXPECT_EQ(AttrAt(62, 9), dark);    // top-right corner
  EXPECT_EQ(AttrAt(62, 14), dark);   // right side
  EXPECT_EQ(AttrAt(45, 19), dark);   // bottom edge
  EXPECT_EQ(AttrAt(62, 19), dark);   // bottom-right corner
  EXPECT_EQ(AttrAt(45, 14), say);    // inside
  EXPECT_EQ(AttrAt(44, 9), say);     // title
  EXPECT_EQ(CharAt(44, 9), 'T');
}

TEST_F(BoxTest, ShadowDarkensTheCellsRightAndBelowAndKeepsTheirCharacters) {
  FillScreen('x');
  SetColours(15, 1, 15, 1);
  DrawBox(10, 5, 20, 10, kBoxSingle | kBoxShadow, "");
  for (int row = 6; row <= 11; ++row) EXPECT_EQ(AttrAt(21, row), 0x08) << row;
  for (int column = 11; column <= 21; ++column) EXPECT_EQ(AttrAt(column, 11), 0x08) << column;
  EXPECT_EQ(CharAt(21, 8), 'x');
  EXPECT_EQ(AttrAt(21, 5), 0x07);  // beside the top edge: no shadow
  EXPECT_EQ(AttrAt(10, 11), 0x07);  // below the left corner: no shadow
  EXPECT_EQ(AttrAt(22, 8), 0x07);
  // A shadow past the screen's edge is cut off.
  DrawBox(70, 20, 80, 25, kBoxSingle | kBoxShadow, "");
  EXPECT_EQ(CharAt(80, 25), 0xD9);
}

struct TitleCase {
  const char* title;
  int x1, x2;
  int first;         // column of the title's first character
  std::string shown;  // what stands there
};

TEST_F(BoxTest, TitleIsCentredOnTheTopEdgeAndNeverCoversTheCorners) {
  const TitleCase cases[] = {
      {"Quillo Calendar", 30, 62, 39, "Quillo Calendar"},
      {"Even", 30, 62, 45, "Even"},
      {"A", 1, 10, 6, "A"},
      {"ABCDEFGHIJKL", 1, 10, 2, "ABCDEFGH"},
  };
  for (const TitleCase& c : cases) {
    StartScreen();
    DrawBox(c.x1, 1, c.x2, 3, kBoxSingle, c.title);
    EXPECT_EQ(RowText(1, c.first, c.first + static_cast<int>(c.shown.size()) - 1), c.shown) << c.title;
    EXPECT_EQ(CharAt(c.first - 1, 1), c.first - 1 == c.x1 ? 0xDA : 0xC4) << c.title;
    EXPECT_EQ(CharAt(c.x2, 1), 0xBF) << c.title;
  }
}

}  // namespace
