// What a script's user reads on standard error when standard output is not
// a terminal: each message shown after the alert tone (and the fatal error
// report) as "quillo: " lines in UTF-8, without rules and boxes; the screen,
// the transcript and the exit code as they were. Arguments are shown and
// logged in the screen's code page, upper-cased.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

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

}  // namespace
