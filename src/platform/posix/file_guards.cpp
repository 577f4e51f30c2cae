// Guards for files being replaced on a POSIX system: the signals that end
// the program wait while a file is switched or patched in place; a named
// new file is removed by any signal that ends the run, and by a watching
// process of ours after a kill -9 or a crash; Quillo's own runs on one file
// take turns through a write lock that no mere reader can hold.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/posix/ending_signals.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"

namespace {

// The ending signals that wait while a file is switched or patched: all
// but the processor's faults and SIGKILL.
template <typename Action>
void ForEachEndingSignal(Action action) {
  posix_signals::ForEachEndingSignal(false, action);
}

// A named new file is removed by any signal that ends the run while it
// exists (a file system without unnamed files): the handler unlinks it,
// then does what was to be done before (the terminal's restore, or the
// default end).
volatile sig_atomic_t GuardedDirectory = -1;
char GuardedName[NAME_MAX + 1];
struct sigaction* ActionsBeforeGuard = nullptr;  // made by the first guard
bool GuardInstalled[NSIG];

void OnSignalWithTemporary(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const int directory = GuardedDirectory;
  GuardedDirectory = -1;
  if (directory >= 0) unlinkat(directory, GuardedName, 0);
  const struct sigaction& before = ActionsBeforeGuard[signal_number];
  sigaction(signal_number, &before, nullptr);
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  } else {
    raise(signal_number);  // blocked in here: it ends the run as we return
  }
  errno = saved_errno;
}

// A kill -9 or a crash gives no handler a chance: a small process of our
// own watches the run while the named new file exists, and removes it
// when the run ends without saying that the file is in place or gone.
struct Watcher {
  pid_t pid = -1;
  int done_fd = -1;  // the run writes here, or ends and closes it
};
Watcher Watching;

[[noreturn]] void WatchForEnd(int end_fd, int directory_fd, const char* name) {
  // In a session of its own, so that a signal to the run's process group
  // (Ctrl-C) reaches the run alone, with every descriptor of the run but
  // the two it needs closed: none is held open by the watcher.
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
  const int low = end_fd < directory_fd ? end_fd : directory_fd;
  const int high = end_fd < directory_fd ? directory_fd : end_fd;
  if (low > 0) close_range(0, static_cast<unsigned>(low) - 1, 0);
  if (high > low + 1) close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
  close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
  char said;
  ssize_t n;
  do {
    n = read(end_fd, &said, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 0) unlinkat(directory_fd, name, 0);
  _exit(0);
}

// The run and its watcher talk through a socket pair rather than a pipe:
// the run's word to a watcher that was killed meanwhile (by the OOM
// killer, or by someone taking it for a stray run) is sent without
// SIGPIPE, so the watcher's death never ends the run.
void StartWatcher(int directory_fd, const char* name) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[1]);
    WatchForEnd(ends[0], directory_fd, name);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return;
  }
  Watching = Watcher{pid, ends[1]};
}

void StopWatcher() {
  if (Watching.pid < 0) return;
  const char done = 1;
  if (send(Watching.done_fd, &done, 1, MSG_NOSIGNAL) != 1) {
    // Gone already: nothing to tell it.
  }
  close(Watching.done_fd);
  while (waitpid(Watching.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  Watching = Watcher();
}

}  // namespace

namespace posix_files {

void GuardTemporary(int directory_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return;
  std::memcpy(GuardedName, name.c_str(), name.size() + 1);
  GuardedDirectory = directory_fd;
  StartWatcher(directory_fd, GuardedName);
  if (ActionsBeforeGuard == nullptr) ActionsBeforeGuard = posix_signals::NewActionTable();
  ForEachEndingSignal([](int signal_number) {
    struct sigaction before;
    // A signal the caller ignores stays ignored.
    if (GuardInstalled[signal_number] || sigaction(signal_number, nullptr, &before) != 0 ||
        before.sa_handler == SIG_IGN) {
      return;
    }
    ActionsBeforeGuard[signal_number] = before;
    struct sigaction guard = {};
    guard.sa_sigaction = OnSignalWithTemporary;
    guard.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigfillset(&guard.sa_mask);
    if (sigaction(signal_number, &guard, nullptr) == 0) GuardInstalled[signal_number] = true;
  });
}

// The new file has its final name, or is gone: the actions of before are
// back, so that the terminal's handlers, installed later, find none of
// ours.
void EndGuard(const std::string& name) {
  if (GuardedDirectory >= 0 && name != GuardedName) return;  // another file's
  GuardedDirectory = -1;
  StopWatcher();
  ForEachEndingSignal([](int signal_number) {
    if (!GuardInstalled[signal_number]) return;
    sigaction(signal_number, &ActionsBeforeGuard[signal_number], nullptr);
    GuardInstalled[signal_number] = false;
  });
}

void HoldEndingSignals(sigset_t& before) {
  sigset_t held;
  sigemptyset(&held);
  ForEachEndingSignal([&held](int signal_number) { sigaddset(&held, signal_number); });
  sigprocmask(SIG_BLOCK, &held, &before);
}

// How long a run waits for its turn: 50 ms at a time (poll waits in real
// time, also under a frozen clock), up to 30 seconds.
constexpr int kTurnWaitMs = 50;
constexpr int kTurnWaits = 600;

namespace {

// A run's turn is a write lock on the whole file, which only a descriptor
// open for writing can take: a user who may only read the file cannot
// hold it. Locks of readers (flock, which no turn looks at, or a read
// lock) are no turn of ours and delay nothing. True while another run
// holds its turn; false once this one has it, or when nobody does (a
// descriptor open for reading only, DATENAME's where it may not write;
// a file system without locks, as some network ones are, gives no turns).
bool TurnHeldByOther(int fd, bool writable) {
  struct flock whole = {};
  whole.l_whence = SEEK_SET;
  if (writable) {
    whole.l_type = F_WRLCK;
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return false;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
  }
  // Only a write lock is another run's turn: a read lock asked about here
  // meets nothing else.
  whole.l_type = F_RDLCK;
  return fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
}

}  // namespace

bool TakeTurn(int fd, const std::string& path, const std::string& verb) {
  const bool writable = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  for (int waits = 0;; ++waits) {
    if (!TurnHeldByOther(fd, writable)) return true;
    if (waits == kTurnWaits) break;
    poll(nullptr, 0, kTurnWaitMs);
  }
  NoteFileFailure(verb, path, 0, "another program has held it for too long");
  return false;
}

bool StillNamedBy(int fd, int dir_fd, const std::string& entry) {
  struct stat named;
  struct stat opened;
  return fstatat(dir_fd, entry.c_str(), &named, 0) == 0 && fstat(fd, &opened) == 0 &&
         named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

}  // namespace posix_files
