// Keys, hot spots and events from scripted input, as a pipe would give
// them: xterm key sequences and SGR mouse reports.
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "platform/posix/test_controls.h"
#include "support/screen_cells.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"

namespace {

// SGR mouse reports: button 0 left, 2 right; M press, m release.
std::string Mouse(int button, int column, int row, bool press) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) +
         (press ? "M" : "m");
}
std::string LeftUp(int column, int row) { return Mouse(0, column, row, false); }
std::string LeftDown(int column, int row) { return Mouse(0, column, row, true); }
std::string RightUp(int column, int row) { return Mouse(2, column, row, false); }

constexpr uint8_t kEsc = 0x1B;

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestResetHost();
    StartScreen();
  }
};

class MouseEventsTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    if (!host::MousePresent()) GTEST_SKIP() << "no mouse on this host";
  }
};

TEST_F(EventsTest, AnExtendedKeyReadsAsZeroThenItsScanCode) {
  TestSetInput("a\x1b[A" "\x1b[6~");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(KeyWaiting());  // the scan code is still to come
  EXPECT_EQ(ReadKeyCode(), 0x48);
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 0x51);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), kEsc);  // the end of input reads as ESC
}

TEST_F(EventsTest, KeysSkipMouseReports) {
  TestSetInput(LeftDown(3, 3) + LeftUp(3, 3) + "k");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'k');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(EventsTest, ReadEventGivesKeysWithCharacterOrScanCode) {
  TestSetInput("x\x1b[B");
  Event event;
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kKey);
  EXPECT_EQ(event.character, 'x');
  EXPECT_EQ(event.scan_code, 0);
  ReadEvent(event);
  EXPECT_EQ(event.character, 0);
  EXPECT_EQ(event.scan_code, 0x50);
  ReadEvent(event);
  EXPECT_EQ(event.character, kEsc);
}

TEST_F(MouseEventsTest, HotSpotsTakeTheirButtonsNewestFirst) {
  AddHotSpot(30, 9, 62, 19, -5, 16);  // the box, right button released
  AddHotSpot(33, 12, 34, 12, 7, 4);   // a day, left button released
  MouseOn();
  TestSetInput(LeftDown(33, 12) +   // pressed, not released: no spot takes it
               LeftUp(40, 15) +     // inside the box, but the box wants the right button
               RightUp(34, 12) +    // over the day: the day wants the left button, the box takes it
               LeftUp(34, 12) + "q");
  Event event;
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kMouse);
  EXPECT_EQ(event.buttons, 16);
  EXPECT_EQ(event.hot_spot, -5);
  EXPECT_EQ(event.column, 34);
  EXPECT_EQ(event.row, 12);
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kMouse);
  EXPECT_EQ(event.buttons, 4);
  EXPECT_EQ(event.hot_spot, 7);
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kKey);
  EXPECT_EQ(event.character, 'q');
}

TEST_F(MouseEventsTest, NoMouseEventsWhileTheMouseIsOff) {
  AddHotSpot(1, 1, 80, 25, 1, 4);
  TestSetInput(LeftUp(5, 5) + "a");  // before MouseOn
  Event event;
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kKey);
  MouseOn();
  MouseOff();  // drops the hot spots
  MouseOn();
  TestSetInput(LeftUp(5, 5) + "b");
  ReadEvent(event);
  EXPECT_EQ(event.kind, EventKind::kKey);
  EXPECT_EQ(event.character, 'b');
}

TEST_F(MouseEventsTest, PopMouseBringsBackTheSavedHotSpots) {
  AddHotSpot(1, 1, 10, 1, 3, 4);
  MouseOn();
  PushMouse();
  AddHotSpot(1, 5, 10, 5, 9, 4);
  TestSetInput(LeftUp(2, 1) + LeftUp(2, 5));
  Event event;
  ReadEvent(event);
  EXPECT_EQ(event.hot_spot, 9);  // the saved spot does not answer meanwhile
  PopMouse();
  TestSetInput(LeftUp(2, 5) + LeftUp(2, 1));
  ReadEvent(event);
  EXPECT_EQ(event.hot_spot, 3);
}

TEST_F(MouseEventsTest, MouseStackErrors) {
  ExitRequest end = ExitOf([] { PopMouse(); });
  EXPECT_EQ(end.code, 218);
  EXPECT_EQ(RowText(4), "Empty mouse stack [PopMouse]");
  StartScreen();
  end = ExitOf([] {
    for (;;) PushMouse();
  });
  EXPECT_EQ(end.code, 217);
  EXPECT_EQ(RowText(4), "Insufficient memory[PushMouse]");
}

}  // namespace
