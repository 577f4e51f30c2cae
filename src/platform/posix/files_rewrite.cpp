// Replacing a file's text on a POSIX file system so that its name holds
// the whole old text or the whole new one at every moment: the new text
// goes to a fresh file in the same directory, which gets the old file's
// mode, owner and group, and is renamed over the old name; or, when every
// field keeps its length, the changed bytes are written in place while
// the signals that end the program wait.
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
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"

using posix_files::EndGuard;
using posix_files::GuardTemporary;
using posix_files::HeldSignals;
using posix_files::HoldEndingSignals;
using posix_files::OldFile;
using posix_files::TakeOver;

namespace {

constexpr int kNameTries = 100;

// The file whose text is being replaced, and the new file beside it.
struct Replacement {
  std::string directory;  // with its trailing '/', "" for the working directory
  std::string entry;      // the name inside it
  int directory_fd = -1;
  int fd = -1;
  bool unnamed = false;
  std::string temporary;  // the new file's name once it has one
  // Stamping on a file system that writes the new file out when it is
  // renamed over the old one: how much is written, and how much of that
  // the disk was already told to write.
  bool write_early = false;
  uint64_t written = 0;
  uint64_t started = 0;
};

Replacement Pending;

sigset_t BeforePatch;
bool Patching = false;

// The in-place writes are over, or failed: a failed pass ends the run,
// which draws its error and may wait for the terminal, so nothing may be
// held any more.
void StopPatching() {
  if (Patching) sigprocmask(SIG_SETMASK, &BeforePatch, nullptr);
  Patching = false;
}

// Fields written in place go through a shared mapping of the file, a
// window at a time: a write call costs microseconds, far more than a
// field, and a mapping changes the pages in the system's cache just as a
// write call does, touching only the pages that hold a field. The windows
// start at multiples of their size, so that each holds whole page-cache
// folios (at most 2 MiB): ext4 prepares a whole folio for the first write
// to any page of it, and a folio cut by the window's edge would be
// prepared again for every page, at 10 microseconds a page. A field across
// two windows is written by a call. The window's size bounds the memory a
// large file needs.
constexpr uint64_t kFieldWindow = uint64_t{2} << 20;
// Where the file cannot be mapped, fields closer together than kFieldGap
// are read back with the bytes between them, changed in memory and written
// back in one call (at most kFieldStretch bytes at a time); a field far
// from others gets a call of its own.
constexpr uint64_t kFieldGap = 16384;
constexpr uint64_t kFieldStretch = uint64_t{1} << 20;
// The top bit of a field's place picks its text; the rest is its offset.
constexpr int kTextShift = 63;
constexpr uint64_t kOffsetBits = (uint64_t{1} << kTextShift) - 1;

// A page of the mapping that cannot be written (the file cut short by
// another program meanwhile, a disk that is full for a file system that
// must allocate even to overwrite) raises SIGBUS; the write then fails as
// a write call would.
sigjmp_buf FieldFault;
void OnFieldFault(int) { siglongjmp(FieldFault, 1); }

struct FieldWindow {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};
FieldWindow Window;

void CloseWindow() {
  if (Window.bytes != nullptr) munmap(Window.bytes, Window.size);
  Window = FieldWindow();
}

// A tmpfs (unlike ext4, which prepares a whole folio at a time) takes a
// fault for every page first written through a mapping. Where a window's
// fields are dense enough that every page between the first and the last
// is written anyway, those pages are made writable in one call instead;
// pages no field touches are never made dirty.
constexpr long kTmpfsMagic = 0x01021994;

bool FaultsEveryPage(int fd) {
  struct statfs system;
  return fstatfs(fd, &system) == 0 && system.f_type == kTmpfsMagic;
}

void PrefaultFields(uint64_t start, uint64_t end, const uint64_t* places, uint32_t first, uint32_t count) {
#ifdef MADV_POPULATE_WRITE
  static const uint64_t kPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint32_t last = first;
  while (last + 1 < count && (places[last + 1] & kOffsetBits) < end) ++last;
  const uint64_t from = (places[first] & kOffsetBits) / kPage * kPage;
  uint64_t to = ((places[last] & kOffsetBits) / kPage + 1) * kPage;
  if (to > end) to = end;
  if (uint64_t{last - first + 1} * kPage < to - from) return;
  // A failure (an older system, a full disk) leaves the faults to the writes.
  madvise(Window.bytes + (from - start), static_cast<size_t>(to - from), MADV_POPULATE_WRITE);
#else
  (void)start, (void)end, (void)places, (void)first, (void)count;
#endif
}

// Writes the fields from `first` on through windows of the file; where a
// window cannot be mapped (-1), `first` is the first field not written.
int WriteFieldsMapped(host::FileHandle fd, uint64_t file_size, const uint64_t* places, uint32_t count, uint32_t& first,
                      const uint8_t* const texts[2], const uint16_t lengths[2]) {
  const bool prefault = FaultsEveryPage(fd);
  while (first < count) {
    const uint64_t kind = places[first] >> kTextShift;
    const uint64_t at = places[first] & kOffsetBits;
    const uint64_t start = at - at % kFieldWindow;
    const uint64_t end = file_size - start > kFieldWindow ? start + kFieldWindow : file_size;
    if (at + lengths[kind] > end) {
      const int error = host::WriteAt(fd, at, texts[kind], lengths[kind]);
      if (error != 0) return error;
      ++first;
      continue;
    }
    void* mapped = mmap(nullptr, static_cast<size_t>(end - start), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                        static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return -1;
    Window.bytes = static_cast<uint8_t*>(mapped);
    Window.size = static_cast<size_t>(end - start);
    if (prefault) PrefaultFields(start, end, places, first, count);
    for (; first < count; ++first) {
      const uint64_t next_kind = places[first] >> kTextShift;
      const uint64_t place = places[first] & kOffsetBits;
      if (place < start || place + lengths[next_kind] > end) break;
      std::memcpy(Window.bytes + (place - start), texts[next_kind], lengths[next_kind]);
    }
    CloseWindow();
  }
  return 0;
}

// The file was cut short by another program since it was read: the
// fields that are left are not written past its end.
int CutShort(int fd) {
  NoteHandleFailure("write", fd, 0, "the file was cut short while it was being stamped");
  return kWriteError;
}

int ReadStretch(int fd, uint64_t offset, uint8_t* buffer, size_t count) {
  while (count > 0) {
    const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      NoteHandleFailure("read", fd, errno);
      return kWriteError;
    }
    if (n == 0) return CutShort(fd);
    buffer += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes the `count` fields from places[0] on, which lie in one stretch.
int WriteFieldStretch(host::FileHandle handle, const uint64_t* places, uint32_t count,
                      const uint8_t* const texts[2], const uint16_t lengths[2]) {
  if (count == 1) {
    const uint64_t kind = places[0] >> kTextShift;
    return host::WriteAt(handle, places[0] & kOffsetBits, texts[kind], lengths[kind]);
  }
  static std::vector<uint8_t> stretch;
  const uint64_t start = places[0] & kOffsetBits;
  const uint64_t last = places[count - 1];
  const uint64_t end = (last & kOffsetBits) + lengths[last >> kTextShift];
  stretch.resize(static_cast<size_t>(end - start));
  const int error = ReadStretch(handle, start, stretch.data(), stretch.size());
  if (error != 0) return error;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t kind = places[i] >> kTextShift;
    std::memcpy(stretch.data() + ((places[i] & kOffsetBits) - start), texts[kind], lengths[kind]);
  }
  return host::WriteAt(handle, start, stretch.data(), static_cast<uint32_t>(stretch.size()));
}

// The fields by calls, close ones in one stretch.
int WriteFieldStretches(host::FileHandle handle, const uint64_t* places, uint32_t count,
                        const uint8_t* const texts[2], const uint16_t lengths[2]) {
  uint32_t first = 0;
  while (first < count) {
    const uint64_t start = places[first] & kOffsetBits;
    uint32_t next = first + 1;
    for (; next < count; ++next) {
      const uint64_t previous = places[next - 1];
      const uint64_t at = places[next] & kOffsetBits;
      const uint64_t end = at + lengths[places[next] >> kTextShift];
      if (at < (previous & kOffsetBits) + lengths[previous >> kTextShift] ||
          at - (previous & kOffsetBits) > kFieldGap || end - start > kFieldStretch) {
        break;
      }
    }
    const int error = WriteFieldStretch(handle, places + first, next - first, texts, lengths);
    if (error != 0) return error;
    first = next;
  }
  return 0;
}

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

// A run that ends half-way (a run-time error while the new text is
// written) takes a named new file with it on its way out.
struct DiscardAtExit {
  ~DiscardAtExit() { Discard(Pending); }
} PendingDiscarded;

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
  StopPatching();
  Discard(Pending);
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
  Discard(Pending);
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
    SplitInto(target, Pending);
    rewrite.in_place = true;
    return 0;
  }
}

int CreateNewText(Rewrite& rewrite) {
  struct stat old;
  if (fstat(rewrite.old_file, &old) != 0) return kAccessDenied;
  const int error = MakeNewFile(Pending, &old, OldFile{rewrite.old_file, nullptr});
  if (error == 0) {
    rewrite.new_file = static_cast<FileHandle>(Pending.fd);
    Pending.write_early = WritesOutOnRename(Pending.fd);
  }
  return error;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) {
  const int error = Write(rewrite.new_file, buffer, count);
  if (error != 0 || !Pending.write_early) return error;
  Pending.written += count;
  if (Pending.written - Pending.started >= kWriteEarlyStretch) {
    // Only a start: the call does not wait for the disk, and a failure
    // leaves the data to the rename as before.
    sync_file_range(Pending.fd, static_cast<off_t>(Pending.started),
                    static_cast<off_t>(Pending.written - Pending.started), SYNC_FILE_RANGE_WRITE);
    Pending.started = Pending.written;
  }
  return 0;
}

int FinishRewrite(Rewrite& rewrite) {
  // The old file, and our turn with it, is let go only once the new text
  // has the name.
  const int error = PutInPlace(Pending);
  close(rewrite.old_file);
  NoteFileClosed(rewrite.old_file);
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  return error;
}

int StartInPlace(Rewrite&) {
  if (!Patching) HoldEndingSignals(BeforePatch);
  Patching = true;
  return 0;
}

int WriteFieldsAt(FileHandle handle, const uint64_t* places, uint32_t count, const uint8_t* const texts[2],
                  const uint16_t lengths[2]) {
  NoteFileOperation();
  if (count == 0) return 0;
  // In place never grows the file; the places rise, so the last ends last.
  struct stat file;
  const uint64_t last = places[count - 1];
  const uint64_t end = (last & kOffsetBits) + lengths[last >> kTextShift];
  if (fstat(handle, &file) != 0) {
    NoteHandleFailure("write", handle, errno);
    return kWriteError;
  }
  if (end > static_cast<uint64_t>(file.st_size)) return CutShort(handle);
  struct sigaction on_fault = {};
  on_fault.sa_handler = OnFieldFault;
  sigemptyset(&on_fault.sa_mask);
  struct sigaction before = {};
  sigaction(SIGBUS, &on_fault, &before);
  static uint32_t first;  // not on the stack, which the jump back from a fault leaves behind
  first = 0;
  int error = -1;
  if (sigsetjmp(FieldFault, 1) == 0) {
    error = WriteFieldsMapped(handle, static_cast<uint64_t>(file.st_size), places, count, first, texts, lengths);
  }
  CloseWindow();
  sigaction(SIGBUS, &before, nullptr);
  if (error != -1) return error;
  // A window that could not be mapped, or a page that could not be
  // written (a copy-on-write disk that is full, the file cut short by
  // another program): the rest, from the field that failed on, goes by
  // calls, which tell why.
  if (fstat(handle, &file) != 0) {
    NoteHandleFailure("write", handle, errno);
    return kWriteError;
  }
  if (end > static_cast<uint64_t>(file.st_size)) return CutShort(handle);
  return WriteFieldStretches(handle, places + first, count - first, texts, lengths);
}

int FinishInPlace(Rewrite& rewrite) {
  const int error = Close(rewrite.old_file);
  rewrite.old_file = kNoFile;
  Discard(Pending);
  StopPatching();
  return error;
}

int CreateReplacement(const ShortString& name, FileHandle& handle) {
  Discard(Pending);
  NoteFileOperation();
  const std::string path = posix_files::DiskPath(name);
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
  SplitInto(path, Pending);
  const int error = MakeNewFile(Pending, take_after, OldFile{-1, path.c_str()});
  if (error == 0) handle = static_cast<FileHandle>(Pending.fd);
  return error;
}

int FinishReplacement(FileHandle) { return PutInPlace(Pending); }

}  // namespace host
