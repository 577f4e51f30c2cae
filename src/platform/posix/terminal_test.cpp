// The screen on a real terminal: the program runs in an 80 x 25 tmux pane.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
    dir_ = MakeTempDir();
    tmux_ = "tmux -S " + dir_ + "/tmux.sock -f /dev/null ";  // none left in /tmp/tmux-UID
  }
  void TearDown() override {
    if (dir_.empty()) return;
    std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
  }
  // Starts `script` (sh) in a fresh 80 x 25 pane.
  void Start(const std::string& script) {
    std::ofstream(dir_ + "/run.sh") << "cd " << dir_ << "\nexport QUILLO_HOME=" << dir_ << "\n" << script
                                    << "\nexec sleep 60\n";
    ASSERT_EQ(std::system((tmux_ + "new-session -d -x 80 -y 25 'sh " + dir_ + "/run.sh'").c_str()), 0);
  }
  std::vector<std::string> Screen() {
    std::vector<std::string> lines;
    std::istringstream in(Output(tmux_ + "capture-pane -p"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits (up to about ten seconds) until the pane shows `text`.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      for (const std::string& line : Screen()) {
        if (line.find(text) != std::string::npos) return true;
      }
      usleep(100000);
    }
    return false;
  }
  std::string PaneModes() { return Output("stty -a < " + Output(tmux_ + "display -p '#{pane_tty}'")); }
  std::string dir_, tmux_;
};

TEST_F(Terminal, ScreenAppearsTopLeftAndTheTerminalIsRestored) {
  Start("stty -a > before; " QUILLO_BINARY " DOW; echo \"rc=$?\"; stty -a > after");
  ASSERT_TRUE(WaitFor("rc="));
  const std::vector<std::string> lines = Screen();
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("Quillo 1.03", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Compiled: ", 0), 0u);
  size_t farewell = 0;
  while (farewell < lines.size() && lines[farewell].find("Thank's for using") == std::string::npos) ++farewell;
  ASSERT_LT(farewell + 1, lines.size());
  // The shell goes on below the output, at the start of the line.
  EXPECT_EQ(lines[farewell + 1].rfind("rc=", 0), 0u) << lines[farewell + 1];
  EXPECT_EQ(ReadAll(dir_ + "/before"), ReadAll(dir_ + "/after"));
  EXPECT_FALSE(ReadAll(dir_ + "/after").empty());
}

TEST_F(Terminal, KeysAreReadRawAndEscEndsThePause) {
  Start("stty -a > before; " QUILLO_BINARY " '?'; echo \"rc=$?\"; stty -a > after");
  ASSERT_TRUE(WaitFor("ESC"));
  usleep(200000);
  EXPECT_NE(PaneModes().find("-icanon"), std::string::npos);  // raw while waiting for a key
  std::system((tmux_ + "send-keys Escape").c_str());
  ASSERT_TRUE(WaitFor("rc="));
  EXPECT_EQ(ReadAll(dir_ + "/before"), ReadAll(dir_ + "/after"));
}

// Ctrl-C and Ctrl-\ wherever keys are read end the run as SIGINT and
// SIGQUIT do: nothing chosen, the terminal's modes as before, the shell
// going on at the start of the line below the picture.
TEST_F(Terminal, CtrlCAndCtrlBackslashEndTheRunAsTheirSignalsDo) {
  struct Case {
    const char* what;
    const char* args;
    const char* ready;
    const char* key;
    const char* status;
    size_t last_row;  // the last row the picture uses, from 0
  };
  const Case cases[] = {
      {"help pause, Ctrl-C", "'?'", "ESC", "C-c", "rc=130", 0},
      // The calendar's choice would go to standard output.
      {"calendar, Ctrl-C", "CALENDAR J > out", "Quillo Calendar", "C-c", "rc=130", 18},
      {"calendar, Ctrl-\\", "CALENDAR J > out", "Quillo Calendar", "'C-\\'", "rc=131", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxPane pane(std::string("trap : INT QUIT; ulimit -c 0; : > QUILLO.CFG; stty -a > before; ") + QUILLO_BINARY +
                  " " + c.args + "; echo \"rc=$?\"; stty -a > after.part; mv after.part after");
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.WaitFor(c.ready)) << pane.Capture();
    usleep(200000);
    pane.SendKeys(c.key);
    ASSERT_TRUE(pane.WaitFor("rc=")) << pane.Capture();
    const std::vector<std::string> lines = pane.Screen();
    size_t rc = 0;
    while (rc < lines.size() && lines[rc].find("rc=") == std::string::npos) ++rc;
    ASSERT_LT(rc, lines.size());
    EXPECT_EQ(lines[rc], c.status) << "at column 1, alone on its row";
    EXPECT_GT(rc, c.last_row) << "below the picture";
    EXPECT_EQ(ReadAll(pane.Dir() + "/out").find("Selected"), std::string::npos) << "nothing chosen";
    for (int i = 0; i < 100 && access((pane.Dir() + "/after").c_str(), F_OK) != 0; ++i) usleep(100000);
    EXPECT_EQ(ReadAll(pane.Dir() + "/before"), ReadAll(pane.Dir() + "/after"));
  }
}

TEST_F(Terminal, TerminalIsRestoredWhenTheTranscriptsReaderIsGone) {
  // The calendar is drawn on the terminal and the keys read raw there; the
  // transcript then meets a closed pipe, which ends the run quietly.
  Start("stty -a > before; " QUILLO_BINARY " CALENDAR 2> err | true; stty -a > after; echo done");
  ASSERT_TRUE(WaitFor("Quillo Calendar"));
  usleep(200000);
  std::system((tmux_ + "send-keys Escape").c_str());
  ASSERT_TRUE(WaitFor("done"));
  EXPECT_EQ(ReadAll(dir_ + "/before"), ReadAll(dir_ + "/after"));
  EXPECT_FALSE(ReadAll(dir_ + "/after").empty());
  EXPECT_EQ(ReadAll(dir_ + "/err"), "");
}

// Where the locale's character set has no lines (the C locale, Latin-1;
// neither installed here need be), the frame is drawn with the terminal's
// line-drawing set, double lines as single ones, as curses programs draw.
TEST_F(Terminal, FramesUseTheLineDrawingSetWhereTheCharsetHasNoLines) {
  for (const char* locale : {"LC_ALL=C", "LC_ALL=fr_FR.ISO-8859-1 COUNTRY=001"}) {
    SCOPED_TRACE(locale);
    TmuxPane pane(std::string(": > QUILLO.CFG; ") + locale + " " QUILLO_BINARY " CALENDAR; echo rc=$? quit");
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.WaitFor("Calendar")) << pane.Capture();
    usleep(200000);
    const std::vector<std::string> lines = pane.ScreenAsShown();
    ASSERT_GT(lines.size(), 18u);
    EXPECT_NE(lines[8].find("\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500Quillo Calendar"
                            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510"),
              std::string::npos)
        << lines[8];
    EXPECT_NE(lines[9].find("\u2502"), std::string::npos) << lines[9];
    EXPECT_NE(lines[18].find("\u2514\u2500"), std::string::npos) << lines[18];
    pane.SendKeys("Escape");
    ASSERT_TRUE(pane.WaitFor("rc=100")) << pane.Capture();
    // The shell's text is its own characters again (q, u and t are lines
    // in the line-drawing set).
    const std::vector<std::string> after = pane.ScreenAsShown();
    for (const std::string& line : after) {
      if (line.find("rc=") != std::string::npos) {
        EXPECT_EQ(line, "rc=100 quit");
      }
    }
  }
}

}  // namespace
