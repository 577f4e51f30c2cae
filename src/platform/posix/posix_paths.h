// What the POSIX file services share: a DOS name as a host path found on
// disk, errno as a DOS error code, a descriptor as a DOS handle.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace posix_files {

// open() and openat() with O_CLOEXEC, tried again when a signal cut
// them short (EINTR): the descriptor, or -1 with errno.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);
int OpenAtRetrying(int dir_fd, const char* name, int flags, mode_t mode = 0);
// write() until all `size` bytes are written, tried again after EINTR;
// false with errno when a write fails (ENOSPC when it takes nothing).
bool WriteWhole(int fd, const void* data, size_t size);
// True when `name` in the directory `dir_fd` (a link not followed) is the
// file open as `fd`.
bool StillNamedIn(int dir_fd, const std::string& name, int fd);

// A descriptor that is closed when it goes; the close keeps errno, so a
// failure's reason survives the way out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // The descriptor, no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void Reset();
  int fd_;
};

// The name with "/" for "\", each part in the spelling on disk: the typed
// spelling where it exists, else a part that matches it without regard to
// case (ASCII letters only); parts not found stay as given.
std::string DiskPath(const ShortString& name);
// The parent of `path` with its trailing '/', "" for the working directory.
std::string DirectoryPart(const std::string& path);
// A missing file: error 2 when its directory is there, else 3.
int NotFound(const std::string& path);
int DosError(int error, const std::string& path);
// A failure, noted for the line for people, as its DOS error code.
int Failed(const std::string& verb, const std::string& path, int error);
// The descriptor as a handle, or DOS error 4 (closing it) when it is
// beyond what a 16-bit handle holds.
int Opened(int fd, const std::string& verb, const std::string& path, host::FileHandle& handle);

// Guards (file_guards.cpp). Every signal that would end the program and
// can be held (all but the processor's faults and SIGKILL) waits: `before`
// gets the mask to put back.
void HoldEndingSignals(sigset_t& before);
class HeldSignals {
 public:
  HeldSignals() { HoldEndingSignals(before_); }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};
// From now on until EndGuard, a signal that ends the run first removes
// the new file `name` in the directory `directory_fd`, and a watching
// process removes it should the run end otherwise (kill -9, a crash).
// Called before the file is made, so that no moment is left unwatched.
void GuardTemporary(int directory_fd, const std::string& name);
// The file `name` has its final name or is gone: the guard ends, and the
// signals' actions are those of before.
void EndGuard(const std::string& name);
// Waits for this run's turn with the file open as `fd` (a write lock on
// the whole file, let go when it is closed; a descriptor open for reading
// only waits while another run holds its turn), so that Quillo's runs on
// one file never interleave; a reader's lock never delays it. False, with the failure noted, when another program has
// held the file for longer than any run of ours should take.
bool TakeTurn(int fd, const std::string& path, const std::string& verb);
// True when `entry` in the folder `dir_fd` (links followed) still names
// the file open as `fd`.
bool StillNamedBy(int fd, int dir_fd, const std::string& entry);

// Attributes (file_attributes.cpp). The file a new one takes after: a
// descriptor of it, or its path (a regular file, never a link).
struct OldFile {
  int fd;
  const char* path;
};
// Gives the new file `fd` the owner and group of `old` where the system
// allows (set-user and set-group bits are not passed on to a file of
// another owner), every extended attribute and the access list of `from`,
// and last its mode (with an access list its group bits are the list's
// mask, as they were). 0, or the errno of what could not be carried.
int TakeOver(int fd, const struct stat& old, const OldFile& from);

}  // namespace posix_files
