// Signals at the moments that matter: while the calendar or a help pause
// waits for a key on a terminal (a pty), also one whose output is
// suspended, and while files are being written. The terminal gets every
// mode back, and no file is left half-written: a stamped file holds its
// whole old text or the whole new one, the shell's block file is the old
// one or the new one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/tmux_pane.h"

namespace {

using namespace std::string_literals;

constexpr char kMouseOn[] = "\x1b[?1000h";
constexpr char kMouseOff[] = "\x1b[?1000l";
constexpr char kColoursBack[] = "\x1b[0m";
constexpr char kCursorShown[] = "\x1b[?25h";
constexpr char kCursorHidden[] = "\x1b[?25l";
constexpr char kClear[] = "\x1b[2J";
// The calendar's box ends on row 19: the cursor goes to its start, then
// down a line (the terminal adds the carriage return).
constexpr char kBelowCalendar[] = "\x1b[19;1H\r\n";

struct PtyRun {
  std::string output;       // every byte the program wrote to the terminal
  size_t signalled_at = 0;  // how much of it came before the signal
  int status = 0;           // as waitpid gives it
  termios before{};         // the terminal's modes before the run
  termios waiting{};        // while the program waited for a key
  termios after{};          // after it ended
  int refused = 0;          // the errno of a signal that could not be sent
};

// Raw mode comes with the first key read, just after the drawing (up to
// five seconds on a loaded machine); gives the modes then.
termios WaitForRawMode(int master) {
  termios modes{};
  for (int i = 0; i < 250; ++i) {
    tcgetattr(master, &modes);
    if ((modes.c_lflag & ICANON) == 0) break;
    usleep(20000);
  }
  return modes;
}

// Runs quillo with `args` on a fresh 80 x 25 pty, waits until it has drawn
// `ready` and switched the keyboard to raw mode, then sends `signal_number`.
// With `key`, that key is typed instead: the terminal sends the signal.
PtyRun SignalWhileWaiting(const std::vector<std::string>& args, const std::string& ready, int signal_number,
                          const char* output, const char* key = nullptr) {
  PtyRun run;
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  int master = -1;
  const pid_t pid = StartOnPty(args, dir, master, output, &run.before);
  if (ReadUntil(master, run.output, ready)) run.waiting = WaitForRawMode(master);
  run.signalled_at = run.output.size();
  if (key != nullptr) {
    EXPECT_EQ(write(master, key, 1), 1) << strerror(errno);
  } else if (kill(pid, signal_number) != 0) {
    run.refused = errno;
    EXPECT_EQ(kill(pid, SIGKILL), 0) << strerror(errno);
  }
  ReadUntil(master, run.output, "\x01never\x01");  // to the end of its output
  waitpid(pid, &run.status, 0);
  tcgetattr(master, &run.after);
  close(master);
  return run;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct WaitCase {
  const char* what;
  std::vector<std::string> args;
  std::string ready;  // drawn when the program waits
  bool mouse;         // mouse reporting is on while it waits
  std::string below;  // the cursor's move below the picture
  // Standard output goes here instead of the terminal: the screen is then
  // drawn on the controlling terminal, opened by the program itself.
  const char* output = nullptr;
};

// Every signal whose default action ends the process, the processor's
// faults sent from outside included.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGSYS, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  return signals;
}

// A sanitizer build reports the faults it watches itself and exits.
bool EndedBy(const PtyRun& run, int signal_number) {
  if (WIFSIGNALED(run.status)) return WTERMSIG(run.status) == signal_number;
  const bool watched = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE;
  return watched && WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0 &&
         run.output.find("Sanitizer", run.signalled_at) != std::string::npos;
}

TEST(Signals, WhileWaitingForAKeyTheTerminalGetsEveryModeBack) {
  // No core files from the signals that dump one.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const WaitCase cases[] = {
      {"help pause", {"?"}, "continue...", false, ";1H\r\n"},
      {"calendar", {"CALENDAR"}, kMouseOn, true, kBelowCalendar},
      {"calendar, output to a file", {"CALENDAR"}, kMouseOn, true, kBelowCalendar, "/dev/null"},
  };
  std::vector<int> unsendable;  // under the emulator
  for (const WaitCase& c : cases) {
    const bool every_signal = c.mouse && c.output == nullptr;
    struct Way {
      int signal_number;
      const char* key;  // typed: the terminal sends the signal
    };
    // Ctrl-C and Ctrl-\ wherever keys are read, as in every Unix program.
    std::vector<Way> ways = {{SIGINT, "\x03"}, {SIGQUIT, "\x1c"}};
    for (const int signal_number : every_signal ? EndingSignals() : std::vector<int>{SIGINT, SIGTERM, SIGHUP}) {
      ways.push_back({signal_number, nullptr});
    }
    for (const auto& [signal_number, key] : ways) {
      SCOPED_TRACE(std::string(c.what) + (key ? ", typed" : "") + ", signal " + std::to_string(signal_number) +
                   " (" + strsignal(signal_number) + ")");
      const PtyRun run = SignalWhileWaiting(c.args, c.ready, signal_number, c.output, key);
      // qemu-user has no host signal for the guest's highest real-time ones.
      if (run.refused == EINVAL && RunsUnderEmulator()) {
        unsendable.push_back(signal_number);
        continue;
      }
      ASSERT_EQ(run.refused, 0) << "kill: " << strerror(run.refused);
      ASSERT_NE(run.output.find(c.ready), std::string::npos) << run.output;
      EXPECT_EQ(run.waiting.c_lflag & (ICANON | ECHO), 0u) << "the key was awaited in raw mode";
      // Ended by the signal, as the shell expects (128 + n).
      EXPECT_TRUE(EndedBy(run, signal_number)) << run.status;
      EXPECT_TRUE(SameModes(run.before, run.after)) << "the terminal's modes are the ones it had";
      const std::string last = run.output.substr(run.signalled_at);
      if (c.mouse) {
        EXPECT_NE(last.find(kMouseOff), std::string::npos) << "mouse reporting left on";
      }
      EXPECT_NE(last.find(kColoursBack), std::string::npos) << "colours left changed";
      EXPECT_NE(last.find(kCursorShown), std::string::npos) << "cursor left hidden";
      // The shell's "Terminated" and prompt come below the picture.
      EXPECT_NE(last.find(c.below), std::string::npos) << "cursor left inside the picture";
    }
  }
  if (!unsendable.empty()) {
    std::string numbers;
    for (const int n : unsendable) numbers += " " + std::to_string(n);
    GTEST_SKIP() << "every other signal passed, but the emulator cannot send signal" << numbers
                 << " (kill: Invalid argument)";
  }
}

// The calendar on a pty of its own, in a fresh folder with an empty
// QUILLO.CFG; `before` gets the terminal's modes from before it started.
pid_t StartCalendar(int& master, termios& before, std::string& output) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  output.clear();
  return StartOnPty({"CALENDAR"}, dir, master, nullptr, &before);
}

// The calendar stopped and continued: by `kill -STOP` (which no program
// sees) after which the shell put the terminal back to its own modes, or by
// a stop signal it handles, sent or typed (Ctrl-Z; on a pty of its own it
// is not really stopped, no shell controlling it). Either way it sets the keyboard, the mouse and
// the hidden cursor up again and draws the whole screen anew, and keys act
// as before.
TEST(Signals, AContinuedCalendarSetsTheTerminalUpAgain) {
  struct Way {
    int stop;
    const char* key;  // typed: the terminal sends the stop signal
  };
  for (const auto& [stop, key] : {Way{SIGSTOP, nullptr}, Way{SIGTSTP, nullptr}, Way{SIGTSTP, "\x1a"}}) {
    SCOPED_TRACE(std::string(strsignal(stop)) + (key ? ", typed" : ""));
    int master = -1;
    termios before{};
    std::string output;
    const pid_t pid = StartCalendar(master, before, output);
    ASSERT_TRUE(ReadUntil(master, output, kMouseOn));
    WaitForRawMode(master);
    size_t from = output.size();
    if (key != nullptr) {
      ASSERT_EQ(write(master, key, 1), 1) << strerror(errno);
    } else {
      ASSERT_EQ(kill(pid, stop), 0) << strerror(errno);
    }
    if (stop == SIGSTOP) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
      ASSERT_TRUE(WIFSTOPPED(status));
      tcsetattr(master, TCSANOW, &before);  // what the shell does meanwhile
      ASSERT_EQ(kill(pid, SIGCONT), 0) << strerror(errno);
    } else {
      // The handler puts the terminal back, the cursor below the picture.
      ASSERT_TRUE(ReadUntil(master, output, kBelowCalendar, from)) << output.substr(from);
      from = output.find(kBelowCalendar, from);
    }
    const termios again = WaitForRawMode(master);
    EXPECT_EQ(again.c_lflag & (ICANON | ECHO), 0u) << "raw mode again";
    EXPECT_TRUE(ReadUntil(master, output, kMouseOn, from)) << "mouse reporting again";
    ASSERT_TRUE(ReadUntil(master, output, kClear, from));
    const size_t redraw = output.find(kClear, from);
    EXPECT_TRUE(ReadUntil(master, output, "Day of Year", redraw)) << "the whole screen again";
    EXPECT_TRUE(ReadUntil(master, output, kCursorHidden, redraw)) << "the cursor hidden again";
    ASSERT_EQ(write(master, "\x1b[C\r", 4), 4);
    EXPECT_TRUE(ReadUntil(master, output, "Selected:", redraw));
    ReadUntil(master, output, "\x01never\x01");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 100) << status;
    termios after{};
    tcgetattr(master, &after);
    EXPECT_TRUE(SameModes(before, after));
    close(master);
  }
}

// The state letter of /proc/PID/stat: T while stopped.
char ProcessState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// Waits (up to about five seconds) until the process is stopped.
bool WaitUntilStopped(pid_t pid) {
  for (int i = 0; i < 250; ++i, usleep(20000)) {
    if (ProcessState(pid) == 'T') return true;
  }
  return false;
}

// The calendar's date line `days` (0 to 9) after Monday, January 22, 1996.
std::string DateLineAfter(int days) {
  static const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  return std::string(kDays[days % 7]) + " January " + std::to_string(22 + days) + ", 1996";
}

// The shell's "Stopped" line in the pane stands in the shell's own
// colours, not in any the program left on.
void ExpectStoppedLineInTheShellsColours(const TmuxPane& pane) {
  std::istringstream coloured(pane.Capture(true));
  for (std::string line; std::getline(coloured, line);) {
    const size_t words = line.find("Stopped");
    if (words == std::string::npos) continue;
    std::string colours = line.substr(0, words);
    for (const std::string plain : {"\x1b[39m", "\x1b[49m"}) {
      for (size_t at; (at = colours.find(plain)) != std::string::npos;) colours.erase(at, plain.size());
    }
    EXPECT_EQ(colours.find("\x1b["), std::string::npos) << "coloured: " << line;
  }
}

// An interactive bash in a tmux pane, beside it calendar.sh, which leaves
// its process id in calendar.pid and becomes the built program's
// CALENDAR J under the frozen clock; none, with what is missing in
// `missing`, where tmux, bash or the clock library are not installed.
std::unique_ptr<TmuxPane> ShellWithCalendarScript(std::string& missing) {
  if (!TmuxPane::Available()) {
    missing = "tmux is not installed";
    return nullptr;
  }
  if (std::system("bash --version > /dev/null 2>&1") != 0) {
    missing = "bash is not installed";
    return nullptr;
  }
  const std::vector<std::string> clock = FrozenClockEnv("1996-01-22 14:05:09");
  if (clock.empty()) {
    missing = "libfaketime is not installed";
    return nullptr;
  }
  std::string calendar = "echo $$ > calendar.pid; exec env";
  for (const std::string& e : clock) calendar += " '" + e + "'";
  auto pane = std::make_unique<TmuxPane>(": > QUILLO.CFG; PS1='$ ' LANG=C.UTF-8 exec bash --norc --noprofile -i");
  WriteFile(pane->Dir() + "/calendar.sh", calendar + " " + QUILLO_BINARY + " CALENDAR J\n");
  return pane;
}

// The shell of `pane` has started and shows its prompt, where `keys` are
// then typed.
::testing::AssertionResult TypedAtThePrompt(TmuxPane& pane, const std::string& keys) {
  if (!pane.Started()) return ::testing::AssertionFailure() << "tmux did not start the shell";
  if (!pane.WaitFor("$")) return ::testing::AssertionFailure() << "no prompt\n" << pane.Capture();
  pane.SendKeys(keys);
  return ::testing::AssertionSuccess();
}

// The process id calendar.sh left, once it is there (within 5 s); 0 if never.
pid_t CalendarPid(const TmuxPane& pane) {
  pid_t pid = 0;
  for (int i = 0; i < 250 && pid <= 0; ++i, usleep(20000)) {
    pid = static_cast<pid_t>(std::stol("0" + ReadFile(pane.Dir() + "/calendar.pid")));
  }
  return pid;
}

// The same with an interactive shell in a real terminal, whatever way and
// order the job is stopped, continued, sent to the background and brought
// back: Ctrl-Z or a stop signal puts the terminal back with the cursor
// below the box, so that the shell's "Stopped" and prompt come below it
// in the shell's own colours; a stop no program can see (SIGSTOP) and a
// continue in the background leave the terminal to the shell, the
// calendar reading nothing typed there; `fg` (or a continue in the
// foreground) draws it again whole, and the keys move the highlight.
TEST(Signals, AShellsFgBringsTheCalendarBackWorking) {
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  std::string missing;
  const std::unique_ptr<TmuxPane> shell = ShellWithCalendarScript(missing);
  if (!shell) GTEST_SKIP() << missing;
  TmuxPane& pane = *shell;
  ASSERT_TRUE(TypedAtThePrompt(pane, "'sh calendar.sh' Enter"));
  ASSERT_TRUE(pane.WaitFor(DateLineAfter(0))) << pane.Capture();
  usleep(200000);
  const pid_t pid = CalendarPid(pane);
  ASSERT_GT(pid, 0);
  const std::string pane_tty = [&] {
    std::string name;
    if (FILE* p = popen(("tmux -S " + pane.Dir() + "/tmux.sock display -p '#{pane_tty}'").c_str(), "r")) {
      char buffer[256];
      if (fgets(buffer, sizeof buffer, p) != nullptr) name = buffer;
      pclose(p);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }();
  ASSERT_FALSE(pane_tty.empty());
  // What happens to the job, in order; each ends with it in the foreground.
  // "C-z" is typed, "fg" and "bg" are the shell's, the rest are signals
  // sent from outside.
  const std::vector<std::vector<std::string>> sequences = {
      {"C-z", "fg"},
      {"TSTP", "fg"},
      {"STOP", "fg"},
      {"STOP", "CONT", "fg"},
      {"TSTP", "CONT", "fg"},
      {"STOP", "CONT", "TSTP", "fg"},
      {"TSTP", "STOP", "CONT", "fg"},
      {"C-z", "bg", "fg"},
      {"CONT"},
  };
  int days = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<std::string>& sequence : sequences) {
      std::string named;
      for (const std::string& step : sequence) named += step + " ";
      SCOPED_TRACE("round " + std::to_string(round + 1) + ": " + named);
      // Something over the picture, that only drawing it again whole removes.
      WriteFile(pane_tty, "\x1b[3;1Hleft over");
      ASSERT_TRUE(pane.WaitFor("left over")) << pane.Capture();
      for (const std::string& step : sequence) {
        if (step == "fg" || step == "bg") {
          pane.SendKeys(step + " Enter");
        } else if (step == "C-z") {
          pane.SendKeys("C-z");
        } else {
          const int signal_number = step == "STOP" ? SIGSTOP : step == "TSTP" ? SIGTSTP : SIGCONT;
          ASSERT_EQ(kill(pid, signal_number), 0) << strerror(errno);
        }
        if (step == "C-z" || step == "TSTP" || step == "STOP") {
          ASSERT_TRUE(WaitUntilStopped(pid)) << step;
          ASSERT_TRUE(pane.WaitFor("Stopped")) << pane.Capture();
        } else if (step != "fg" && &step != &sequence.back()) {
          // Continued in the background: the calendar waits for the shell
          // to bring it back, stopped as a read from the background is.
          ASSERT_TRUE(WaitUntilStopped(pid)) << step;
        }
        // Stopped while in the foreground: the calendar put the terminal back.
        if ((step == "C-z" || step == "TSTP") && &step == &sequence.front()) {
          const std::vector<std::string> lines = pane.Screen();
          size_t stopped = 0;
          while (stopped < lines.size() && lines[stopped].find("Stopped") == std::string::npos) ++stopped;
          EXPECT_GE(stopped, 19u) << "below the box (rows 9-19)\n" << pane.Capture();
          ASSERT_GT(lines.size(), 18u);
          EXPECT_NE(lines[8].find("Quillo Calendar"), std::string::npos) << pane.Capture();
          EXPECT_NE(lines[18].find("\u2514"), std::string::npos) << pane.Capture();
        }
        // However it stopped, the shell's words are in its own colours.
        if (step == "C-z" || step == "TSTP" || step == "STOP") ExpectStoppedLineInTheShellsColours(pane);
      }
      for (int i = 0; i < 100 && (pane.Shows("Stopped") || pane.Shows("left over")); ++i) usleep(100000);
      ASSERT_TRUE(pane.WaitFor("Day of Year")) << pane.Capture();
      EXPECT_FALSE(pane.Shows("Stopped") || pane.Shows("left over")) << "drawn again whole\n" << pane.Capture();
      // Right through January in the first round, Left back in the second.
      pane.SendKeys(round == 0 ? "Right" : "Left");
      days += round == 0 ? 1 : -1;
      ASSERT_TRUE(pane.WaitFor(DateLineAfter(days))) << pane.Capture();
    }
  }
  pane.SendKeys("Enter");
  EXPECT_TRUE(pane.WaitFor("Selected: 01/22/96")) << pane.Capture();
}

// Started in the background of an interactive shell, the calendar stops
// before it draws anything, as a read from the background does, and the
// shell's prompt stays clean; `fg` draws it and its keys work.
TEST(Signals, ACalendarStartedInTheBackgroundDrawsOnlyWhenBroughtBack) {
  QUILLO_SKIP_UNDER_EMULATOR("a shell in a tmux pane");
  std::string missing;
  const std::unique_ptr<TmuxPane> shell = ShellWithCalendarScript(missing);
  if (!shell) GTEST_SKIP() << missing;
  TmuxPane& pane = *shell;
  ASSERT_TRUE(TypedAtThePrompt(pane, "'sh calendar.sh &' Enter"));
  const pid_t pid = CalendarPid(pane);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilStopped(pid)) << pane.Capture();
  pane.SendKeys("Enter");  // the shell tells of the stopped job before its next prompt
  ASSERT_TRUE(pane.WaitFor("Stopped")) << pane.Capture();
  EXPECT_FALSE(pane.Shows("Quillo Calendar")) << "drawn from the background\n" << pane.Capture();
  ExpectStoppedLineInTheShellsColours(pane);
  pane.SendKeys("'fg' Enter");
  ASSERT_TRUE(pane.WaitFor(DateLineAfter(0))) << pane.Capture();
  pane.SendKeys("Right");
  ASSERT_TRUE(pane.WaitFor(DateLineAfter(1))) << pane.Capture();
  pane.SendKeys("Enter");
  EXPECT_TRUE(pane.WaitFor("Selected: 01/23/96")) << pane.Capture();
}

// A terminal whose output is suspended (Ctrl-S, tcflow) takes no bytes at
// all; a signal still ends the program at once, with the keyboard's modes
// back, whether it waited for a key or was blocked drawing.
TEST(Signals, ASuspendedTerminalCannotHoldTheRestore) {
  struct Moment {
    const char* what;
    std::string key;  // sent once the output is suspended: the program then draws
  };
  for (const Moment& moment : {Moment{"waiting for a key", ""}, Moment{"drawing", "\x1b[6~"}}) {
    SCOPED_TRACE(moment.what);
    int master = -1;
    termios before{};
    std::string output;
    const pid_t pid = StartCalendar(master, before, output);
    ASSERT_TRUE(ReadUntil(master, output, kMouseOn));
    WaitForRawMode(master);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    if (!moment.key.empty()) {
      ASSERT_EQ(write(master, moment.key.data(), moment.key.size()), static_cast<ssize_t>(moment.key.size()));
      usleep(200000);
    }
    EXPECT_EQ(kill(pid, SIGTERM), 0) << strerror(errno);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 250 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(20000);
    }
    tcflow(terminal, TCOON);
    if (!ended) {
      EXPECT_EQ(kill(pid, SIGKILL), 0) << strerror(errno);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "held by the suspended terminal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    termios after{};
    tcgetattr(master, &after);
    EXPECT_TRUE(SameModes(before, after)) << "the keyboard's modes are the ones it had";
    close(terminal);
    close(master);
  }
}

// Starts quillo with `args` in `dir`, without a terminal, and sends
// `signal_number` after `delay_us`; gives the exit status.
int SignalAfter(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                int signal_number, int delay_us) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Signals that dump core (QUIT, XCPU, XFSZ) leave no core file here.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ExecQuillo(args, dir, env);
  }
  usleep(static_cast<useconds_t>(delay_us));
  EXPECT_EQ(kill(pid, signal_number), 0) << strerror(errno);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Every run of a test writes the same date and time fields, however long
// the test takes.
constexpr char kFrozenAt[] = "1996-01-22 14:05:09";

// Every signal that ends the program and can be held, the real-time ones
// included.
std::vector<int> HoldableSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,     SIGXCPU,
                              SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,  SIGPIPE, SIGRTMIN + 5, SIGRTMIN};
  // qemu-user has no host signal for the guest's highest real-time one.
  if (!RunsUnderEmulator()) signals.push_back(SIGRTMAX);
  return signals;
}

// True when `now` is `old_text` with some of its fields replaced by the
// same fields of `new_text`: each field whole, every other byte untouched.
// The texts are rows of `row` bytes, each with its fields at the same
// places; a field is a run of bytes where the old and new rows differ
// (the date's and the time's digits), and each goes old or new alone.
bool FieldsOldOrNew(const std::string& now, const std::string& old_text, const std::string& new_text, size_t row) {
  if (now.size() != old_text.size() || old_text.size() != new_text.size()) return false;
  const std::string old_row = old_text.substr(0, row);
  const std::string new_row = new_text.substr(0, row);
  for (size_t at = 0; at < now.size(); at += row) {
    const std::string piece = now.substr(at, row);
    for (size_t i = 0; i < row;) {
      if (old_row[i] == new_row[i]) {
        if (piece[i] != old_row[i]) return false;
        ++i;
        continue;
      }
      // The field around i: up to the next marker or blank.
      size_t end = i;
      while (end < row && old_row[end] != '~' && old_row[end] != '`') ++end;
      const std::string field = piece.substr(i, end - i);
      if (field != old_row.substr(i, end - i) && field != new_row.substr(i, end - i)) return false;
      i = end;
    }
  }
  return true;
}

// Signals at a spread of moments through a stamping run of a large screen
// file, whose fields either keep their length (written into the file
// itself) or grow (a new file renamed over it): whenever it stops, the
// file holds the whole old text or the whole new one, nothing else is
// left in the directory, and the next run works. A kill -9 may stop the
// writes in place half-way: each field is then whole, old or new.
TEST(Signals, WhileStampingTheFileIsOldOrNewNeverPart) {
  const std::vector<std::string> clock = FrozenClockEnv(kFrozenAt);
  if (clock.empty()) GTEST_SKIP() << "libfaketime is not installed";
  const std::vector<int> signals = HoldableSignals();
  for (const std::string row : {"\x1b[1;33m Row ~01/01/80~ at `12:00 am` of the board\r\n",
                                "\x1b[1;33m Row ~~ at `` of the board\r\n"}) {
    std::string screen;
    while (screen.size() < 4000000) screen += row;
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/QUILLO.CFG", "");
    WriteFile(dir + "/LOGO.ANS", screen);
    // How long a whole run takes here, to spread the signals over it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SignalAfter(dir, {"BBS", "LOGO"}, clock, 0, 0), 0);
    const int whole_us = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    const std::string stamped = ReadFile(dir + "/LOGO.ANS");
    ASSERT_NE(stamped, screen);
    const bool in_place = stamped.size() == screen.size();

    int interrupted = 0;
    const int steps = static_cast<int>(signals.size()) * 2;
    for (int i = 0; i < steps; ++i) {
      WriteFile(dir + "/LOGO.ANS", screen);
      const int signal_number = signals[static_cast<size_t>(i) % signals.size()];
      const int status = SignalAfter(dir, {"BBS", "LOGO"}, clock, signal_number, whole_us * i / (steps - 4));
      const std::string now = ReadFile(dir + "/LOGO.ANS");
      if (now == screen) ++interrupted;
      EXPECT_TRUE(now == screen || now == stamped)
          << "signal " << signal_number << " at step " << i << ", status " << status;
      EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"LOGO.ANS", "QUILLO.CFG"})) << "step " << i;
    }
    if (in_place) {
      for (int i = 0; i < 12; ++i) {
        WriteFile(dir + "/LOGO.ANS", screen);
        SignalAfter(dir, {"BBS", "LOGO"}, clock, SIGKILL, whole_us * i / 10);
        EXPECT_TRUE(FieldsOldOrNew(ReadFile(dir + "/LOGO.ANS"), screen, stamped, row.size())) << "kill -9 at " << i;
      }
    }
    EXPECT_EQ(SignalAfter(dir, {"BBS", "LOGO"}, clock, 0, 0), 0);
    EXPECT_TRUE(ReadFile(dir + "/LOGO.ANS") == stamped);
    RecordProperty(in_place ? "interrupted_in_place" : "interrupted_copying", interrupted);
  }
}

// In a forked child: an empty mount over /proc, in a mount namespace of
// its own, so that the program finds no /proc; false when it cannot be made.
bool HideProc() {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/proc", "tmpfs", 0, "mode=0000") == 0;
}

// Stamps `args` in `dir` where the program finds no /proc (an empty
// mount over it, in a mount namespace of its own): as on a file system
// without unnamed files, the new text goes to a named file. The run is stopped after `delay_us`; gives true when a new file
// was there then, and the status after `signal_number` and a continue.
// -1 as the status when the namespace cannot be made.
int StopAndSignalWithNamedFile(const std::string& dir, const std::vector<std::string>& args,
                               const std::vector<std::string>& env, int signal_number, int delay_us,
                               bool& named_file_seen) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const char ok = HideProc() ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1 || !ok) _exit(125);
    close(ready[1]);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ExecQuillo(args, dir, env);
  }
  close(ready[1]);
  char ok = 0;
  const bool made = read(ready[0], &ok, 1) == 1 && ok == 1;
  close(ready[0]);
  int status = 0;
  if (!made) {
    waitpid(pid, &status, 0);
    return -1;
  }
  if (signal_number == 0) {
    waitpid(pid, &status, 0);
    return status;
  }
  usleep(static_cast<useconds_t>(delay_us));
  EXPECT_EQ(kill(pid, SIGSTOP), 0) << strerror(errno);
  waitpid(pid, &status, WUNTRACED);
  named_file_seen = false;
  // A run faster than the first one measured has ended before the stop.
  if (!WIFSTOPPED(status)) return status;
  for (const std::string& name : DirectoryNames(dir)) {
    if (name.rfind(".LOGO.ANS.quillo-", 0) == 0) named_file_seen = true;
  }
  EXPECT_EQ(kill(pid, signal_number), 0) << strerror(errno);
  EXPECT_EQ(kill(pid, SIGCONT), 0) << strerror(errno);
  waitpid(pid, &status, 0);
  return status;
}

// Where the new file must have a name while it is written, a signal that
// ends the run removes it, a kill -9 too: no run leaves one behind.
TEST(Signals, WithoutUnnamedFilesNoNewFileOutlivesTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc from the program";
  // The program forks its watcher there, and qemu-user hangs in fork() of
  // a dynamically linked program.
  if (RunsUnderEmulator()) GTEST_SKIP() << "qemu-user hangs in fork() of a dynamically linked program";
  const std::vector<std::string> clock = FrozenClockEnv(kFrozenAt);
  if (clock.empty()) GTEST_SKIP() << "libfaketime is not installed";
  std::string screen;
  while (screen.size() < 8000000) screen += "\x1b[1;33m Row ~~ at `` of the board\r\n";
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  WriteFile(dir + "/LOGO.ANS", screen);
  const auto start = std::chrono::steady_clock::now();
  bool named = false;
  const int whole = StopAndSignalWithNamedFile(dir, {"BBS", "LOGO"}, clock, 0, 0, named);
  if (whole == -1) GTEST_SKIP() << "cannot make a mount namespace here";
  // A sanitizer's runtime needs /proc to start.
  if (whole != 0) GTEST_SKIP() << "this build of the program does not start without /proc: status " << whole;
  const int whole_us = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  const std::string stamped = ReadFile(dir + "/LOGO.ANS");
  ASSERT_NE(stamped, screen);
  int seen = 0;
  std::vector<int> signals = HoldableSignals();
  signals.push_back(SIGKILL);
  for (size_t i = 0; i < signals.size(); ++i) {
    WriteFile(dir + "/LOGO.ANS", screen);
    const int status = StopAndSignalWithNamedFile(dir, {"BBS", "LOGO"}, clock, signals[i],
                                                  whole_us * static_cast<int>(i % 8 + 1) / 10, named);
    if (named) ++seen;
    // After a kill -9 the program's watcher removes the file as soon as
    // it sees the run end: a loaded machine may take seconds to run it.
    for (int wait = 0; wait < 1000 && DirectoryNames(dir).size() > 2; ++wait) usleep(20000);
    const std::string now = ReadFile(dir + "/LOGO.ANS");
    EXPECT_TRUE(now == screen || now == stamped) << "signal " << signals[i] << ", status " << status;
    EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"LOGO.ANS", "QUILLO.CFG"})) << "signal " << signals[i];
  }
  EXPECT_GT(seen, 0) << "no run was caught with its named new file";
}

// The processes whose parent is `parent`, from the test's own /proc: its
// list of children where the system keeps one, else every process's parent.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  const std::string task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  if (access(task.c_str(), R_OK) == 0) {
    const std::string list = ReadFile(task);
    for (const char* at = list.c_str(); *at != '\0';) {
      char* end = nullptr;
      const long pid = std::strtol(at, &end, 10);
      if (end == at) break;
      children.push_back(static_cast<pid_t>(pid));
      at = end;
    }
    return children;
  }
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    int ppid = 0;
    if (name_end != std::string::npos && std::sscanf(stat.c_str() + name_end + 1, " %*c %d", &ppid) == 1 &&
        ppid == parent) {
      children.push_back(pid);
    }
  }
  closedir(proc);
  return children;
}

// The watcher that removes a named new file after a kill -9 is a process
// of its own, which anyone may kill (the OOM killer, an operator taking
// it for a stray run): the run's transcript and exit code stay as they
// would have been, and its new file still takes the name.
TEST(Signals, KillingTheWatcherNeverChangesTheRunsResult) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc from the program";
  if (RunsUnderEmulator()) GTEST_SKIP() << "qemu-user hangs in fork() of a dynamically linked program";
  const std::vector<std::string> clock = FrozenClockEnv(kFrozenAt);
  if (clock.empty()) GTEST_SKIP() << "libfaketime is not installed";
  std::string screen;
  while (screen.size() < 16000000) screen += "\x1b[1;33m Row ~~ at `` of the board\r\n";
  const std::string dir = MakeTempDir();
  const std::string output = MakeTempDir() + "/out";
  WriteFile(dir + "/QUILLO.CFG", "");
  WriteFile(dir + "/LOGO.ANS", screen);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t run = fork();
  if (run == 0) {
    close(ready[0]);
    const char ok = HideProc() ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1 || !ok) _exit(125);
    close(ready[1]);
    const int null = open("/dev/null", O_RDWR);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(out, 1);
    dup2(null, 2);
    ExecQuillo({"BBS", "LOGO"}, dir, clock);
  }
  close(ready[1]);
  char ok = 0;
  const bool made = read(ready[0], &ok, 1) == 1 && ok == 1;
  close(ready[0]);
  if (!made) {
    waitpid(run, nullptr, 0);
    GTEST_SKIP() << "cannot make a mount namespace here";
  }
  pid_t watcher = -1;
  int status = 0;
  bool ended = false;
  for (int wait = 0; watcher < 0 && !ended && wait < 20000; ++wait) {
    const std::vector<pid_t> children = ChildrenOf(run);
    if (!children.empty() && kill(run, SIGSTOP) == 0) {
      watcher = children.front();
    } else {
      ended = waitpid(run, &status, WNOHANG) == run;
      usleep(1000);
    }
  }
  if (watcher > 0) {
    waitpid(run, &status, WUNTRACED);
    EXPECT_EQ(kill(watcher, SIGKILL), 0) << strerror(errno);
    kill(run, SIGCONT);
  }
  if (!ended) waitpid(run, &status, 0);
  // A sanitizer's runtime needs /proc to start.
  if (watcher < 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    GTEST_SKIP() << "this build of the program does not start without /proc: status " << status;
  }
  ASSERT_GT(watcher, 0) << "the run was never caught with its watcher";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(ReadFile(output).find("Done!"), std::string::npos) << ReadFile(output);
  EXPECT_FALSE(ReadFile(dir + "/LOGO.ANS") == screen) << "the screen was not stamped";
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"LOGO.ANS", "QUILLO.CFG"}));
}

// Signals at a spread of moments through DATEVAR runs: the block file is
// always the whole old block or the whole new one, for a block written in
// place (one page) and for one that goes through a new file.
TEST(Signals, TheShellsBlockIsOldOrNewNeverHalfWritten) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  const std::string path = dir + "/shell.env";
  std::vector<std::string> env = FrozenClockEnv(kFrozenAt);
  if (env.empty()) GTEST_SKIP() << "libfaketime is not installed";
  env.push_back("QUILLO_SHELL_ENV=" + path);
  for (const size_t filler : {size_t{4000}, size_t{200}}) {
    SCOPED_TRACE(std::to_string(filler) + " bytes of strings");
    const std::string old_block = "PATH=/bin\0"s + std::string(filler, 'x') + "\0\0"s + std::string(100, '\0');
    WriteFile(path, old_block);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SignalAfter(dir, {"DATEVAR"}, env, 0, 0), 0);
    const int whole_us = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    const std::string new_block = ReadFile(path);
    ASSERT_NE(new_block, old_block);

    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    for (int i = 0; i < 32; ++i) {
      WriteFile(path, old_block);
      SignalAfter(dir, {"DATEVAR"}, env, signals[i % 4], whole_us * i / 24);
      const std::string now = ReadFile(path);
      EXPECT_TRUE(now == old_block || now == new_block) << "signal at step " << i << ": " << now.size() << " bytes";
    }
  }
}

}  // namespace
