/*
 * Checks the transcript, frame, cursor and notice functions by the exact bytes they return. A test
 * fills a grid of cells, passes it on and compares the string or searches it for a sequence. Where
 * a test draws more than once, the order of calls matters: RenderFrame records in the picture what
 * it has drawn, and the next call's output depends on that record.
 */
#include "platform/common/screen_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A screen of blanks in light grey on black, to be filled by Put.
struct Cells {
  host::Cell c[kScreenCells];
  Cells() {
    for (host::Cell& cell : c) cell = host::Cell{' ', 0x07};
  }
  // Column and row count from 1, as in the terminal's sequences: (80, 25) is index 24 * 80 + 79 =
  // 1999, the last cell. Each byte of `text` is one code page character. Nothing is clipped, so
  // the text has to end within the screen.
  void Put(int column, int row, const std::string& text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      c[(row - 1) * host::kScreenColumns + column - 1 + static_cast<int>(i)] =
          host::Cell{static_cast<uint8_t>(text[i]), attribute};
    }
  }
};

TEST(Transcript, ScrolledRowsThenScreenToLastNonBlankRow) {
  Cells screen;
  screen.Put(1, 1, "first   ");
  screen.Put(3, 4, "\xc9\xcd\xbb");  // ╔═╗
  // The explicit length keeps the two NULs, which must be trimmed as blanks just as the spaces of
  // "first" are. Row 3 stays empty and still counts, because row 4 below it has text.
  screen.Put(1, 2, std::string("x\0\0", 3));
  const std::vector<std::string> rows = TranscriptRows({"gone", ""}, screen.c, 437);
  EXPECT_EQ(rows, (std::vector<std::string>{"gone", "", "first", "x", "", "  \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"}));
}

TEST(Transcript, BlankScreenLeavesOnlyScrolledRows) {
  Cells screen;
  EXPECT_TRUE(TranscriptRows({}, screen.c, 437).empty());
  EXPECT_EQ(TranscriptRows({"a"}, screen.c, 437), std::vector<std::string>{"a"});
}

TEST(Transcript, CodePage866ShowsCyrillic) {
  Cells screen;
  screen.Put(1, 1, "\x8f\xae\xad");  // Пон
  EXPECT_EQ(RowText(screen.c, 866), "\xd0\x9f\xd0\xbe\xd0\xbd");
}

TEST(RenderFrame, FirstFrameClearsThenOnlyChangedCellsAreDrawn) {
  TerminalPicture picture;
  Cells screen;
  screen.Put(1, 1, "Hi", 0x1E);  // yellow on blue
  const std::string first = RenderFrame(picture, screen.c, 3, 2, true, 437, false, 100, 40);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[?7l\x1b[H\x1b[2J", 0), 0u);
  // 1Eh is foreground 14 and background 1: 90 + 3 gives 93, 40 + 4 gives 44. The two letters share
  // one cursor move and one colour sequence; the blank after them changes the colour back.
  EXPECT_NE(first.find("\x1b[1;1H\x1b[0;93;44mHi\x1b[0;37;40m "), std::string::npos);
  EXPECT_NE(first.find("\x1b[2;3H\x1b[?25h"), std::string::npos);

  // Same cells, size and cursor as the picture, so not even a cursor move is sent.
  EXPECT_EQ(RenderFrame(picture, screen.c, 3, 2, true, 437, false, 100, 40), "");
  screen.Put(80, 25, "\x01", 0x8C);  // blinking light red smiley
  // 8Ch is foreground 12 (91), background 0 (40) and the blink bit (5). Drawing moved the
  // terminal's cursor, so it is placed again after the cell.
  EXPECT_EQ(RenderFrame(picture, screen.c, 1, 25, false, 437, false, 100, 40),
            "\x1b[25;80H\x1b[0;91;40;5m\xe2\x98\xba\x1b[25;1H\x1b[?25l");
}

TEST(RenderFrame, MonochromeUsesBoldAndReverse) {
  TerminalPicture picture;
  Cells screen;
  screen.Put(1, 1, "a", 0x0F);
  screen.Put(2, 1, "b", 0x70);
  const std::string frame = RenderFrame(picture, screen.c, 1, 1, true, 437, true, 80, 25);
  // The blank after them has attribute 07h, neither bright nor on the light background, so the
  // bare reset ends the reverse.
  EXPECT_NE(frame.find("\x1b[0;1ma\x1b[0;7mb\x1b[0m "), std::string::npos);
}

TEST(RenderFrame, MonochromeReversesOnlyTheLightBackground) {
  // The calendar without colour: days black on cyan, the highlighted day
  // black on light grey; only the highlight may be reverse video.
  TerminalPicture picture;
  Cells screen;
  screen.Put(1, 1, "21", 0x30);
  screen.Put(3, 1, "22", 0x70);
  screen.Put(5, 1, "23", 0x1F);
  const std::string frame = RenderFrame(picture, screen.c, 1, 1, true, 437, true, 80, 25);
  EXPECT_NE(frame.find("\x1b[0m21\x1b[0;7m22\x1b[0;1m23"), std::string::npos);
}

TEST(RenderFrame, SmallTerminalGetsOnlyWhatFitsAndResizeRedraws) {
  TerminalPicture picture;
  Cells screen;
  screen.Put(1, 25, "bottom");
  // Row 25 lies outside a terminal of 10 rows: its text is left out and the cursor is held at row
  // 10.
  const std::string small = RenderFrame(picture, screen.c, 1, 25, true, 437, false, 40, 10);
  EXPECT_EQ(small.find("bottom"), std::string::npos);
  EXPECT_NE(small.find("\x1b[10;1H"), std::string::npos);  // the cursor kept on the terminal
  // The cells are the same, but the new size makes the picture out of date, so everything is
  // cleared and drawn again.
  const std::string large = RenderFrame(picture, screen.c, 1, 25, true, 437, false, 80, 25);
  EXPECT_NE(large.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(large.find("bottom"), std::string::npos);
}

// A terminal without box characters: each character goes through the
// host's writer, one cell each.
void AppendAscii(std::string& text, uint32_t character) {
  // Exactly one character is added for each cell, which RenderFrame counts on when it leaves out
  // cursor moves between neighbours.
  text += character < 0x80 ? static_cast<char>(character) : AsciiStandIn(character);
}

TEST(RenderFrame, CharactersGoThroughTheTerminalsCharacterSet) {
  TerminalPicture picture;
  Cells screen;
  screen.Put(1, 1, "\xda\xc4\xbf\xb3\xc9\xcd\xba\xb1\x10\x18\x82\x01");  // ┌─┐│╔═║▒►↑é☺
  const std::string frame = RenderFrame(picture, screen.c, 1, 1, true, 437, false, 80, 25, AppendAscii);
  EXPECT_NE(frame.find("+-+|+-|#>^??"), std::string::npos) << frame;
}

TEST(CursorBelow, GoesUnderTheLastRowThatShowsAnything) {
  TerminalPicture picture;
  Cells screen;
  EXPECT_EQ(CursorBelowPicture(picture), "\x1b[0m\x1b[1;1H");  // nothing drawn yet
  // The picture is valid from here on, yet no row shows anything, so the answer stays the same.
  RenderFrame(picture, screen.c, 1, 1, true, 437, false, 80, 25);
  EXPECT_EQ(CursorBelowPicture(picture), "\x1b[0m\x1b[1;1H");
  screen.Put(40, 3, "x");
  screen.Put(10, 19, " ", 0x30);  // a blank on cyan shows
  RenderFrame(picture, screen.c, 5, 9, false, 437, false, 80, 25);
  EXPECT_EQ(CursorBelowPicture(picture), "\x1b[0m\x1b[19;1H\n");
  screen.Put(1, 25, "last");
  RenderFrame(picture, screen.c, 5, 9, false, 437, false, 80, 25);
  EXPECT_EQ(CursorBelowPicture(picture), "\x1b[0m\x1b[25;1H\n");  // the line feed scrolls
}

// The notice's lines as a terminal `columns` x `rows` big shows them: the
// text after each cursor move, by row.
std::vector<std::string> NoticeRows(int columns, int rows) {
  const std::string out = RenderNotice(columns, rows);
  std::vector<std::string> lines;
  // One row more than the terminal has is looked for, so that a notice with a line too many fails
  // the caller's size check.
  for (int row = 1; row <= rows + 1; ++row) {
    const std::string move = CursorTo(1, row);
    const size_t at = out.find(move);
    if (at == std::string::npos) break;
    const size_t end = out.find("\x1b[", at + move.size());
    lines.push_back(out.substr(at + move.size(), end == std::string::npos ? std::string::npos : end - at - move.size()));
  }
  return lines;
}

TEST(Notice, ClearsTheTerminalAndSaysWhatSizeIsNeededInTheRoomThereIs) {
  const std::vector<std::string> rows = NoticeRows(60, 20);
  EXPECT_EQ(rows, (std::vector<std::string>{"Quillo needs a terminal of 80 x 25; this one is 60 x 20.",
                                            "Enlarge it to go on, or press ESC to leave."}));
  EXPECT_NE(RenderNotice(60, 20).find(kClearTerminal), std::string::npos);
  struct Room {
    int columns, rows;
  };
  // One column short, one row short, then rooms where the notice is cut off or its words are.
  for (const Room room : {Room{79, 25}, Room{80, 24}, Room{20, 4}, Room{7, 2}, Room{1, 1}}) {
    SCOPED_TRACE(std::to_string(room.columns) + " x " + std::to_string(room.rows));
    const std::vector<std::string> lines = NoticeRows(room.columns, room.rows);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), static_cast<size_t>(room.rows));
    for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<size_t>(room.columns)) << line;
  }
  // These 14 characters plus a space and "terminal" would make 23, more than the 20 columns.
  EXPECT_EQ(NoticeRows(20, 4)[0], "Quillo needs a");
}

}  // namespace
