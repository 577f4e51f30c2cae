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

// Read by the signal handlers.
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t mouse_reporting = 0;
volatile sig_atomic_t drawn = 0;
char cursor_bytes[32];
volatile sig_atomic_t cursor_length = 0;
// The cursor below the picture, for a signal that ends or stops the run.
char below_bytes[32];
volatile sig_atomic_t below_length = 0;
volatile sig_atomic_t redraw_wanted = 0;
// What a stop signal put back, to be set up again on continuing.
volatile sig_atomic_t resume_raw = 0;
volatile sig_atomic_t resume_mouse = 0;
volatile sig_atomic_t resume_drawn = 0;
// A byte here wakes a wait for keys when a redraw is wanted: a signal that
// comes just before the wait begins would not interrupt it.
int wake_pipe[2] = {-1, -1};
struct sigaction* previous_actions = nullptr;  // made by CatchSignals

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
  const bool non_blocking = restore_fd >= 0;
  const int fd = non_blocking ? restore_fd : draw_fd;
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

// Async-signal-safe: tcsetattr(3) first, which never waits for the
// terminal's output, then one bounded write. At the program's end the
// cursor stands where the screen's cursor stands; for a signal it goes
// below the picture, where the shell's words will not overprint it.
void PutModesBack(bool below) {
  if (raw_mode) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    raw_mode = 0;
  }
  char bytes[sizeof kMouseOff + sizeof cursor_bytes + sizeof kModesBack];
  size_t length = 0;
  if (mouse_reporting) {
    Append(bytes, length, sizeof bytes, kMouseOff, sizeof kMouseOff - 1);
    mouse_reporting = 0;
  }
  if (drawn) {
    if (below && below_length > 0) {
      Append(bytes, length, sizeof bytes, below_bytes, static_cast<size_t>(below_length));
    } else {
      Append(bytes, length, sizeof bytes, cursor_bytes, static_cast<size_t>(cursor_length));
    }
    Append(bytes, length, sizeof bytes, kModesBack, sizeof kModesBack - 1);
    drawn = 0;
  }
  WriteBounded(bytes, length);
}

void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  PutModesBack(true);
  // End as the signal would have ended us, so the shell sees 128 + n: the
  // signal is blocked in here and comes again as soon as we return.
  sigaction(signal_number, &previous_actions[signal_number], nullptr);
  if (!ProcessorWillRetry(signal_number, info)) raise(signal_number);
  errno = saved_errno;
}

void WantRedraw() {
  redraw_wanted = 1;
  if (wake_pipe[1] >= 0) {
    const char wake = 0;
    if (write(wake_pipe[1], &wake, 1) < 0) {
      // Full: a wake is waiting already.
    }
  }
}

void ForgetResume() {
  resume_raw = 0;
  resume_mouse = 0;
  resume_drawn = 0;
}

// Whether our process group has the terminal: one continued in the
// background (`bg`) leaves it to the shell until it is brought back.
bool InForeground() {
  const int fd = stdin_terminal ? STDIN_FILENO : draw_fd;
  return fd >= 0 && tcgetpgrp(fd) == getpgrp();
}

// Every continue, after Ctrl-Z or after a stop from outside (`kill -STOP`,
// which no program can catch, and then `fg`): the shell has set the
// terminal up for itself meanwhile, so the keyboard and mouse modes the
// program used are set again and the screen is drawn again whole (which
// also hides the cursor and turns wrapping off again).
void SetUpAgain() {
  if (InForeground()) {
    if ((raw_mode || resume_raw) && tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes) == 0) raw_mode = 1;
    if (mouse_reporting || resume_mouse) {
      WriteText(kMouseOn);
      mouse_reporting = 1;
    }
    if (drawn || resume_drawn) {
      drawn = 1;
      WantRedraw();
    }
    ForgetResume();
  }
}

void OnContinue(int) {
  const int saved_errno = errno;
  SetUpAgain();
  errno = saved_errno;
}

// A stop signal (`kill -TSTP`, or Ctrl-Z while keys are not read raw): the
// shell gets its terminal back as it was, the cursor below the picture;
// continuing sets it up again (OnContinue).
void OnStop(int) {
  const int saved_errno = errno;
  if (raw_mode) resume_raw = 1;
  if (mouse_reporting) resume_mouse = 1;
  if (drawn) resume_drawn = 1;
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
  // and no continue comes.
  if (resume_raw || resume_mouse || resume_drawn) SetUpAgain();
  errno = saved_errno;
}

// A resized terminal may have lost or moved any part of the picture.
void OnResize(int) {
  const int saved_errno = errno;
  WantRedraw();
  errno = saved_errno;
}

void RestoreAtExit() { PutModesBack(false); }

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
  previous_actions[signal_number] = old;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnEndingSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void CatchSignals() {
  UseSignalStack();
  if (previous_actions == nullptr) previous_actions = posix_signals::NewActionTable();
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
  if (stdin_terminal && sigaction(SIGTSTP, nullptr, &old_stop) == 0 && old_stop.sa_handler != SIG_IGN) {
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
  CatchSignals();
  std::atexit(RestoreAtExit);
}

void StartDrawing(int fd) {
  ArmRestore();
  ChooseTerminalCharset();
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  draw_fd = fd;
  restore_fd = OpenNonBlocking(fd);
  redraw_wanted = 0;
}

}  // namespace

void StartTerminal() {
  stdout_terminal = isatty(STDOUT_FILENO) == 1;
  stdin_known = false;
  // A terminal smaller than the PC screen gets the transcript instead of
  // a clipped picture; so does one whose type does not say it can show
  // one (an editor's shell buffer with TERM=dumb).
  int columns = host::kScreenColumns, rows = host::kScreenRows;
  if (stdout_terminal) SizeOf(STDOUT_FILENO, columns, rows);
  if (stdout_terminal && columns >= host::kScreenColumns && rows >= host::kScreenRows &&
      TerminalTypeProblem().empty()) {
    StartDrawing(STDOUT_FILENO);
  }
}

int RedrawWakeFd() { return wake_pipe[0]; }

void DrawForPerson() {
  if (draw_fd >= 0 || !StdinIsTerminal() || !TerminalTypeProblem().empty()) return;
  if (stdout_terminal) {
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

bool StdoutIsTerminal() { return stdout_terminal; }
// The modes are those standard input had when first asked; the program
// has changed nothing on it before.
bool StdinIsTerminal() {
  if (!stdin_known) {
    stdin_known = true;
    stdin_terminal = tcgetattr(STDIN_FILENO, &saved_modes) == 0;  // as isatty asks
    have_saved_modes = stdin_terminal;
  }
  return stdin_terminal;
}
bool HasDrawTerminal() { return draw_fd >= 0; }
bool DrawsOnStdout() { return draw_fd == STDOUT_FILENO; }

void WriteToTerminal(const std::string& bytes) {
  if (draw_fd < 0) return;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(draw_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void TerminalSize(int& columns, int& rows) {
  if (!SizeOf(draw_fd, columns, rows)) {
    columns = host::kScreenColumns;
    rows = host::kScreenRows;
  }
}

void EnterRawMode() {
  if (!StdinIsTerminal() || !have_saved_modes || raw_mode) return;
  ArmRestore();
  ChooseTerminalCharset();
  struct termios& raw = raw_modes;
  raw = saved_modes;
  // Bytes as typed, no echo, no line editing. Ctrl-C and Ctrl-Z are keys,
  // as they were on DOS with break checking off; signals sent from
  // outside still end the run with the terminal put back.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_mode = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_mode = 0;
}

void SetMouseReporting(bool on) {
  if (!StdinIsTerminal() || draw_fd < 0 || (mouse_reporting != 0) == on) return;
  mouse_reporting = on ? 1 : 0;
  WriteToTerminal(on ? kMouseOn : kMouseOff);
}

void NoteTerminalDrawn(const std::string& cursor_sequence, const std::string& below_sequence) {
  // The length goes to 0 while the bytes change, so that a signal in
  // between writes nothing half-changed.
  cursor_length = 0;
  size_t length = cursor_sequence.size() < sizeof cursor_bytes ? cursor_sequence.size() : 0;
  std::memcpy(cursor_bytes, cursor_sequence.data(), length);
  cursor_length = static_cast<sig_atomic_t>(length);
  below_length = 0;
  length = below_sequence.size() < sizeof below_bytes ? below_sequence.size() : 0;
  std::memcpy(below_bytes, below_sequence.data(), length);
  below_length = static_cast<sig_atomic_t>(length);
  drawn = 1;
}

void RestoreTerminal() {
  PutModesBack(false);
  ForgetResume();
}

bool TakeRedrawWanted() {
  // The wakes go first: one that comes after this still wakes the next
  // wait, so none is lost.
  char wakes[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], wakes, sizeof wakes) > 0) {
  }
  if (!redraw_wanted) return false;
  redraw_wanted = 0;
  return true;
}
