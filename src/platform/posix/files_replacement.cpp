// The one place where a rewrite (stamping, MAKEHELP's help file, the
// shell's block file) meets the directory of the file it replaces: the
// directory is opened once, and everything after (opening the old file,
// making the new one, naming it, the rename, throwing it away) goes
// through that handle, never through a name looked up again. A directory
// that another user renames, or replaces by a link, while a root run is
// at work cannot make the run write anywhere else.
//
// The new file is made without a name (O_TMPFILE) where the file system
// allows it, so a run killed while writing leaves nothing behind; it gets
// a name only for the rename. Elsewhere it is created under a hidden name
// of its own, ".NAME.quillo-XXXXXX", that no later run looks for; a
// signal that ends the run meanwhile removes it first, and a watching
// process of ours removes it after a kill -9 or a crash (file_guards.cpp).
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/codes.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_rewrite.h"

using posix_files::EndGuard;
using posix_files::Failed;
using posix_files::GuardTemporary;
using posix_files::HeldSignals;
using posix_files::OldFile;
using posix_files::Replacement;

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

std::string DirectoryName(const Replacement& r) { return r.directory.empty() ? "." : r.directory; }

}  // namespace

namespace posix_files {

int OpenDirectoryOf(const std::string& path, Replacement& r) {
  Discard(r);
  r.directory = DirectoryPart(path);
  r.entry = path.substr(r.directory.size());
  // O_PATH: a directory the user may search and write but not list takes
  // a new file all the same.
  r.directory_fd = OpenRetrying(DirectoryName(r).c_str(), O_PATH | O_DIRECTORY);
  if (r.directory_fd < 0) return Failed("open directory", DirectoryName(r), errno);
  return 0;
}

int OpenEntry(const Replacement& r, int flags) {
  return OpenAtRetrying(r.directory_fd, r.entry.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
}

bool EntryNames(const Replacement& r, int fd) { return StillNamedIn(r.directory_fd, r.entry, fd); }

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

int MakeNewFile(Replacement& r, const struct stat* old, const OldFile& from) {
  const std::string dir = DirectoryName(r);
  // A file the user may write in a directory that takes no new file.
  if (faccessat(r.directory_fd, ".", W_OK, AT_EACCESS) != 0) {
    const int error = Failed("create a file in", dir, errno);
    Discard(r);
    return error;
  }
  // Only a mode of the user's own choice counts while the file is made:
  // the old file's comes after, a fresh one's follows the umask.
  const mode_t mode = old != nullptr ? 0600 : 0666;
  if (access("/proc/self/fd", X_OK) == 0) {
    r.fd = OpenAtRetrying(r.directory_fd, ".", O_TMPFILE | O_WRONLY, mode);
    r.unnamed = r.fd >= 0;
  }
  for (int i = 0; r.fd < 0 && i < kNameTries; ++i) {
    const std::string name = UniqueName(r.entry);
    // No signal between making the name and guarding it, and the watcher
    // there before the name is: a kill -9 just after the file is made,
    // which no handler sees, still leaves nothing behind.
    const HeldSignals held;
    GuardTemporary(r.directory_fd, name);
    r.fd = OpenAtRetrying(r.directory_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (r.fd >= 0) {
      r.temporary = name;
    } else {
      const int error = errno;
      EndGuard(name);
      errno = error;
    }
    if (r.fd < 0 && errno != EEXIST) break;
  }
  if (r.fd < 0) {
    const int error = Failed("create a file in", dir, errno);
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
  r.splits_links = S_ISREG(old->st_mode) && old->st_nlink > 1;
  if (const int error = TakeOver(r.fd, *old, from)) {
    // Never a new file looser than the old one: refused before anything
    // changes.
    Failed("keep the access list and attributes of", r.directory + r.entry, error);
    Discard(r);
    return kAccessDenied;
  }
  return 0;
}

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
      const int error = Failed("create a file in", DirectoryName(r), errno);
      Discard(r);
      return error;
    }
  }
  // A failing close can mean data that never reached the disk.
  const int closed = close(r.fd);
  NoteFileClosed(r.fd);
  r.fd = -1;
  if (closed != 0 && errno != EINTR) {
    const int error = Failed("write", r.directory + r.entry, errno);
    Discard(r);
    return error == kAccessDenied ? kWriteError : error;
  }
  if (renameat(r.directory_fd, r.temporary.c_str(), r.directory_fd, r.entry.c_str()) != 0) {
    const int error = Failed("replace", r.directory + r.entry, errno);
    Discard(r);
    return error;
  }
  EndGuard(r.temporary);
  r.temporary.clear();
  if (r.splits_links) NoteSplitLinks(r.directory + r.entry);
  Discard(r);
  return 0;
}

bool ReplaceWithBytes(const std::string& target, const uint8_t* bytes, size_t count) {
  Replacement r;
  if (OpenDirectoryOf(target, r) != 0) return false;
  struct stat old;
  const bool replaces = fstatat(r.directory_fd, r.entry.c_str(), &old, 0) == 0;
  if (MakeNewFile(r, replaces ? &old : nullptr, OldFile{-1, target.c_str()}) != 0) return false;
  if (!WriteWhole(r.fd, bytes, count)) {
    Discard(r);
    return false;
  }
  return PutInPlace(r) == 0;
}

}  // namespace posix_files
