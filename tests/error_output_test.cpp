// What a script's user reads on standard error when standard output is not
// a terminal: each message shown after the alert tone (and the fatal error
// report) as "quillo: " lines in UTF-8, without rules and boxes; the screen,
// the transcript and the exit code as they were. Arguments are shown and
// logged in the screen's code page, upper-cased.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/tmux_pane.h"

namespace {

using namespace std::string_literals;

struct Case {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string err;
  int status;
};

// The hint names the shell integration that belongs to the program: the
// one in the source tree when the build directory lies in it, else the
// configured install's. Its path (quoted as a shell word where it needs
// it) is replaced by "SCRIPT" once it is checked.
std::string WithScriptNamed(const std::string& err) {
  const std::string lead = "source the shell integration first: . ";
  const size_t at = err.find(lead);
  if (at == std::string::npos) return err;
  const size_t from = at + lead.size();
  const size_t end = err.find('\n', from);
  std::string path = err.substr(from, end - from);
  if (path.size() >= 2 && path.front() == '\'' && path.back() == '\'') path = path.substr(1, path.size() - 2);
  // The program looks beside itself, as a build directory in the source
  // tree (build/) finds shell/.
  const std::string binary = QUILLO_BINARY;
  char beside[PATH_MAX];
  if (realpath((binary.substr(0, binary.rfind('/')) + "/../shell/quillo.sh").c_str(), beside) != nullptr) {
    EXPECT_EQ(path, beside);
  } else {
    EXPECT_TRUE(path.ends_with("/share/quillo/quillo.sh")) << path;
  }
  return err.substr(0, from) + "SCRIPT" + err.substr(end);
}

TEST(ErrorOutput, MessagesAfterTheAlertToneAreCopiedToStandardError) {
  const std::string script = "SCRIPT";
  const Case cases[] = {
      {{"FOO"}, {}, "quillo: Invalid Command: [ FOO ]  ? for HELP\n", 99},
      {{"bär"}, {}, "quillo: Invalid Command: [ BÄR ]  ? for HELP\n", 99},
      {{"TEXT", "bär.txt"}, {}, "quillo: Could not locate file: BÄR.TXT\nquillo: Be sure path is correct!\n", 0},
      {{"BBS", "logo"}, {}, "quillo: Could not locate Ansi or Ascii screen LOGO\nquillo: Be sure path is correct!\n", 0},
      {{"BBS"}, {}, "quillo: A filename must be given...\n", 0},
      // A Russian name in code page 866, where the case table has no
      // Cyrillic capitals; in 437 its letters are missing.
      {{"TEXT", "мир.txt"}, {"LC_ALL=ru_RU.UTF-8"}, "quillo: Could not locate file: мир.TXT\nquillo: Be sure path is correct!\n", 0},
      {{"TEXT", "мир.txt"}, {}, "quillo: Could not locate file: ???.TXT\nquillo: Be sure path is correct!\n", 0},
      {{"DATENAME", "nope.txt"}, {}, "quillo: Could not find: nope.txt\n", 99},
      {{"D2J"}, {}, "quillo: Must supply date!\n", 99},
      // The fatal error report without its rule.
      {{"J2D", "99999999"}, {}, "quillo: Program halted.\nquillo: Error # 220 (Invalid parameter)\nquillo: [DateFromJulian(99999999)]\n", 220},
      // Without a shell block: the message and how to source the shell
      // integration that belongs to this program.
      {{"DATEVAR"}, {}, "quillo: Error setting cDate variable!\nquillo: a program cannot set its shell's variables; "
                        "source the shell integration first: . " + script + "\n", 0},
      {{"DT"}, {}, "quillo: Error setting cDate variable!\nquillo: a program cannot set its shell's variables; "
                   "source the shell integration first: . " + script + "\nquillo: Error setting cTime variable!\n", 0},
      // Plain runs say nothing there.
      {{"SHOWDATE"}, {}, "", 0},
      {{"DOY"}, {}, "", 22},
  };
  for (const Case& c : cases) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/QUILLO.CFG", "");
    RunOptions options;
    options.args = c.args;
    options.env = c.env;
    options.directory = dir;
    options.faketime = "1996-01-22 14:05:09";
    const RunResult result = RunQuillo(options);
    EXPECT_EQ(WithScriptNamed(result.err), c.err) << c.args[0];
    EXPECT_EQ(result.status, c.status) << c.args[0];
  }
}

// A name, an environment value or a system message on standard error
// never carries a control character: an escape sequence in a file name
// cannot retitle the window or clear the screen of the user who reads
// the line. ESC, BEL, the C1 CSI (in UTF-8 and as a lone byte) and CR.
TEST(ErrorOutput, ControlCharactersOfNamesAndValuesAreShownAsQuestionMarks) {
  const std::string escapes = "\x1b]0;PWNED\a\x1b[2J";
  const std::string shown = "?]0;PWNED??[2J";
  struct LineCase {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string line;  // one line of standard error
  };
  const std::string dir = MakeTempDir();
  chmod(dir.c_str(), 0777);
  const std::string name = "up" + escapes + "\xc2\x9b\x9b\r.txt";
  WriteFile(dir + "/" + name, "a file the user may read, not write\r\n");
  chmod((dir + "/" + name).c_str(), 0444);
  const LineCase cases[] = {
      // The file-failure line after the run-time error.
      {{"TEXT", name}, {}, "quillo: cannot open " + dir + "/up" + shown + "???.txt: Permission denied"},
      // A relative QUILLO_HOME, named as it was set.
      {{"DOW"}, {"QUILLO_HOME=q" + escapes, "HOME=" + dir},
       "quillo: QUILLO_HOME is not an absolute path, so it is not used: q" + shown},
  };
  for (const LineCase& c : cases) {
    RunOptions options;
    options.args = c.args;
    options.env = c.env;
    options.directory = dir;
    options.unprivileged = true;  // root would write the file
    options.faketime = "1996-01-22 14:05:09";
    const RunResult result = RunQuillo(options);
    EXPECT_NE(result.err.find(c.line + "\n"), std::string::npos) << c.args[0] << ": " << result.err;
    EXPECT_EQ(result.err.find_first_of("\x1b\a\r\x9b"), std::string::npos) << result.err;
  }
}

// The log holds the shown name, in the code page's bytes: Ä is 8Eh in 437.
TEST(ErrorOutput, TheLogHoldsTheArgumentInTheCodePage) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  RunOptions options;
  options.args = {"TEXT", "bär.txt"};
  options.directory = dir;
  RunQuillo(options);
  EXPECT_NE(ReadFile(dir + "/QUILLO.ERR").find("TEXT: Could not find B\x8eR.TXT\r\n"), std::string::npos);
}

// The file system gets the name as typed: the UTF-8 file is found and stamped.
TEST(ErrorOutput, TheFileSystemGetsTheBytesAsTyped) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  WriteFile(dir + "/bär.txt", "plain\r\n");
  RunOptions options;
  options.args = {"TEXT", "bär.txt"};
  options.directory = dir;
  const RunResult result = RunQuillo(options);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Updating: BÄR.TXT"), std::string::npos) << result.out;
}

// On a terminal the screen shows the message: nothing goes to standard error.
TEST(ErrorOutput, NothingIsCopiedWhenTheScreenIsSeen) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  TmuxPane pane(std::string(QUILLO_BINARY) + " FOO 2>err.txt; echo \"rc=$?\"");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor("rc=99"));
  EXPECT_TRUE(pane.Shows("Invalid Command: [ FOO ]"));
  EXPECT_EQ(ReadFile(pane.Dir() + "/err.txt"), "");
}

// At an interactive prompt too, a variable that could not be set says how
// to source the shell integration: on standard error, once, below the
// finished screen.
TEST(ErrorOutput, TheShellIntegrationHintIsGivenOnATerminalToo) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  const std::string program = QUILLO_BINARY;
  TmuxPane pane(program + " DT 2>err.txt; " + program + " DATEVAR; echo \"second=$?\"");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor("second=0"));
  EXPECT_EQ(WithScriptNamed(ReadFile(pane.Dir() + "/err.txt")),
            "quillo: a program cannot set its shell's variables; source the shell integration first: . SCRIPT\n");
  // The second run's farewell, then the hint (wrapped), then the prompt.
  const std::vector<std::string> screen = pane.Screen();
  size_t farewell = screen.size();
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i].find("Thank's for using Quillo!") != std::string::npos) farewell = i;
  }
  ASSERT_LT(farewell + 1, screen.size()) << pane.Capture();
  EXPECT_EQ(screen[farewell + 1].rfind("quillo: a program cannot set its shell's variables", 0), 0u) << pane.Capture();
}

}  // namespace
