// The command help with its pauses, the calendar key screen and the
// printable help file, run through the built binary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/run_binary.h"
#include "support/tmux_pane.h"

namespace {

using namespace std::string_literals;

const char kPrompt[] = "ESC to quit, any other to continue...";
const char kFarewell[] = "Thank's for using Quillo!";
const char kSeparator[] = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

RunResult Help(const std::string& keys) {
  RunOptions options;
  options.args = {"?"};
  options.input = keys;
  return RunQuillo(options);
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Without a terminal on standard output the help neither draws nor
// pauses, whatever standard input is: the whole text, exit code 100.
TEST(Help, ToAPipeOrAFileItIsTheWholeTextWhateverTheInput) {
  for (const char* keys : {"", "\x1b", "x\x1b\x1b\x1b"}) {
    const RunResult result = Help(keys);
    EXPECT_EQ(result.status, 100) << "keys " << keys;
    EXPECT_EQ(result.out.find(kPrompt), std::string::npos);
    EXPECT_NE(result.out.find("Creates a text file, QUILLO.HLP, of these commands..."), std::string::npos);
    EXPECT_NE(result.out.find("Compiled: "), std::string::npos);
    EXPECT_EQ(Count(result.out, kSeparator), 16);
  }
}

// On a terminal the keys may come from a pipe: each answers one pause, and
// the end of the input quits at the pause it meets, without its prompt.
TEST(Help, OnATerminalKeysFromAPipeAnswerThePauses) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  struct Case {
    const char* keys;  // for printf
    int status;
  } cases[] = {{"", 0}, {"xx\\033", 0}, {"\\033[Aabc", 0}, {"\\033[Aabcd", 100}, {"\\n\\n\\n\\n\\n", 100}};
  for (const Case& c : cases) {
    TmuxPane pane("printf '"s + c.keys + "' | " + QUILLO_BINARY + " '?' >/dev/tty; echo \"rc=$?\"");
    ASSERT_TRUE(pane.Started());
    EXPECT_TRUE(pane.WaitFor("rc=" + std::to_string(c.status))) << c.keys << "\n" << pane.Capture();
    EXPECT_FALSE(pane.Shows(kPrompt)) << c.keys;
  }
}

TEST(Help, KeysTypedAheadOnATerminalAnswerNoPause) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  TmuxPane pane(std::string(QUILLO_BINARY) + " '?'; echo \"rc=$?\"");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor(kPrompt));
  // Three keys at once: the first answers the pause, the others are dropped.
  pane.SendKeys("abc");
  ASSERT_TRUE(pane.WaitFor("QUILLO DOYNAME"));
  usleep(300000);
  EXPECT_FALSE(pane.Shows("QUILLO TIMEVAR")) << "the third page was not asked for";
  EXPECT_TRUE(pane.Shows(kPrompt));
  pane.SendKeys("Escape");
  EXPECT_TRUE(pane.WaitFor("rc=0"));
}

TEST(Help, CalendarKeysEndWithoutFarewell) {
  for (const char* config : {"", "NODISPLAY\r\n"}) {
    const std::string dir = MakeTempDir();
    if (*config != '\0') WriteFile(dir + "/QUILLO.CFG", config);
    RunOptions options;
    options.args = {"calendar?"};
    options.directory = dir;
    const RunResult result = RunQuillo(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("  <+->              - Advance or Back one day"), std::string::npos);
    EXPECT_NE(result.out.find("Pressing ENTER on a date, will exit and display the date chosen."),
              std::string::npos);
    EXPECT_EQ(result.out.find(kFarewell), std::string::npos);
  }
}

std::string ExpectedHelpFile() { return ReadFile(std::string(QUILLO_SOURCE_DIR) + "/tests/data/QUILLO.HLP"); }

TEST(Help, MakeHelpWritesTheFileInTheCurrentDirectory) {
  const std::string dir = MakeTempDir();
  const std::string home = MakeTempDir();
  RunOptions options;
  options.args = {"MAKEHELP"};
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + home};
  RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Creating Help File: QUILLO.HLP\nDone!\n"), std::string::npos) << result.out;
  const std::string first = ReadFile(dir + "/QUILLO.HLP");
  EXPECT_EQ(first, ExpectedHelpFile());
  EXPECT_FALSE(PathExists(home + "/QUILLO.HLP"));
  // A second run replaces it with the same content.
  result = RunQuillo(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir + "/QUILLO.HLP"), first);
}

TEST(Help, MakeHelpWhereTheNameIsADirectoryIsARunTimeError) {
  const std::string dir = MakeTempDir();
  mkdir((dir + "/quillo.hlp").c_str(), 0755);
  RunOptions options;
  options.args = {"MAKEHELP"};
  options.directory = dir;
  options.env = {"QUILLO_HOME=" + MakeTempDir()};
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << result.err;
  EXPECT_EQ(result.out.find("Done!"), std::string::npos);
}

// MAKEHELP replaces the name QUILLO.HLP itself: a link there becomes the
// help file and what it points to stays as it was; a FIFO, device or
// directory of that name ends the run with error 5 at once; an old help
// file's mode stays.
TEST(Help, TheHelpFileReplacesItsNameAndNothingBehindIt) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& dir)> make;  // false: cannot be made here
    int status;
    std::function<void(const std::string& dir)> check;
  };
  const Case cases[] = {
      {"link to a file elsewhere",
       [](const std::string& dir) {
         mkdir((dir + "/other").c_str(), 0755);
         WriteFile(dir + "/other/file", "precious");
         return symlink("other/file", (dir + "/QUILLO.HLP").c_str()) == 0;
       },
       0, [](const std::string& dir) { EXPECT_EQ(ReadFile(dir + "/other/file"), "precious"); }},
      {"dangling link",
       [](const std::string& dir) { return symlink("made", (dir + "/QUILLO.HLP").c_str()) == 0; }, 0,
       [](const std::string& dir) { EXPECT_FALSE(PathExists(dir + "/made")); }},
      {"FIFO", [](const std::string& dir) { return mkfifo((dir + "/QUILLO.HLP").c_str(), 0644) == 0; }, 5,
       [](const std::string&) {}},
      {"device",
       [](const std::string& dir) {
         return mknod((dir + "/QUILLO.HLP").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       5, [](const std::string&) {}},
      {"private old help file",
       [](const std::string& dir) {
         WriteFile(dir + "/QUILLO.HLP", "old");
         return chmod((dir + "/QUILLO.HLP").c_str(), 0600) == 0;
       },
       0,
       [](const std::string& dir) {
         struct stat st {};
         stat((dir + "/QUILLO.HLP").c_str(), &st);
         EXPECT_EQ(st.st_mode & 07777, 0600u);
       }},
  };
  for (const Case& c : cases) {
    const std::string dir = MakeTempDir();
    if (!c.make(dir)) {
      std::printf("skipped \"%s\": cannot be made here\n", c.what);
      continue;
    }
    RunOptions options;
    options.args = {"MAKEHELP"};
    options.directory = dir;
    options.env = {"QUILLO_HOME=" + MakeTempDir()};
    const RunResult result = RunQuillo(options);
    EXPECT_EQ(result.status, c.status) << c.what << result.err;
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/QUILLO.HLP").c_str(), &st), 0) << c.what;
    if (c.status == 0) {
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
      EXPECT_EQ(ReadFile(dir + "/QUILLO.HLP"), ExpectedHelpFile()) << c.what;
    } else {
      EXPECT_EQ(result.err.rfind("Runtime error 005 at ", 0), 0u) << c.what << result.err;
      EXPECT_FALSE(S_ISREG(st.st_mode)) << c.what;
    }
    c.check(dir);
  }
}

}  // namespace
