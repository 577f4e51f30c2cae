// The keyboard and mouse: bytes from standard input (or from a test),
// decoded into one queue of PC events. At the end of input every read is
// ESC, so that nothing waits forever.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/common/input_queue.h"
#include "platform/input.h"
#include "platform/posix/posix_internal.h"

namespace {

// How long a terminal may take to send the rest of an escape sequence (or
// the key after ESC that makes it an Alt key) before a lone ESC counts as
// the ESC key: long enough for an ssh link, short enough not to be felt.
// poll(2) waits this long in real time, whatever the clock says.
constexpr int kEscapeWaitMs = 100;

// ESCDELAY in milliseconds, read as curses programs read it: a whole
// number (decimal, 0x hexadecimal or 0 octal), not negative; anything else
// leaves the default.
int EscapeWaitMs() {
  static const int wait = [] {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr) return kEscapeWaitMs;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX) return kEscapeWaitMs;
    return static_cast<int>(value);
  }();
  return wait;
}

struct Input {
  bool from_stdin = false;
  InputQueue queue;
};

Input& State() {
  static Input* input = new Input;
  return *input;
}

// Adds the bytes standard input has within `timeout_ms` (-1: wait for
// them); false when none came.
bool Fetch(int timeout_ms) {
  Input& in = State();
  if (in.queue.ended || !in.from_stdin) {
    in.queue.ended = true;
    return false;
  }
  // The terminal may want a redraw (a resize, Ctrl-Z) while we wait, and
  // is read only while the program has it.
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {RedrawWakeFd(), POLLIN, 0}};
  int ready;
  for (;;) {
    WaitForForeground();
    RedrawIfNeeded();
    p[0].revents = p[1].revents = 0;
    ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    // Only the wake: the screen is drawn again at the top of the loop.
    if (ready > 0 && p[0].revents == 0) continue;
    break;
  }
  if (ready == 0) return false;
  if (ready < 0) {
    in.queue.ended = true;
    return false;
  }
  char buffer[256];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    in.queue.ended = true;
    return false;
  }
  // A terminal types in its own character set; a pipe or a file gives UTF-8.
  if (StdinIsTerminal()) {
    in.queue.pending += TerminalBytesToUtf8(buffer, static_cast<size_t>(n));
  } else {
    in.queue.pending.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// A terminal sends a sequence in one burst; from a pipe or a file the
// bytes already there decide.
int SequenceWaitMs() { return StdinIsTerminal() ? EscapeWaitMs() : 0; }

// While a terminal too small for the screen shows the notice, a person
// cannot see what a key would do.
bool OnlyEscape() { return StdinIsTerminal() && ScreenHidden(); }

constexpr InputSource kSource = {Fetch, SequenceWaitMs, OnlyEscape, false};

}  // namespace

void UseStdinForInput() {
  Input& in = State();
  in = Input{};
  in.from_stdin = true;
  in.queue.ended = false;
}

void UseBytesForInput(const std::string& bytes) {
  Input& in = State();
  in = Input{};
  in.queue.pending = bytes;
}

namespace host {

// Keys typed ahead on a terminal are waiting. Keys from a pipe or a file
// are read only when the program asks for one, so that a script's keys
// answer its prompts one by one instead of being swept away as type-ahead.
bool InputWaiting() {
  Input& in = State();
  if (in.from_stdin && !StdinIsTerminal()) return false;
  EnterRawMode();
  return QueuedEventWaiting(in.queue, kSource, ActiveCodePage());
}

void ReadInput(InputEvent& event) {
  EnterRawMode();
  ReadQueuedEvent(State().queue, kSource, ActiveCodePage(), event);
}

uint8_t ShiftState() { return State().queue.shift_state; }

// Mouse reports are decoded from any input; the terminal is asked for them
// only while the pointer is shown.
bool MousePresent() { return true; }

void ShowMouse(bool shown) {
  if (State().from_stdin) SetMouseReporting(shown);
}

}  // namespace host
