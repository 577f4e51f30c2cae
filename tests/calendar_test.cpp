// CALENDAR, CALENDAR J and CALENDAR E through the built binary with keys
// and mouse reports piped on standard input, on 15 January 1996.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/transcript_lines.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

constexpr char kMonday[] = "1996-01-15 09:30:00";
constexpr char kDateSet[] = "cDate Env Var set...";
constexpr char kDateError[] = "Error setting cDate variable!";

struct CalendarRun {
  RunResult result;
  std::string block;  // the shell's environment block afterwards
};

std::string Padded(std::string text, size_t size) {
  text.resize(size, '\0');
  return text;
}

// Runs the calendar with `keys` on standard input, the configuration
// `config` (empty unless given) and, when `block` is given, the shell's
// environment in a block file.
CalendarRun RunCalendar(const std::vector<std::string>& args, const std::string& keys,
                        const std::string* block = nullptr, const std::vector<std::string>& env = {},
                        const std::string& config = "") {
  CalendarRun run;
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", config);
  RunOptions options;
  options.args = args;
  options.input = keys;
  options.faketime = kMonday;
  options.directory = dir;
  options.env = env;
  const std::string path = dir + "/shell.env";
  if (block != nullptr) {
    WriteFile(path, *block);
    options.env.push_back("QUILLO_SHELL_ENV=" + path);
  }
  run.result = RunQuillo(options);
  if (block != nullptr) run.block = ReadFile(path);
  return run;
}

// The lines between the banner block and the farewell.
Lines ResultLines(const RunResult& result) {
  Lines lines = LinesAfterBanner(result);
  while (!lines.empty() && (lines.back().empty() || lines.back() == kFarewellLine)) lines.pop_back();
  return lines;
}

TEST(Calendar, EnterAndPickedKeysWriteTheSelectedDateOnTheFourthRow) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    Lines lines;
  };
  const Case cases[] = {
      {{"CALENDAR"}, "\r", {"Selected: 01/15/96"}},
      {{"CALENDAR", "J"}, "\033[6~\r", {"Selected: 02/15/96    Julian: 2450129"}},
      {{"CALENDAR", "j"}, "\033[B+\n", {"Selected: 01/23/96    Julian: 2450106"}},
      {{"CALENDAR", "J", "X"}, "\033[F\r", {"Selected: 01/15/97"}},
      {{"CALENDAR", "EJ"}, "m\r", {"Selected: 01/01/96"}},
      // A left click on 20 January (columns 57-58, row 14).
      {{"CALENDAR"}, "\033[<0;58;14M\033[<0;58;14m", {"Selected: 01/20/96"}},
      {{"CALENDAR", "J"}, "\033", {}},
      {{"CALENDAR", "J"}, "", {}},
      {{"CALENDAR"}, "\033[<2;45;12M\033[<2;45;12m\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " keys " + testing::PrintToString(c.keys));
    const CalendarRun run = RunCalendar(c.args, c.keys);
    EXPECT_EQ(run.result.status, 100);
    EXPECT_EQ(ResultLines(run.result), c.lines) << run.result.out;
    EXPECT_EQ(run.result.err, "");
    const Lines all = SplitLines(run.result.out);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[2], "");
    if (!c.lines.empty()) {
      ASSERT_GE(all.size(), 4u);
      EXPECT_EQ(all[3], c.lines[0]);  // the box is gone: nothing of it is left
    }
  }
}

TEST(Calendar, TheCountryGivesTheDateForm) {
  const CalendarRun run = RunCalendar({"CALENDAR", "J"}, "\033[C\r", nullptr, {"COUNTRY=049"});
  EXPECT_EQ(run.result.status, 100);
  EXPECT_EQ(ResultLines(run.result), (Lines{"Selected: 16.01.96    Julian: 2450099"})) << run.result.out;
}

TEST(Calendar, EnvironmentSetsOrRemovesCdate) {
  const std::string block = Padded("PATH=/bin\0CDATE=old\0\0"s, 64);
  CalendarRun run = RunCalendar({"CALENDAR", "E"}, "\033[C\r", &block);
  EXPECT_EQ(run.result.status, 100);
  EXPECT_EQ(ResultLines(run.result), (Lines{"Selected: 01/16/96", kDateSet})) << run.result.out;
  EXPECT_EQ(run.block, Padded("PATH=/bin\0CDATE=01/16/96\0\0"s, 64));

  // ESC hands an empty value on, which removes the variable.
  run = RunCalendar({"CALENDAR", "e"}, "\033", &block);
  EXPECT_EQ(run.result.status, 100);
  EXPECT_EQ(ResultLines(run.result), (Lines{kDateSet})) << run.result.out;
  EXPECT_EQ(run.block, Padded("PATH=/bin\0\0"s, 64));

  // NODISPLAY silences neither the calendar's lines nor its report.
  run = RunCalendar({"CALENDAR", "E"}, "\033[C\r", &block, {}, "NODISPLAY\r\n");
  EXPECT_EQ(run.result.status, 100);
  EXPECT_EQ(ResultLines(run.result), (Lines{"Selected: 01/16/96", kDateSet})) << run.result.out;
  EXPECT_EQ(run.block, Padded("PATH=/bin\0CDATE=01/16/96\0\0"s, 64));

  // No shell environment: the error line, and still 100.
  run = RunCalendar({"CALENDAR", "E"}, "\r");
  EXPECT_EQ(run.result.status, 100);
  EXPECT_EQ(ResultLines(run.result), (Lines{"Selected: 01/15/96", kDateError})) << run.result.out;
}

TEST(Calendar, AnyBytesOnStandardInputEndTheCalendarCleanly) {
  std::mt19937 random(19960115);
  for (int run_number = 0; run_number < 25; ++run_number) {
    std::string keys;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) keys += static_cast<char>(random() % 256);
    if (run_number % 2 == 0) keys = "\033[" + keys;
    SCOPED_TRACE(testing::PrintToString(keys));
    const CalendarRun run = RunCalendar({"CALENDAR", "J"}, keys);
    EXPECT_EQ(run.result.status, 100);
    EXPECT_EQ(run.result.err, "");
    const Lines lines = ResultLines(run.result);
    ASSERT_LE(lines.size(), 1u) << run.result.out;
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].rfind("Selected: ", 0), 0u) << lines[0];
    }
  }
}

// A real terminal: the calendar in an 80 x 25 tmux pane, read back with
// its colours.
class CalendarInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    directory_ = MakeTempDir();
    socket_ = directory_ + "/tmux.sock";  // none left in /tmp/tmux-UID
    WriteFile(directory_ + "/QUILLO.CFG", "");
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server > /dev/null 2>&1");
  }

  int Tmux(const std::string& command) const {
    return std::system(("tmux -u -S " + socket_ + " -f /dev/null " + command).c_str());
  }
  std::string Capture(bool with_colours) const {
    const std::string command =
        "tmux -u -S " + socket_ + " capture-pane -p " + (with_colours ? "-e " : "") + "-t calendar 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }
  // Waits up to ten seconds for `text` to appear in the pane.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (Capture(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Start(const std::string& words) const {
    // faketime preloads its library ahead of a sanitizer runtime.
    const std::string program = "env LANG=C.UTF-8 ASAN_OPTIONS=verify_asan_link_order=0 QUILLO_HOME=" + directory_ +
                                " faketime '" + kMonday + "' " + QUILLO_BINARY + " " + words;
    // The pane stays, untouched, after the program ends, so that its last
    // screen can be read.
    ASSERT_EQ(Tmux("new-session -d -s calendar -x 80 -y 25 \"" + program + "; sleep 60\""), 0);
  }

  std::string socket_;
  std::string directory_;
};

// One screen cell as tmux shows it: the character and its colours in the
// terminal's numbering (0 black, 4 blue, 6 cyan, 7 white; +8 bright).
struct TermCell {
  char32_t character = U' ';
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
};
using TermRow = std::vector<TermCell>;

// Decodes `capture-pane -e` output: UTF-8 text and SGR colour sequences.
std::vector<TermRow> ParseScreen(const std::string& text) {
  std::vector<TermRow> rows(1);
  TermCell pen;
  bool bold = false;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      if (end < text.size() && text[end] == 'm') {
        std::vector<int> params;
        std::string number;
        for (size_t k = i + 2; k <= end; ++k) {
          if (text[k] == ';' || text[k] == 'm') {
            params.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
          } else {
            number += text[k];
          }
        }
        for (size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0) {
            pen.fg = pen.bg = -1;
            bold = false;
          } else if (p == 1) {
            bold = true;
          } else if (p == 22) {
            bold = false;
          } else if (p >= 30 && p <= 37) {
            pen.fg = p - 30;
          } else if (p >= 90 && p <= 97) {
            pen.fg = p - 90 + 8;
          } else if (p >= 40 && p <= 47) {
            pen.bg = p - 40;
          } else if (p >= 100 && p <= 107) {
            pen.bg = p - 100 + 8;
          } else if (p == 39) {
            pen.fg = -1;
          } else if (p == 49) {
            pen.bg = -1;
          } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? pen.fg : pen.bg) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      char32_t c = byte;
      size_t length = 1;
      if (byte >= 0xF0) {
        c = byte & 0x07;
        length = 4;
      } else if (byte >= 0xE0) {
        c = byte & 0x0F;
        length = 3;
      } else if (byte >= 0xC0) {
        c = byte & 0x1F;
        length = 2;
      }
      for (size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
      TermCell cell = pen;
      cell.character = c;
      if (bold && cell.fg >= 0 && cell.fg < 8) cell.fg += 8;
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

// The cell at a screen position (columns and rows from 1).
TermCell At(const std::vector<TermRow>& rows, int column, int row) {
  if (row < 1 || row > static_cast<int>(rows.size())) return TermCell{};
  const TermRow& cells = rows[row - 1];
  if (column < 1 || column > static_cast<int>(cells.size())) return TermCell{};
  return cells[column - 1];
}

std::u32string RowChars(const std::vector<TermRow>& rows, int row, int first, int last) {
  std::u32string text;
  for (int column = first; column <= last; ++column) text += At(rows, column, row).character;
  return text;
}

TEST_F(CalendarInTmux, TheBoxStandsAtItsPlaceInItsColoursAndLeavesTheScreenAsItWas) {
  Start("CALENDAR J");
  ASSERT_TRUE(WaitFor("Quillo Calendar")) << Capture(false);
  ASSERT_TRUE(WaitFor("Day of Year")) << Capture(false);
  const std::vector<TermRow> rows = ParseScreen(Capture(true));
  EXPECT_EQ(At(rows, 30, 9).character, U'\u250C');
  EXPECT_EQ(At(rows, 62, 9).character, U'\u2510');
  EXPECT_EQ(At(rows, 30, 19).character, U'\u2514');
  EXPECT_EQ(At(rows, 62, 19).character, U'\u2518');
  EXPECT_EQ(At(rows, 30, 14).character, U'\u2502');
  EXPECT_EQ(At(rows, 62, 14).character, U'\u2502');
  EXPECT_EQ(At(rows, 29, 9).character, U' ');
  EXPECT_EQ(At(rows, 63, 19).character, U' ');
  EXPECT_EQ(RowChars(rows, 9, 39, 53), U"Quillo Calendar");
  EXPECT_EQ(RowChars(rows, 10, 32, 61), U"   Monday January 15, 1996    ");
  EXPECT_EQ(RowChars(rows, 14, 33, 58), U"14  15  16  17  18  19  20");
  // The highlighted 15th white on blue, the other days black on cyan, the
  // weekday band white on blue.
  for (const int column : {37, 38}) {
    EXPECT_EQ(At(rows, column, 14).fg, 15) << column;
    EXPECT_EQ(At(rows, column, 14).bg, 4) << column;
  }
  EXPECT_EQ(At(rows, 41, 14).fg, 0);
  EXPECT_EQ(At(rows, 41, 14).bg, 6);
  EXPECT_EQ(At(rows, 34, 11).bg, 4);
  EXPECT_EQ(At(rows, 61, 11).bg, 4);

  // PgDn, then ENTER: the box goes, the date comes on the fourth row.
  Tmux("send-keys -t calendar PageDown");
  ASSERT_TRUE(WaitFor("February 15, 1996")) << Capture(false);
  Tmux("send-keys -t calendar Enter");
  ASSERT_TRUE(WaitFor("Selected: ")) << Capture(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<TermRow> after = ParseScreen(Capture(true));
  EXPECT_EQ(RowChars(after, 4, 1, 37), U"Selected: 02/15/96    Julian: 2450129") << Capture(false);
  for (int row = 9; row <= 19; ++row) {
    EXPECT_EQ(RowChars(after, row, 1, 80), std::u32string(80, U' ')) << row;
  }
}

}  // namespace
