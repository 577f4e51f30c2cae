// Replacing a file's text on a POSIX file system so that its name holds
// the whole old text or the whole new one at every moment: the new text
// goes to a fresh file in the same directory, which gets the old file's
// mode, owner and group, and is renamed over the old name; or, when every
// field keeps its length, the changed bytes are written in place while
// the signals that end the program wait (files_in_place.cpp). Each
// rewrite's state is the record that host::Rewrite owns
// (posix_rewrite.h).
//
// The new file is made without a name (O_TMPFILE) where the file system
// allows it, so a run killed while writing leaves nothing behind; it gets
// a name only for the rename. Elsewhere it is created under a hidden name
// of its own, ".NAME.quillo-XXXXXX", that no later run looks for; a
// signal that ends the run meanwhile removes it first, and a watching
// process of ours removes it after a kill -9 or a crash.
//
// Quillo's own runs on one file take turns: each holds an advisory lock
// on the file from opening it until its new text has the name (or its
// fields are written), and looks again after the lock that the name still
// names that file; a rename of the file (DATENAME) takes the same lock.
// The signals, the guard of a named new file and the turns are in
// file_guards.cpp; what the new file takes after the old in
// file_attributes.cpp.
//
// The new text is not forced to the disk before the rename: a killed run,
// a full disk or a failing write can never cut the file short (the rename
// comes only after every write and the close succeeded), and the file
// systems in common use write a file renamed over another before the
// rename itself; forcing it would cost several times the whole run.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codes.h"
#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_rewrite.h"

using posix_files::EndGuard;
using posix_files::GuardTemporary;
using posix_files::HeldSignals;
using posix_files::OldFile;
using posix_files::Replacement;
using posix_files::TakeOver;
using host::RewriteRecord;

namespace {

constexpr int kNameTries = 100;

std::string UniqueName(const std::string& entry) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[6];
  if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter * 40503u;
    for (size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string suffix = ".quillo-";
  for (unsigned char c : noise) suffix += kLetters[c % (sizeof kLetters - 1)];
  // A name too long with the old one in it is just the suffix.
  if (entry.size() + 1 + suffix.size() > NAME_MAX) return suffix;
  return "." + entry + suffix;
}

// Throws the new file away; errno stays that of the failure that led here.
void Discard(Replacement& r) {
  const int failure = errno;
  if (r.fd >= 0) {
    close(r.fd);
    NoteFileClosed(r.fd);
  }
  if (!r.temporary.empty()) {
    unlinkat(r.directory_fd, r.temporary.c_str(), 0);
    EndGuard(r.temporary);
  }
  if (r.directory_fd >= 0) close(r.directory_fd);
  r = Replacement();
  errno = failure;
}

// Makes the new file in r.directory; `old` is the file it will replace,
// null where there is none to take after. Its failures are noted under
// the name of the file being replaced.
int MakeNewFile(Replacement& r, const struct stat* old, const OldFile& from) {
  const std::string dir = r.directory.empty() ? "." : r.directory;
  r.directory_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (r.directory_fd < 0) return posix_files::Failed("open directory", dir, errno);
  // A file the user may write in a directory that takes no new file.
  if (faccessat(r.directory_fd, ".", W_OK, AT_EACCESS) != 0) {
    const int error = posix_files::Failed("create a file in", dir, errno);
    Discard(r);
    return error;
  }
  // Only a mode of the user's own choice counts while the file is made:
  // the old file's comes after, a fresh one's follows the umask.
  const mode_t mode = old != nullptr ? 0600 : 0666;
  if (access("/proc/self/fd", X_OK) == 0) {
    r.fd = openat(r.directory_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    r.unnamed = r.fd >= 0;
  }
  for (int i = 0; r.fd < 0 && i < kNameTries; ++i) {
    const std::string name = UniqueName(r.entry);
    // No signal between making the name and guarding it.
    const HeldSignals held;
    r.fd = openat(r.directory_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (r.fd >= 0) {
      r.temporary = name;
      GuardTemporary(r.directory_fd, name);
    }
    if (r.fd < 0 && errno != EEXIST) break;
  }
  if (r.fd < 0) {
    const int error = posix_files::Failed("create a file in", dir, errno);
    Discard(r);
    return error;
  }
  if (r.fd > INT16_MAX) {
    errno = EMFILE;
    Discard(r);
    return kTooManyOpenFiles;  // beyond a DOS handle
  }
  NoteFileOpened(r.fd, r.directory + r.entry);
  if (old == nullptr) return 0;
  if (const int error = TakeOver(r.fd, *old, from)) {
    // Never a new file looser than the old one: refused before anything
    // changes.
    posix_files::Failed("keep the access list and attributes of", r.directory + r.entry, error);
    Discard(r);
    return kAccessDenied;
  }
  return 0;
}

// Names an unnamed new file, closes it and renames it over the old name.
int PutInPlace(Replacement& r) {
  const HeldSignals held;
  if (r.unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(r.fd);
    for (int i = 0; r.temporary.empty() && i < kNameTries; ++i) {
      const std::string name = UniqueName(r.entry);
      if (linkat(AT_FDCWD, self.c_str(), r.directory_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        r.temporary = name;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (r.temporary.empty()) {
      const int error = posix_files::Failed("create a file in", r.directory.empty() ? "." : r.directory, errno);
      Discard(r);
      return error;
    }
  }
  // A failing close can mean data that never reached the disk.
  const int closed = close(r.fd);
  NoteFileClosed(r.fd);
  r.fd = -1;
  if (closed != 0 && errno != EINTR) {
    const int error = posix_files::Failed("write", r.directory + r.entry, errno);
    Discard(r);
    return error == kAccessDenied ? kWriteError : error;
  }
  if (renameat(r.directory_fd, r.temporary.c_str(), r.directory_fd, r.entry.c_str()) != 0) {
    const int error = posix_files::Failed("replace", r.directory + r.entry, errno);
    Discard(r);
    return error;
  }
  EndGuard(r.temporary);
  r.temporary.clear();
  Discard(r);
  return 0;
}

// The rewrite under way, for the way out of a run that ends half-way (a
// run-time error while the new text is written): its named new file goes
// with the run, and the signals held for an in-place pass are let go.
RewriteRecord* Underway = nullptr;

void Abandon(RewriteRecord& r) {
  posix_files::StopPatching(r);
  Discard(r.replacement);
}

// A record for a new rewrite; one left by a rewrite that never finished
// goes first.
RewriteRecord& StartRecord(host::Rewrite& rewrite) {
  if (Underway != nullptr) {
    Abandon(*Underway);
    delete Underway;
  }
  Underway = new RewriteRecord();
  rewrite.record = Underway;
  return *Underway;
}

struct DiscardAtExit {
  ~DiscardAtExit() {
    if (Underway != nullptr) Abandon(*Underway);
  }
} UnderwayDiscarded;

void SplitInto(const std::string& path, Replacement& r) {
  r.directory = posix_files::DirectoryPart(path);
  r.entry = path.substr(r.directory.size());
}

// ext4 and btrfs write a new file out before it replaces another by a
// rename (so that a crash cannot leave an empty file under the name), and
// the rename waits for all of it to be sent to the disk. Sending each
// stretch as soon as it is written lets the disk work while the rest is
// made, instead of after; the data and its safety are the same.
constexpr uint64_t kWriteEarlyStretch = uint64_t{8} << 20;
constexpr long kExt4Magic = 0xEF53;
constexpr long kBtrfsMagic = 0x9123683E;

bool WritesOutOnRename(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return false;
  return system.f_type == kExt4Magic || system.f_type == kBtrfsMagic;
}

}  // namespace

namespace posix_files {

void AbandonRewrite() {
  if (Underway != nullptr) Abandon(*Underway);
}

void EndRewrite(host::Rewrite& rewrite) {
  if (rewrite.record == nullptr) return;
  Abandon(*rewrite.record);
  if (Underway == rewrite.record) Underway = nullptr;
  delete rewrite.record;
  rewrite.record = nullptr;
}

bool ReplaceWithBytes(const std::string& target, const uint8_t* bytes, size_t count) {
  Replacement r;
  SplitInto(target, r);
  struct stat old;
  const bool replaces = stat(target.c_str(), &old) == 0;
  if (MakeNewFile(r, replaces ? &old : nullptr, OldFile{-1, target.c_str()}) != 0) return false;
  while (count > 0) {
    const ssize_t n = write(r.fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      Discard(r);
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return PutInPlace(r) == 0;
}

}  // namespace posix_files

namespace host {

bool RewritesInPlace() { return true; }

int BeginRewrite(Rewrite& rewrite) {
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  rewrite.in_place = false;
  rewrite.record = nullptr;
  NoteFileOperation();
  const std::string path = posix_files::DiskPath(rewrite.name);
  for (int tries = 0;; ++tries) {
    // The file a symbolic link names is the one rewritten, in its own
    // directory; the link stays as it is.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return posix_files::Failed("open", path, errno);
    const std::string target = real;
    std::free(real);
    struct stat named;
    if (stat(target.c_str(), &named) != 0) return posix_files::Failed("open", target, errno);
    if (!S_ISREG(named.st_mode)) return posix_files::Failed("open", target, S_ISDIR(named.st_mode) ? EISDIR : EPERM);
    const int fd = open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return posix_files::Failed("open", target, errno);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      close(fd);
      return posix_files::Failed("open", target, EAGAIN);
    }
    // Another run of ours may have replaced or renamed the file while we
    // waited for our turn: then it is looked up again by its name.
    if (!posix_files::TakeTurn(fd, target, "open")) {
      close(fd);
      return kAccessDenied;
    }
    if (!posix_files::StillNamedBy(fd, path) || !posix_files::StillNamedBy(fd, target)) {
      close(fd);
      if (tries < kNameTries) continue;
      return posix_files::Failed("open", path, EAGAIN);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int error = posix_files::Opened(fd, "open", target, rewrite.old_file);
    if (error != 0) return error;
    SplitInto(target, StartRecord(rewrite).replacement);
    rewrite.in_place = true;
    return 0;
  }
}

int CreateNewText(Rewrite& rewrite) {
  struct stat old;
  if (fstat(rewrite.old_file, &old) != 0) return kAccessDenied;
  Replacement& r = rewrite.record->replacement;
  const int error = MakeNewFile(r, &old, OldFile{rewrite.old_file, nullptr});
  if (error == 0) {
    rewrite.new_file = static_cast<FileHandle>(r.fd);
    r.write_early = WritesOutOnRename(r.fd);
  }
  return error;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) {
  const int error = Write(rewrite.new_file, buffer, count);
  Replacement& r = rewrite.record->replacement;
  if (error != 0 || !r.write_early) return error;
  r.written += count;
  if (r.written - r.started >= kWriteEarlyStretch) {
    // Only a start: the call does not wait for the disk, and a failure
    // leaves the data to the rename as before.
    sync_file_range(r.fd, static_cast<off_t>(r.started), static_cast<off_t>(r.written - r.started),
                    SYNC_FILE_RANGE_WRITE);
    r.started = r.written;
  }
  return 0;
}

int FinishRewrite(Rewrite& rewrite) {
  // The old file, and our turn with it, is let go only once the new text
  // has the name.
  const int error = PutInPlace(rewrite.record->replacement);
  close(rewrite.old_file);
  NoteFileClosed(rewrite.old_file);
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  posix_files::EndRewrite(rewrite);
  return error;
}

int CreateReplacement(Rewrite& rewrite) {
  rewrite.record = nullptr;
  rewrite.new_file = kNoFile;
  NoteFileOperation();
  const std::string path = posix_files::DiskPath(rewrite.name);
  struct stat old;
  const struct stat* take_after = nullptr;
  if (lstat(path.c_str(), &old) == 0) {
    if (S_ISREG(old.st_mode)) {
      if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return posix_files::Failed("replace", path, errno);
      take_after = &old;
    } else if (!S_ISLNK(old.st_mode)) {
      // A directory, FIFO, device or socket is no DOS file.
      return posix_files::Failed("replace", path, S_ISDIR(old.st_mode) ? EISDIR : EPERM);
    }
  } else if (errno != ENOENT) {
    return posix_files::Failed("replace", path, errno);
  }
  Replacement& r = StartRecord(rewrite).replacement;
  SplitInto(path, r);
  const int error = MakeNewFile(r, take_after, OldFile{-1, path.c_str()});
  if (error != 0) {
    posix_files::EndRewrite(rewrite);
    return error;
  }
  rewrite.new_file = static_cast<FileHandle>(r.fd);
  return 0;
}

int FinishReplacement(Rewrite& rewrite) {
  const int error = PutInPlace(rewrite.record->replacement);
  rewrite.new_file = kNoFile;
  posix_files::EndRewrite(rewrite);
  return error;
}

}  // namespace host
