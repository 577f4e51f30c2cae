// The terminal the screen is mirrored on, and putting it back as it was on
// every way out: normal end, run-time error, fatal error, a signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_internal.h"

namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
// Default colours, cursor shown, line wrap back on.
constexpr char kModesBack[] = "\x1b[0m\x1b[?25h\x1b[?7h";

bool stdout_terminal = false;
bool stdin_terminal = false;
int draw_fd = -1;
struct termios saved_modes;
struct termios raw_modes;
bool have_saved_modes = false;

// Read by the signal handler.
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t mouse_reporting = 0;
volatile sig_atomic_t drawn = 0;
char cursor_bytes[32];
volatile sig_atomic_t cursor_length = 0;
volatile sig_atomic_t resumed = 0;

// Writes everything, as a signal handler may: write(2) only.
void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void WriteText(const char* text) {
  if (draw_fd >= 0) WriteAll(draw_fd, text, std::strlen(text));
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void PutModesBack() {
  if (mouse_reporting) {
    WriteText(kMouseOff);
    mouse_reporting = 0;
  }
  if (drawn) {
    const int length = cursor_length;
    if (draw_fd >= 0 && length > 0) WriteAll(draw_fd, cursor_bytes, static_cast<size_t>(length));
    WriteText(kModesBack);
    drawn = 0;
  }
  if (raw_mode) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
    raw_mode = 0;
  }
}

void OnSignal(int signal_number) {
  PutModesBack();
  // End as the signal would have ended us, so the shell sees 128 + n.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back as it was; on `fg` the keyboard
// and mouse modes return and the screen is drawn again.
void OnStop(int) {
  const int saved_errno = errno;
  const sig_atomic_t was_raw = raw_mode;
  const sig_atomic_t was_mouse = mouse_reporting;
  const sig_atomic_t was_drawn = drawn;
  PutModesBack();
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
  if (was_raw && tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes) == 0) raw_mode = 1;
  if (was_mouse) {
    WriteText(kMouseOn);
    mouse_reporting = 1;
  }
  if (was_drawn) {
    drawn = 1;
    resumed = 1;
  }
  errno = saved_errno;
}

void RestoreAtExit() { PutModesBack(); }

}  // namespace

void StartTerminal() {
  stdout_terminal = isatty(STDOUT_FILENO) == 1;
  stdin_terminal = isatty(STDIN_FILENO) == 1;
  if (stdout_terminal) {
    draw_fd = STDOUT_FILENO;
  } else if (stdin_terminal) {
    // The user answers on the terminal while the output goes elsewhere:
    // show them the screen there.
    draw_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (stdin_terminal) have_saved_modes = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SIGPIPE: the transcript's reader may be gone while the keyboard is
  // still raw on the terminal.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    // A signal the caller ignores (a background job's interrupt) stays
    // ignored.
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  struct sigaction old_stop;
  if (stdin_terminal && sigaction(SIGTSTP, nullptr, &old_stop) == 0 && old_stop.sa_handler != SIG_IGN) {
    action.sa_handler = OnStop;
    sigaction(SIGTSTP, &action, nullptr);
  }
  std::atexit(RestoreAtExit);
}

bool StdoutIsTerminal() { return stdout_terminal; }
bool StdinIsTerminal() { return stdin_terminal; }
bool HasDrawTerminal() { return draw_fd >= 0; }

void WriteToTerminal(const std::string& bytes) {
  if (draw_fd >= 0) WriteAll(draw_fd, bytes.data(), bytes.size());
}

void TerminalSize(int& columns, int& rows) {
  columns = 80;
  rows = 25;
  struct winsize size;
  if (draw_fd >= 0 && ioctl(draw_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

void EnterRawMode() {
  if (!stdin_terminal || !have_saved_modes || raw_mode) return;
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
  if (!stdin_terminal || draw_fd < 0 || (mouse_reporting != 0) == on) return;
  mouse_reporting = on ? 1 : 0;
  WriteText(on ? kMouseOn : kMouseOff);
}

void NoteTerminalDrawn(const std::string& cursor_sequence) {
  cursor_length = 0;
  const size_t length = cursor_sequence.size() < sizeof cursor_bytes ? cursor_sequence.size() : 0;
  std::memcpy(cursor_bytes, cursor_sequence.data(), length);
  cursor_length = static_cast<sig_atomic_t>(length);
  drawn = 1;
}

void RestoreTerminal() { PutModesBack(); }

bool TakeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}
