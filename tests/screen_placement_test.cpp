// Where the screen is drawn: only on a terminal the user looks at. Output
// to a pipe or a file leaves the terminal alone, except for the calendar,
// which a person answers on the terminal; a terminal smaller than 80 x 25
// gets the transcript, or from the calendar a notice until it is enlarged;
// a resize draws the screen again, whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/tmux_pane.h"

namespace {

constexpr char kMonday[] = "1996-01-22 14:05:09";
constexpr char kNotice[] = "needs a terminal of 80 x 25";
constexpr char kSeparator[] = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// The program as a pane's script starts it, on Monday 22 January 1996;
// empty when the clock library is not installed.
std::string FrozenQuillo() {
  const std::vector<std::string> env = FrozenClockEnv(kMonday);
  if (env.empty()) return "";
  std::string command = "env";
  for (const std::string& e : env) command += " '" + e + "'";
  return command + " " + QUILLO_BINARY;
}

// A pane's script: an empty configuration, the terminal's modes noted
// before and after `body`.
std::string Script(const std::string& body) {
  return ": > QUILLO.CFG; stty -g > before.stty; echo before; " + body + "; stty -g > after.stty; echo done";
}

std::vector<std::string> NonBlankLines(const TmuxPane& pane) {
  std::vector<std::string> lines = pane.Screen();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ScreenPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
    quillo_ = FrozenQuillo();
    if (quillo_.empty()) GTEST_SKIP() << "libfaketime is not installed";
  }
  // Waits for the script's end; the terminal's modes are as before.
  static void ExpectEndedWithModesBack(const TmuxPane& pane) {
    ASSERT_TRUE(pane.WaitFor("done")) << pane.Capture();
    EXPECT_FALSE(ReadFile(pane.Dir() + "/after.stty").empty());
    EXPECT_EQ(ReadFile(pane.Dir() + "/before.stty"), ReadFile(pane.Dir() + "/after.stty"));
  }
  std::string quillo_;
};

struct Redirected {
  const char* what;
  std::string body;                 // what the script runs, {q} for the program
  std::vector<std::string> screen;  // the whole screen afterwards
};

std::string WithProgram(std::string body, const std::string& quillo) {
  for (size_t at = body.find("{q}"); at != std::string::npos; at = body.find("{q}", at + quillo.size())) {
    body.replace(at, 3, quillo);
  }
  return body;
}

TEST_F(ScreenPlacement, OutputToAPipeOrAFileLeavesTheTerminalAlone) {
  const Redirected cases[] = {
      {"to /dev/null", "{q} SHOWDATE > /dev/null; echo rc=$?", {"before", "rc=0", "done"}},
      {"through tail", "{q} SHOWDATE | tail -1", {"before", "01/22/96", "done"}},
      {"into a variable", "x=$({q} DOW); echo rc=$?", {"before", "rc=2", "done"}},
      {"help to a file", "{q} '?' > help.txt; echo rc=$?", {"before", "rc=100", "done"}},
      {"calendar keys to a pipe", "{q} 'CALENDAR?' | cat > keys.txt; echo rc=$?", {"before", "rc=0", "done"}},
  };
  for (const Redirected& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxPane pane(Script(WithProgram(c.body, quillo_)));
    ASSERT_TRUE(pane.Started());
    ExpectEndedWithModesBack(pane);
    EXPECT_EQ(NonBlankLines(pane), c.screen) << pane.Capture();
  }
}

TEST_F(ScreenPlacement, HelpThroughAPipeIsTheWholeTextWithoutPauses) {
  TmuxPane pane(Script("(" + quillo_ + " '?'; echo $? > rc) | cat > help.txt"));
  ASSERT_TRUE(pane.Started());
  ExpectEndedWithModesBack(pane);
  EXPECT_EQ(NonBlankLines(pane), (std::vector<std::string>{"before", "done"}));
  EXPECT_EQ(ReadFile(pane.Dir() + "/rc"), "100\n");
  const std::string help = ReadFile(pane.Dir() + "/help.txt");
  EXPECT_EQ(Count(help, kSeparator), 16);
  EXPECT_NE(help.find("QUILLO TEXT <filename> [NoMarks]"), std::string::npos);
  EXPECT_NE(help.find("Compiled: "), std::string::npos);
  EXPECT_EQ(help.find("continue..."), std::string::npos);
  EXPECT_EQ(help.find('\x1b'), std::string::npos);
}

TEST_F(ScreenPlacement, CalendarInACommandSubstitutionIsAnsweredOnTheTerminal) {
  TmuxPane pane(Script("d=$(" + quillo_ + " CALENDAR J); printf '%s\\n' \"$d\" > d.txt"));
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor("Monday January 22, 1996")) << pane.Capture();
  pane.SendKeys("Right Enter");
  ExpectEndedWithModesBack(pane);
  const std::string transcript = ReadFile(pane.Dir() + "/d.txt");
  EXPECT_NE(transcript.find("\nSelected: 01/23/96    Julian: 2450106\n"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.rfind("Quillo 1.03", 0), 0u) << transcript;
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos);
}

TEST_F(ScreenPlacement, SmallTerminalGetsTheTranscriptOfPlainCommandsAndTheWholeHelp) {
  struct Small {
    const char* body;
    const char* shows;     // a line of the transcript
    const char* last;      // the line the program's run ends with
  };
  const Small cases[] = {
      {"{q} DOW; echo rc=$?", "Week Day # 2  (Monday)", "rc=2"},
      {"{q} '?'; echo rc=$?", "QUILLO MAKEHELP", "rc=100"},
  };
  for (const Small& c : cases) {
    SCOPED_TRACE(c.body);
    TmuxPane pane(Script(WithProgram(c.body, quillo_)), 60, 20);
    ASSERT_TRUE(pane.Started());
    ExpectEndedWithModesBack(pane);
    const std::vector<std::string> lines = NonBlankLines(pane);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(pane.Shows(c.shows)) << pane.Capture();
    EXPECT_EQ(lines[lines.size() - 2], c.last) << pane.Capture();
    EXPECT_FALSE(pane.Shows("continue...")) << "no pause waits on a small terminal";
    EXPECT_EQ(pane.Capture(true).find("\x1b[4"), std::string::npos) << "written as text, without colours";
  }
  // The plain command leaves what came before it.
  TmuxPane dow(Script(quillo_ + " DOW"), 60, 20);
  ExpectEndedWithModesBack(dow);
  EXPECT_EQ(NonBlankLines(dow).front(), "before");
}

TEST_F(ScreenPlacement, SmallTerminalShowsTheCalendarsNoticeUntilItIsEnlarged) {
  TmuxPane reference(Script(quillo_ + " CALENDAR"));
  TmuxPane pane(Script(quillo_ + " CALENDAR; echo rc=$?"), 60, 20);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor(kNotice)) << pane.Capture();
  EXPECT_FALSE(pane.Shows("Quillo Calendar"));
  // Keys the user cannot see the effect of are not taken.
  pane.SendKeys("Right Enter");
  usleep(300000);
  EXPECT_TRUE(pane.Shows(kNotice));
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitFor("Day of Year")) << pane.Capture();
  ASSERT_TRUE(reference.WaitFor("Day of Year")) << reference.Capture();
  usleep(200000);
  EXPECT_EQ(pane.Capture(true), reference.Capture(true)) << "the calendar, correct to the cell";
  pane.SendKeys("Enter");
  ASSERT_TRUE(pane.WaitFor("rc=100")) << pane.Capture();
  EXPECT_TRUE(pane.Shows("Selected: 01/22/96"));
  ExpectEndedWithModesBack(pane);
}

TEST_F(ScreenPlacement, EscapeClosesTheCalendarAtItsNotice) {
  TmuxPane pane(Script(quillo_ + " CALENDAR; echo rc=$?"), 60, 20);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitFor(kNotice)) << pane.Capture();
  pane.SendKeys("Escape");
  ASSERT_TRUE(pane.WaitFor("rc=100")) << pane.Capture();
  ExpectEndedWithModesBack(pane);
  // The notice made room for the transcript.
  EXPECT_FALSE(pane.Shows(kNotice)) << pane.Capture();
  EXPECT_TRUE(pane.Shows("Thank's for using Quillo!"));
  EXPECT_FALSE(pane.Shows("Selected: "));
}

// The frame drawn after `from`: it clears the terminal and draws the
// calendar anew.
bool RedrawnWhole(int master, std::string& output, size_t from) {
  if (!ReadUntil(master, output, "\x1b[2J", from)) return false;
  const size_t clear = output.find("\x1b[2J", from);
  return ReadUntil(master, output, "Quillo Calendar", clear) && ReadUntil(master, output, "Day of Year", clear);
}

TEST(ScreenResize, EveryResizeDrawsTheWholeScreenAgain) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  int master = -1;
  const pid_t pid = StartOnPty({"CALENDAR"}, dir, master);
  std::string output;
  ASSERT_TRUE(ReadUntil(master, output, "\x1b[?1000h")) << "the calendar waits with the mouse on";
  struct Step {
    unsigned short columns, rows;
    bool calendar;  // drawn, or the notice
  };
  for (const Step step : {Step{100, 30, true}, Step{60, 20, false}, Step{80, 25, true}}) {
    SCOPED_TRACE(std::to_string(step.columns) + " x " + std::to_string(step.rows));
    const size_t from = output.size();
    winsize size{step.rows, step.columns, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    if (step.calendar) {
      EXPECT_TRUE(RedrawnWhole(master, output, from));
    } else {
      EXPECT_TRUE(ReadUntil(master, output, kNotice, from));
    }
  }
  // A resize signal with the size unchanged redraws all the same.
  const size_t from = output.size();
  EXPECT_EQ(kill(pid, SIGWINCH), 0) << strerror(errno);
  EXPECT_TRUE(RedrawnWhole(master, output, from));
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  ReadUntil(master, output, "\x01never\x01");
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 100) << status;
}

TEST(ScreenResize, AHelpPauseOnATerminalMadeTooSmallWaitsForTheScreen) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  int master = -1;
  const pid_t pid = StartOnPty({"?"}, dir, master);
  std::string output;
  ASSERT_TRUE(ReadUntil(master, output, "continue..."));
  winsize small{20, 60, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &small), 0);
  ASSERT_TRUE(ReadUntil(master, output, kNotice));
  // A key at the notice answers no pause the user cannot see.
  ASSERT_EQ(write(master, "x", 1), 1);
  usleep(200000);
  const size_t from = output.size();
  winsize full{25, 80, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &full), 0);
  ASSERT_TRUE(ReadUntil(master, output, "\x1b[2J", from));
  EXPECT_TRUE(ReadUntil(master, output, "continue...", from));
  EXPECT_EQ(output.find("QUILLO DOYNAME"), std::string::npos) << "the first pause still waits";
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  ReadUntil(master, output, "\x01never\x01");
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct PtyResult {
  std::string output;
  int status = 0;
};

// Runs quillo with `args` and `env` on a fresh 80 x 25 pty; once it has
// written `ready` (when given), `keys` are typed. Reads to its end.
PtyResult RunOnPty(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& ready = "", const std::string& keys = "") {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  int master = -1;
  PtyResult run;
  const pid_t pid = StartOnPty(args, dir, master, nullptr, nullptr, env);
  if (!ready.empty() && ReadUntil(master, run.output, ready)) {
    usleep(100000);
    if (write(master, keys.data(), keys.size()) < 0) ADD_FAILURE() << "keys not sent";
  }
  ReadUntil(master, run.output, "\x01never\x01");
  waitpid(pid, &run.status, 0);
  close(master);
  return run;
}

// Where TERM does not name a terminal that can show the screen (unset, an
// editor's dumb shell buffer, a type this system does not know), plain
// commands write their transcript, and the calendar, which a person would
// answer blind, says why it cannot run.
TEST(TerminalType, WithoutAScreenTerminalThereIsTheTranscriptOrAMessage) {
  struct Type {
    std::vector<std::string> env;
    const char* reason;
  };
  const Type types[] = {
      {{}, "TERM is not set"},
      {{"TERM=dumb"}, "TERM=dumb cannot show a screen"},
      {{"TERM=no-such-terminal"}, "TERM=no-such-terminal is not in the terminal database"},
  };
  for (const Type& type : types) {
    SCOPED_TRACE(type.reason);
    const PtyResult dow = RunOnPty({"DOW"}, type.env);
    EXPECT_NE(dow.output.find("Week Day # "), std::string::npos) << dow.output;
    EXPECT_EQ(dow.output.find('\x1b'), std::string::npos) << "no escape sequences: " << dow.output;
    EXPECT_TRUE(WIFEXITED(dow.status) && WEXITSTATUS(dow.status) >= 1 && WEXITSTATUS(dow.status) <= 7);

    const PtyResult calendar = RunOnPty({"CALENDAR"}, type.env);
    EXPECT_NE(calendar.output.find(std::string("quillo: the calendar needs a screen terminal: ") + type.reason),
              std::string::npos)
        << calendar.output;
    EXPECT_EQ(calendar.output.find('\x1b'), std::string::npos) << calendar.output;
    EXPECT_TRUE(WIFEXITED(calendar.status) && WEXITSTATUS(calendar.status) == 99) << calendar.status;
  }
  // Keys from a pipe need no screen: the calendar works as ever.
  RunOptions piped;
  piped.args = {"CALENDAR"};
  piped.input = "\r";
  piped.env = {"TERM=dumb"};
  const RunResult result = RunQuillo(piped);
  EXPECT_EQ(result.status, 100);
  EXPECT_NE(result.out.find("Selected: "), std::string::npos) << result.out;
}

// The bytes a terminal shows as text: escape sequences (colours, cursor
// moves, the line-drawing set chosen by ESC ( 0 or SO and SI) left out.
std::string ShownText(const std::string& output) {
  std::string text;
  for (size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\x0e' || c == '\x0f') continue;
    if (c != '\x1b') {
      text += c;
      continue;
    }
    if (i + 1 < output.size() && (output[i + 1] == '(' || output[i + 1] == ')')) {
      i += 2;
    } else if (i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E)) ++i;
    }
  }
  return text;
}

// A terminal that is not UTF-8 gets its own character set, from the
// program's own tables, whether the locale is installed or only named: a
// Latin-1 one the accented letters as Latin-1 bytes, plain ASCII a ? for
// them, KOI8-R Cyrillic and its own box characters. Where the set has no
// lines the frame comes from the terminal's line-drawing set (xterm's
// VT100 letters), and only a terminal without one gets + - |. Never a
// UTF-8 sequence, whose bytes such a terminal shows as several characters,
// some of them C1 controls it acts on: not in the text written instead of
// the screen (TERM=dumb here), nor on the error output either.
TEST(TerminalCharset, EachTerminalGetsItsOwnCharacterSetAndLines) {
  const std::string locales = MakeTempDir();
  const bool latin1 = std::system(("localedef -i fr_FR -f ISO-8859-1 " + locales +
                                   "/fr_FR.ISO-8859-1 > /dev/null 2>&1").c_str()) == 0;
  // A terminal type like xterm but without a line-drawing set.
  const std::string terminfo = MakeTempDir();
  WriteFile(terminfo + "/plain.src", "quillo-plain|xterm without line drawing,\n\tacsc@, smacs@, rmacs@, use=xterm,\n");
  const bool plain = std::system(("tic -o " + terminfo + " " + terminfo + "/plain.src > /dev/null 2>&1").c_str()) == 0;
  enum class Bytes { kAscii, kLatin1, kKoi8R };
  struct Charset {
    const char* what;
    std::vector<std::string> env;
    std::string label;  // a word of the day-of-year label
    std::string frame;  // the box's top line as shown
    Bytes bytes;
  };
  const std::string lines = "lqqqqqqqqQuillo Calendarqqqqqqqqk";
  std::vector<Charset> charsets = {
      {"C locale", {"COUNTRY=033", "TERM=xterm"}, "l'Ann?e", lines, Bytes::kAscii},
      {"Latin-1, named only", {"COUNTRY=033", "LC_ALL=fr_FR.ISO-8859-1", "TERM=xterm"}, "l'Ann\xe9" "e", lines,
       Bytes::kLatin1},
      {"KOI8-R, named only", {"COUNTRY=007", "LC_ALL=ru_RU.KOI8-R", "TERM=xterm"}, "\xe4\xc5\xce\xd8",
       "\x82\x80\x80\x80\x80\x80\x80\x80\x80Quillo Calendar\x80\x80\x80\x80\x80\x80\x80\x80\x83", Bytes::kKoi8R},
  };
  if (latin1) {
    charsets.push_back({"Latin-1, installed", {"COUNTRY=033", "LOCPATH=" + locales, "LC_ALL=fr_FR.ISO-8859-1",
                        "TERM=xterm"}, "l'Ann\xe9" "e", lines, Bytes::kLatin1});
  } else {
    std::printf("Latin-1 installed not tried: localedef cannot make fr_FR.ISO-8859-1 here\n");
  }
  if (plain) {
    charsets.push_back({"C locale, no line drawing", {"COUNTRY=033", "TERMINFO=" + terminfo, "TERM=quillo-plain"},
                        "l'Ann?e", "+--------Quillo Calendar--------+", Bytes::kAscii});
  } else {
    std::printf("a terminal without line drawing not tried: tic cannot compile one here\n");
  }
  for (const Charset& charset : charsets) {
    SCOPED_TRACE(charset.what);
    std::vector<std::string> env = charset.env;
    const PtyResult run = RunOnPty({"CALENDAR"}, env, "\x1b[?1000h", "\x1b");
    const std::string text = ShownText(run.output);
    for (const std::string& word : {std::string("Quillo"), charset.label}) {
      EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    }
    EXPECT_NE(text.find(charset.frame), std::string::npos) << text;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 100) << run.status;
    // A file name with an umlaut, shown in the messages of the transcript,
    // and on the error output when standard output is a file.
    env.back() = "TERM=dumb";
    const std::string shown_name = charset.bytes == Bytes::kLatin1 ? "B\xc4R.TXT" : "B?R.TXT";
    const PtyResult transcript = RunOnPty({"TEXT", "b\xc3\xa4r.txt"}, env);
    EXPECT_NE(transcript.output.find(shown_name), std::string::npos) << transcript.output;
    const std::string dir = MakeTempDir();
    int master = -1;
    const pid_t pid = StartOnPty({"TEXT", "b\xc3\xa4r.txt"}, dir, master, "/dev/null", nullptr, env);
    std::string error_output;
    ReadUntil(master, error_output, "\x01never\x01");
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_NE(error_output.find("quillo: "), std::string::npos) << error_output;
    EXPECT_NE(error_output.find(shown_name), std::string::npos) << error_output;
    for (const std::string& output : {run.output, transcript.output, error_output}) {
      for (const char c : output) {
        const auto byte = static_cast<unsigned char>(c);
        if (charset.bytes == Bytes::kAscii) {
          ASSERT_LT(byte, 0x80) << "ASCII only: " << output;
        }
        // 80h-9Fh: C1 controls in Latin-1; lines and blocks in KOI8-R.
        if (charset.bytes == Bytes::kLatin1) {
          ASSERT_FALSE(byte >= 0x80 && byte < 0xA0) << "a C1 control or UTF-8 continuation byte in " << output;
        }
      }
    }
  }
  // The Russian weekday of plain output, in KOI8-R.
  std::vector<std::string> env = FrozenClockEnv(kMonday);
  if (env.empty()) GTEST_SKIP() << "libfaketime is not installed: the rest passed";
  // LC_ALL: the helper's LANG=C comes first in the environment.
  env.insert(env.end(), {"LC_ALL=ru_RU.KOI8-R", "TERM=xterm"});
  const PtyResult dow = RunOnPty({"DOW"}, env);
  EXPECT_NE(dow.output.find("\xf0\xcf\xce\xc5\xc4\xc5\xcc\xd8\xce\xc9\xcb"), std::string::npos) << dow.output;
  EXPECT_EQ(dow.output.find("\xd0\x9f"), std::string::npos) << "UTF-8 in " << dow.output;
}

// Keys come in the terminal's character set too: on a KOI8-R terminal the
// Russian calendar's "м" (byte CDh there) goes to the 1st of the month.
TEST(TerminalCharset, KeysAreReadInTheTerminalsCharacterSet) {
  std::vector<std::string> env = FrozenClockEnv(kMonday);
  if (env.empty()) GTEST_SKIP() << "libfaketime is not installed";
  // The locale need not be installed: its name says the character set.
  const std::string locales = MakeTempDir();
  if (std::system(("localedef -i ru_RU -f KOI8-R " + locales + "/ru_RU.KOI8-R > /dev/null 2>&1").c_str()) == 0) {
    env.push_back("LOCPATH=" + locales);
  }
  env.insert(env.end(), {"TERM=xterm", "COUNTRY=007", "LC_ALL=ru_RU.KOI8-R"});
  const PtyResult run = RunOnPty({"CALENDAR"}, env, "\x1b[?1000h", "\xcd\r");
  EXPECT_NE(run.output.find("01.01.96"), std::string::npos) << run.output;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 100) << run.status;
}

}  // namespace
