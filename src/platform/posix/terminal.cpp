// The terminal the screen is drawn on, and putting it back as it was on
// every way out: normal end, run-time error, fatal error, a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/ending_signals.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/video.h"

namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
// Default colours, cursor shown, line wrap back on.
constexpr char kModesBack[] = "\x1b[0m\x1b[?25h\x1b[?7h";

// A terminal whose output is suspended (Ctrl-S, tcflow) takes no bytes:
// putting the modes back waits this many times this long for it to take
// some, then the program goes on (or dies) without. A slow terminal that
// takes bytes now and then gets them all. poll(2) waits in real time, so
// the bound holds under a frozen clock too.
constexpr int kRestoreWaits = 25;
constexpr int kRestoreWaitMs = 20;

// The three things the program does to the terminal, each a flag the
// signal handlers read.
struct Modes {
  volatile sig_atomic_t raw;    // keys read raw
  volatile sig_atomic_t mouse;  // mouse reporting on
  volatile sig_atomic_t drawn;  // the screen shown: colours, cursor, wrap changed
  bool Any() const { return raw || mouse || drawn; }
  void Clear() {
    raw = 0;
    mouse = 0;
    drawn = 0;
  }
};

// Bytes kept for a signal handler to write: the length goes to 0 while
// they change, so that a signal in between writes nothing half-changed.
struct KeptBytes {
  char bytes[32];
  volatile sig_atomic_t length;
  void Keep(const std::string& text) {
    length = 0;
    const size_t count = text.size() < sizeof bytes ? text.size() : 0;
    std::memcpy(bytes, text.data(), count);
    length = static_cast<sig_atomic_t>(count);
  }
};

// Everything the host knows about the terminal. `wanted` is what the
// program has asked for; `applied` what may be in effect on the terminal
// now, and is put back on every way out and before every stop. A stop,
// the shell or a continue in the background take the terminal away; what
// is wanted is set up again whenever the program has it back (SetUp).
struct Terminal {
  bool stdout_terminal = false;
  // Standard input is asked the first time keys or the terminal's restore
  // need it (StdinIsTerminal): a run that only prints never asks.
  bool stdin_known = false;
  bool stdin_terminal = false;
  // Where the screen is drawn: standard output, the controlling terminal,
  // or nowhere (-1) while the screen is not shown.
  int draw_fd = -1;
  // The same terminal opened once more, non-blocking, for putting it back.
  int restore_fd = -1;
  struct termios saved_modes;
  struct termios raw_modes;
  bool have_saved_modes = false;
  Modes wanted;
  Modes applied;
  // The cursor where the screen's cursor is, for the program's end; below
  // the picture, for a signal that ends or stops the run.
  KeptBytes cursor;
  KeptBytes below;
  // What leaves the terminal's line-drawing set, once the frames use it.
  KeptBytes charset_back;
  volatile sig_atomic_t redraw_wanted = 0;
  // Set by every continue: the terminal is set up again before the next read.
  volatile sig_atomic_t continued = 0;
  // A byte here wakes a wait for keys when a redraw is wanted: a signal that
  // comes just before the wait begins would not interrupt it.
  int wake_pipe[2] = {-1, -1};
  struct sigaction* previous_actions = nullptr;  // made by CatchSignals
};

Terminal tty;

bool IsProcessorFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL || signal_number == SIGFPE;
}

// A fault the processor raised comes again when the faulting instruction
// is retried, now under the action that was there before ours (the
// default's core dump, or a sanitizer's report).
bool ProcessorWillRetry(int signal_number, const siginfo_t* info) {
  return IsProcessorFault(signal_number) && info != nullptr && info->si_code > 0;
}

// Gives the terminal as many of `bytes` as it takes within the bound;
// async-signal-safe (write, poll).
void WriteBounded(const char* bytes, size_t count) {
  const bool non_blocking = tty.restore_fd >= 0;
  const int fd = non_blocking ? tty.restore_fd : tty.draw_fd;
  if (fd < 0) return;
  int waits = 0;
  while (count > 0) {
    pollfd ready = {fd, POLLOUT, 0};
    if (!non_blocking) {
      // Only the blocking drawing descriptor is left: one byte at a time,
      // and only when the terminal has room for it, so that a suspended
      // terminal cannot hold the program.
      if (poll(&ready, 1, kRestoreWaitMs) <= 0) {
        if (++waits >= kRestoreWaits) return;
        continue;
      }
    }
    const ssize_t n = write(fd, bytes, non_blocking ? count : 1);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      waits = 0;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && non_blocking) {
      if (++waits >= kRestoreWaits) return;
      poll(&ready, 1, kRestoreWaitMs);
    } else {
      return;
    }
  }
}

void WriteText(const char* text) { WriteBounded(text, std::strlen(text)); }

void Append(char* buffer, size_t& length, size_t capacity, const char* bytes, size_t count) {
  if (length + count > capacity) return;
  std::memcpy(buffer + length, bytes, count);
  length += count;
}

void Append(char* buffer, size_t& length, size_t capacity, const KeptBytes& kept) {
  Append(buffer, length, capacity, kept.bytes, static_cast<size_t>(kept.length));
}

// Whether the program's process group has the terminal: one continued in
// the background (`bg`, `kill -CONT` of a stopped job) leaves it to the
// shell until it is brought back. A terminal that is not the controlling
// one (no job control there) is always the program's. Async-signal-safe.
bool InForeground() {
  const int fd = tty.stdin_terminal ? STDIN_FILENO : tty.draw_fd;
  if (fd < 0) return false;
  const pid_t owner = tcgetpgrp(fd);
  return owner < 0 || owner == getpgrp();
}

// Async-signal-safe: tcsetattr(3) first, which never waits for the
// terminal's output, then one bounded write. At the program's end the
// cursor stands where the screen's cursor stands; for a signal it goes
// below the picture, where the shell's words will not overprint it. In the
// background the terminal is the shell's, set up as it wants it: nothing
// is put back there (which would also stop the program at once).
void PutModesBack(bool below) {
  Modes& on = tty.applied;
  if (!on.Any()) return;
  if (!InForeground()) {
    on.Clear();
    return;
  }
  if (on.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &tty.saved_modes);
    on.raw = 0;
  }
  char bytes[sizeof kMouseOff + 3 * sizeof(KeptBytes::bytes) + sizeof kModesBack];
  size_t length = 0;
  if (on.mouse) {
    Append(bytes, length, sizeof bytes, kMouseOff, sizeof kMouseOff - 1);
    on.mouse = 0;
  }
  if (on.drawn) {
    Append(bytes, length, sizeof bytes, tty.charset_back);
    Append(bytes, length, sizeof bytes, below && tty.below.length > 0 ? tty.below : tty.cursor);
    Append(bytes, length, sizeof bytes, kModesBack, sizeof kModesBack - 1);
    on.drawn = 0;
  }
  WriteBounded(bytes, length);
}

void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  PutModesBack(true);
  // End as the signal would have ended us, so the shell sees 128 + n: the
  // signal is blocked in here and comes again as soon as we return.
  sigaction(signal_number, &tty.previous_actions[signal_number], nullptr);
  if (!ProcessorWillRetry(signal_number, info)) raise(signal_number);
  errno = saved_errno;
}

void Wake() {
  if (tty.wake_pipe[1] >= 0) {
    const char wake = 0;
    if (write(tty.wake_pipe[1], &wake, 1) < 0) {
      // Full: a wake is waiting already.
    }
  }
}

void WantRedraw() {
  tty.redraw_wanted = 1;
  Wake();
}

// Every continue, after Ctrl-Z or after a stop from outside (`kill -STOP`,
// which no program can catch, and then `fg`): the shell has set the
// terminal up for itself meanwhile. The next read sets up again what the
// program wants (SetUp) once it has the terminal; a screen is drawn again
// whole, which also hides the cursor and turns wrapping off again.
void OnContinue(int) {
  const int saved_errno = errno;
  tty.continued = 1;
  if (tty.wanted.drawn) tty.redraw_wanted = 1;
  Wake();
  errno = saved_errno;
}

// A stop signal (Ctrl-Z, `kill -TSTP`): the shell gets its terminal back
// as it was, in its own colours, the cursor below the picture; the next
// read after the continue sets it up again.
void OnStop(int) {
  const int saved_errno = errno;
  PutModesBack(true);
  struct sigaction stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(SIGTSTP);  // stopped here until the shell continues us
  stop.sa_handler = OnStop;
  sigaction(SIGTSTP, &stop, nullptr);
  // A process group no shell controls (orphaned) is not stopped at all,
  // and no continue comes: the terminal is set up again all the same.
  OnContinue(SIGCONT);
  errno = saved_errno;
}

// A resized terminal may have lost or moved any part of the picture.
void OnResize(int) {
  const int saved_errno = errno;
  WantRedraw();
  errno = saved_errno;
}

void RestoreAtExit() { PutModesBack(false); }

// Holds Ctrl-Z (and `kill -TSTP`) while the program changes the terminal,
// so that a stop never comes between a change and its flag.
class StopsHeld {
 public:
  StopsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &before_);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts on the terminal what the program wants of it: all of it `again`
// (after a continue, when the shell may have undone any of it), else only
// what is not on yet. Nothing while the terminal is another group's.
void SetUp(bool again) {
  StopsHeld held;
  if (!InForeground()) return;
  Modes& on = tty.applied;
  if (tty.wanted.raw && (again || !on.raw)) {
    on.raw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &tty.raw_modes) != 0) on.raw = 0;
  }
  if (tty.wanted.mouse && (again || !on.mouse)) {
    on.mouse = 1;
    WriteText(kMouseOn);
  }
  if (tty.wanted.drawn && (again || !on.drawn)) WantRedraw();
}

// A stack of its own for the signal handlers, so that even a stack
// overflow puts the terminal back; kept when one is set up already (a
// sanitizer's). It is taken from the heap, and only here, for the reason
// the action tables are (NewActionTable).
void UseSignalStack() {
  constexpr size_t kStackBytes = 64 * 1024;
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  static char* const stack = new char[kStackBytes];
  stack_t ours;
  std::memset(&ours, 0, sizeof ours);
  ours.ss_sp = stack;
  ours.ss_size = kStackBytes;
  sigaltstack(&ours, nullptr);
}

void CatchEndingSignal(int signal_number) {
  if (signal_number <= 0 || signal_number >= NSIG) return;
  struct sigaction old;
  // A signal the caller ignores (a background job's interrupt) stays
  // ignored, and one that a library has taken before the program started
  // (a profiler's timer) stays its own: only a fault, which ends the run
  // anyway, passes through our restore to that library.
  if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  const bool taken = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
  if (taken && !IsProcessorFault(signal_number)) return;
  tty.previous_actions[signal_number] = old;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnEndingSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// SIGTTIN and SIGTTOU keep their default, as in curses programs: a read
// or a change of the terminal's modes from the background stops the
// program until the shell brings it back (the program itself never does
// either there, see WaitForForeground).
void CatchSignals() {
  UseSignalStack();
  if (tty.previous_actions == nullptr) tty.previous_actions = posix_signals::NewActionTable();
  // The faults too: a crash should not leave the keyboard raw either.
  posix_signals::ForEachEndingSignal(true, CatchEndingSignal);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  struct sigaction old_stop;
  if (sigaction(SIGTSTP, nullptr, &old_stop) == 0 && old_stop.sa_handler != SIG_IGN) {
    action.sa_handler = OnStop;
    action.sa_flags = 0;
    sigaction(SIGTSTP, &action, nullptr);
  }
}

bool SizeOf(int fd, int& columns, int& rows) {
  struct winsize size;
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// The terminal of `fd` once more, opened non-blocking: a descriptor of
// its own, since O_NONBLOCK on a shared one would reach the shell too.
int OpenNonBlocking(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) == 0) {
    const int reopened = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened >= 0) return reopened;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// The handlers that put the terminal back, installed once, just before the
// program first changes the terminal (draws on it, reads raw keys): a run
// that never touches it leaves every signal as it found it, and pays
// nothing for them. The wake for redraws only matters while drawing live.
void ArmRestore() {
  static bool armed = false;
  if (armed) return;
  armed = true;
  StdinIsTerminal();  // the handlers read what it found
  if (tty.wake_pipe[0] < 0 && pipe2(tty.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    tty.wake_pipe[0] = tty.wake_pipe[1] = -1;
  }
  CatchSignals();
  std::atexit(RestoreAtExit);
}

void StartDrawing(int fd) {
  ArmRestore();
  ChooseTerminalCharset();
  tty.draw_fd = fd;
  tty.restore_fd = OpenNonBlocking(fd);
  tty.redraw_wanted = 0;
}

// Empties the wake pipe; the flags it woke for stay.
void TakeWakes() {
  char wakes[64];
  while (tty.wake_pipe[0] >= 0 && read(tty.wake_pipe[0], wakes, sizeof wakes) > 0) {
  }
}

}  // namespace

void StartTerminal() {
  tty.stdout_terminal = isatty(STDOUT_FILENO) == 1;
  tty.stdin_known = false;
  // A terminal smaller than the PC screen gets the transcript instead of
  // a clipped picture; so does one whose type does not say it can show
  // one (an editor's shell buffer with TERM=dumb).
  int columns = host::kScreenColumns, rows = host::kScreenRows;
  if (tty.stdout_terminal) SizeOf(STDOUT_FILENO, columns, rows);
  if (tty.stdout_terminal && columns >= host::kScreenColumns && rows >= host::kScreenRows &&
      TerminalTypeProblem().empty()) {
    StartDrawing(STDOUT_FILENO);
  }
}

int RedrawWakeFd() { return tty.wake_pipe[0]; }

void DrawForPerson() {
  if (tty.draw_fd >= 0 || !StdinIsTerminal() || !TerminalTypeProblem().empty()) return;
  if (tty.stdout_terminal) {
    StartDrawing(STDOUT_FILENO);
    return;
  }
  // The output goes elsewhere (`d=$(quillo CALENDAR J)`): the person sees
  // the screen on the terminal they type on.
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  char name[256];
  if (fd < 0 && ttyname_r(STDIN_FILENO, name, sizeof name) == 0) fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) StartDrawing(fd);
}

bool StdoutIsTerminal() { return tty.stdout_terminal; }
// The modes are those standard input had when first asked; the program
// has changed nothing on it before.
bool StdinIsTerminal() {
  if (!tty.stdin_known) {
    tty.stdin_known = true;
    tty.stdin_terminal = tcgetattr(STDIN_FILENO, &tty.saved_modes) == 0;  // as isatty asks
    tty.have_saved_modes = tty.stdin_terminal;
  }
  return tty.stdin_terminal;
}
bool HasDrawTerminal() { return tty.draw_fd >= 0; }
bool DrawsOnStdout() { return tty.draw_fd == STDOUT_FILENO; }

void WriteToTerminal(const std::string& bytes) {
  if (tty.draw_fd < 0) return;
  // What a terminal no longer takes (it has gone, its output fails) is
  // lost: there is no other place to show it.
  posix_files::WriteWhole(tty.draw_fd, bytes.data(), bytes.size());
}

void TerminalSize(int& columns, int& rows) {
  if (!SizeOf(tty.draw_fd, columns, rows)) {
    columns = host::kScreenColumns;
    rows = host::kScreenRows;
  }
}

void EnterRawMode() {
  if (!StdinIsTerminal() || !tty.have_saved_modes) return;
  if (!tty.wanted.raw) {
    ArmRestore();
    ChooseTerminalCharset();
    struct termios& raw = tty.raw_modes;
    raw = tty.saved_modes;
    // Bytes as typed, no echo, no line editing. The terminal's own
    // signal keys stay on: Ctrl-C and Ctrl-\ end the run as SIGINT and
    // SIGQUIT do, Ctrl-Z stops it (OnStop), each with the terminal put
    // back, as every Unix program that reads keys behaves.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tty.wanted.raw = 1;
  }
  SetUp(false);
}

void SetMouseReporting(bool on) {
  if (!StdinIsTerminal() || tty.draw_fd < 0 || (tty.wanted.mouse != 0) == on) return;
  tty.wanted.mouse = on ? 1 : 0;
  if (on) {
    SetUp(false);
    return;
  }
  StopsHeld held;
  if (tty.applied.mouse) {
    tty.applied.mouse = 0;
    WriteToTerminal(kMouseOff);
  }
}

void NoteTerminalDrawn(const std::string& cursor_sequence, const std::string& below_sequence) {
  tty.cursor.Keep(cursor_sequence);
  tty.below.Keep(below_sequence);
  tty.wanted.drawn = 1;
  tty.applied.drawn = 1;
}

void NoteCharsetBack(const std::string& bytes) { tty.charset_back.Keep(bytes); }

void RestoreTerminal() {
  StopsHeld held;
  tty.wanted.Clear();
  PutModesBack(false);
}

void WaitForForeground() {
  if (!StdinIsTerminal()) return;
  struct sigaction input_stop;
  while (!InForeground()) {
    // As the terminal treats a read from the background: the job stops
    // ("Stopped (tty input)") until the shell brings it back. An orphaned
    // group is not stopped, and looks again a little later.
    if (sigaction(SIGTTIN, nullptr, &input_stop) == 0 && input_stop.sa_handler == SIG_DFL) kill(0, SIGTTIN);
    pollfd wake = {tty.wake_pipe[0], POLLIN, 0};
    poll(&wake, tty.wake_pipe[0] >= 0 ? 1 : 0, 200);
    TakeWakes();
  }
  if (tty.continued) {
    tty.continued = 0;
    SetUp(true);
  }
}

bool TakeRedrawWanted() {
  // The wakes go first: one that comes after this still wakes the next
  // wait, so none is lost.
  TakeWakes();
  if (!tty.redraw_wanted) return false;
  tty.redraw_wanted = 0;
  return true;
}
