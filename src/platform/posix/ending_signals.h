// The signals whose default action ends the process, as the terminal's
// restore and the guards of a file being replaced both need them.
#pragma once

#include <signal.h>

namespace posix_signals {

// The processor's faults and traps: they cannot wait (one raised while
// held ends the process at once), and the mapping of fields written in
// place turns SIGBUS into a failing write.
constexpr int kFaults[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The others, but for SIGKILL and SIGSTOP, which nothing can catch or hold;
// the real-time ones come from SIGRTMIN and SIGRTMAX at run time.
constexpr int kHoldable[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Calls `action` with every ending signal that can be held; with
// `and_faults`, with the faults too.
template <typename Action>
void ForEachEndingSignal(bool and_faults, Action action) {
  if (and_faults) {
    for (const int signal_number : kFaults) action(signal_number);
  }
  for (const int signal_number : kHoldable) action(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) action(signal_number);
}

// A table of the actions before ours, one a signal, made the first time a
// run installs handlers. It lives on the heap rather than in static data,
// where its size would spread the small variables every run touches over
// more pages, a page fault each at start-up.
inline struct sigaction* NewActionTable() { return new struct sigaction[NSIG](); }

}  // namespace posix_signals
