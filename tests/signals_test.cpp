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
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"

namespace {

using namespace std::string_literals;

constexpr char kMouseOn[] = "\x1b[?1000h";
constexpr char kMouseOff[] = "\x1b[?1000l";
constexpr char kColoursBack[] = "\x1b[0m";
constexpr char kCursorShown[] = "\x1b[?25h";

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
PtyRun SignalWhileWaiting(const std::vector<std::string>& args, const std::string& ready, int signal_number,
                          const char* output) {
  PtyRun run;
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/QUILLO.CFG", "");
  int master = -1;
  const pid_t pid = StartOnPty(args, dir, master, output, &run.before);
  if (ReadUntil(master, run.output, ready)) run.waiting = WaitForRawMode(master);
  run.signalled_at = run.output.size();
  if (kill(pid, signal_number) != 0) {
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
      {"help pause", {"?"}, "continue...", false},
      {"calendar", {"CALENDAR"}, kMouseOn, true},
      {"calendar, output to a file", {"CALENDAR"}, kMouseOn, true, "/dev/null"},
  };
  std::vector<int> unsendable;  // under the emulator
  for (const WaitCase& c : cases) {
    const bool every_signal = c.mouse && c.output == nullptr;
    const std::vector<int> signals = every_signal ? EndingSignals() : std::vector<int>{SIGINT, SIGTERM, SIGHUP};
    for (const int signal_number : signals) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal_number) + " (" +
                   strsignal(signal_number) + ")");
      const PtyRun run = SignalWhileWaiting(c.args, c.ready, signal_number, c.output);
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
    }
  }
  if (!unsendable.empty()) {
    std::string numbers;
    for (const int n : unsendable) numbers += " " + std::to_string(n);
    GTEST_SKIP() << "every other signal passed, but the emulator cannot send signal" << numbers
                 << " (kill: Invalid argument)";
  }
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
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/QUILLO.CFG", "");
    int master = -1;
    termios before{};
    const pid_t pid = StartOnPty({"CALENDAR"}, dir, master, nullptr, &before);
    std::string output;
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

// Signals at a spread of moments through a stamping run of a large screen
// file, whose fields either keep their length (written into the file
// itself) or grow (a new file renamed over it): whenever it stops, the
// file holds the whole old text or the whole new one, nothing else is
// left in the directory, and the next run works.
TEST(Signals, WhileStampingTheFileIsOldOrNewNeverPart) {
  const std::vector<std::string> clock = FrozenClockEnv(kFrozenAt);
  if (clock.empty()) GTEST_SKIP() << "libfaketime is not installed";
  for (const char* row : {"\x1b[1;33m Row ~01/01/80~ at `12:00 am` of the board\r\n",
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

    int interrupted = 0;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 24; ++i) {
      WriteFile(dir + "/LOGO.ANS", screen);
      const int status = SignalAfter(dir, {"BBS", "LOGO"}, clock, signals[i % 3], whole_us * i / 20);
      const std::string now = ReadFile(dir + "/LOGO.ANS");
      if (now == screen) ++interrupted;
      EXPECT_TRUE(now == screen || now == stamped) << "signal at step " << i << ", status " << status;
      EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{"LOGO.ANS", "QUILLO.CFG"})) << "step " << i;
    }
    EXPECT_EQ(SignalAfter(dir, {"BBS", "LOGO"}, clock, 0, 0), 0);
    EXPECT_TRUE(ReadFile(dir + "/LOGO.ANS") == stamped);
    RecordProperty(screen.size() == stamped.size() ? "interrupted_in_place" : "interrupted_copying", interrupted);
  }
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
