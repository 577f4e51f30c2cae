// The speaker: the terminal's bell when someone is watching standard
// output; otherwise silent and instant, so scripts and tests never wait.
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_internal.h"
#include "platform/speaker.h"

namespace {

void RingBell() {
  if (!StdoutIsTerminal()) return;
  const char bell = '\a';
  while (write(STDOUT_FILENO, &bell, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

namespace host {

void StartTone(uint16_t) { RingBell(); }
void StopTone() {}
void Bell() { RingBell(); }

// nanosleep(2) sleeps in real time and gives the time left after a signal,
// so the wait never depends on the clock moving.
void Pause(uint16_t milliseconds) {
  if (!StdoutIsTerminal()) return;
  struct timespec left = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

}  // namespace host
