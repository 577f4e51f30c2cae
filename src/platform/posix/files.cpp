// Files with DOS meaning on a POSIX file system: a backslash is a
// separator, each part of a name is found without regard to case, the
// existence test takes wildcards, a rename never replaces, and every
// failure is a DOS error code.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_paths.h"
#include "platform/common/text_conversion.h"

using posix_files::Descriptor;
using posix_files::DirectoryPart;
using posix_files::DosError;
using posix_files::Failed;
using posix_files::NotFound;
using posix_files::OpenAtRetrying;
using posix_files::Opened;
using posix_files::OpenRetrying;
using posix_files::StillNamedIn;

namespace {


std::string HostPath(const ShortString& name) {
  std::string path = StdText(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());  // the same choice on every run
  return names;
}

// `path` as the file system spells it: each part that does not exist in
// exactly this spelling is looked up without regard to case; parts that
// are not found stay as given.
std::string Resolve(const std::string& path) {
  if (Exists(path)) return path;  // the typed spelling goes first
  const bool absolute = !path.empty() && path[0] == '/';
  std::string done(absolute ? 1 : 0, '/');
  size_t start = absolute ? 1 : 0;
  // Location was chosen once: its parts are taken as they are spelled.
  const std::string& known = ChosenLocation();
  if (!known.empty() && path.compare(0, known.size(), known) == 0) {
    done = known;
    start = known.size();
  }
  bool found = true;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = path.size();
    std::string part = path.substr(start, end - start);
    if (found && !part.empty() && part != "." && part != ".." && !Exists(done + part)) {
      found = false;
      for (const std::string& entry : DirectoryEntries(done)) {
        if (SameIgnoringCase(entry, part)) {
          part = entry;
          found = true;
          break;
        }
      }
    }
    done += part;
    if (last) break;
    done += '/';
    start = end + 1;
  }
  return done;
}

// DOS wildcards, without regard to case: * any run of characters, ? one.
bool Matches(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (Matches(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && Lower(*pattern) != Lower(*name)) return false;
  }
  return *name == '\0';
}

// DOS reads NAME.* as NAME with any extension or none.
bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  if (Matches(pattern.c_str(), name.c_str())) return true;
  const size_t n = pattern.size();
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
         Matches(pattern.substr(0, n - 2).c_str(), name.c_str());
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The descriptor's status flags set to those it was opened with, without
// the O_NONBLOCK that guarded the open: they are known, so they need not
// be read first (the access mode and the flags of the open itself are not
// status flags, and setting them changes nothing).
void ClearNonBlocking(int fd, int open_flags) { fcntl(fd, F_SETFL, open_flags & ~O_NONBLOCK); }

// Opens the exact host path, or gives -1 with errno. O_NONBLOCK keeps a
// FIFO or a device from holding the run up.
int OpenDescriptor(const std::string& path, int flags, mode_t mode) {
  return posix_files::OpenRetrying(path.c_str(), flags | O_NOCTTY | O_NONBLOCK, mode);
}

// Takes an opened descriptor as a DOS file: nothing but a regular file is one.
int AcceptRegular(int fd, int flags, const std::string& path, const char* verb, host::FileHandle& handle) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    NoteFileFailure(verb, path, S_ISDIR(st.st_mode) ? EISDIR : EPERM);  // no DOS file
    return kAccessDenied;
  }
  ClearNonBlocking(fd, flags);
  return Opened(fd, verb, path, handle);
}

// Where there is no Location, a file made there takes what is written
// and keeps nothing, so the run goes on with its own result. A root
// without /dev (a bare container) gets a file in memory instead.
int OpenNowhere(const std::string& path, const char* verb, host::FileHandle& handle) {
  int fd = OpenRetrying("/dev/null", O_WRONLY | O_NOCTTY);
#ifdef MFD_CLOEXEC
  if (fd < 0) fd = memfd_create("quillo-nowhere", MFD_CLOEXEC);
#endif
  if (fd < 0) return Failed(verb, path, errno);
  return Opened(fd, verb, path, handle);
}

// Opens a regular file of the exact host path.
int OpenPath(const std::string& path, int flags, mode_t mode, const char* verb, host::FileHandle& handle) {
  if (flags & O_CREAT) {
    if (WritesNowhere(path)) return OpenNowhere(path, verb, handle);
    std::string dir;
    if (const int error = MakeLocationFor(path, dir)) return Failed("create directory", dir, error);
  }
  const int fd = OpenDescriptor(path, flags, mode);
  if (fd < 0) return Failed(verb, path, errno);
  return AcceptRegular(fd, flags, path, verb, handle);
}

// The most symbolic links followed for one name, as the kernel allows.
constexpr int kMostLinks = 40;

// The parts of a link's text go to the parts still to walk, the first of
// them at the back, where the walk takes the next one.
void WalkNext(const std::string& text, std::vector<std::string>& rest) {
  std::vector<std::string> parts;
  for (size_t start = 0, slash; start <= text.size(); start = slash + 1) {
    slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    parts.push_back(text.substr(start, slash - start));
  }
  rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The text of the symbolic link open as `link` (an O_PATH descriptor,
// looked at as `st`), when the link belongs to the user running the
// program and is within the kernel's limit of links followed; false with
// errno.
bool ReadOwnLink(int link, const struct stat& st, int links, std::string& text) {
  if (st.st_uid != geteuid()) {
    errno = EACCES;
    return false;
  }
  if (links > kMostLinks) {
    errno = ELOOP;
    return false;
  }
  char target[PATH_MAX];
  const ssize_t length = readlinkat(link, "", target, sizeof target);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) {
    if (length >= 0) errno = ENAMETOOLONG;
    return false;
  }
  text.assign(target, static_cast<size_t>(length));
  return true;
}

// Opens `entry` in the directory `dir_fd` for appending, following the
// symbolic links on the way only where they belong to the user running
// the program (as the kernel's protected_symlinks rule does in a sticky
// directory): a link planted by another user in a shared directory
// cannot make the program write into a file of that user's choosing.
// Each part is looked at through a descriptor of its own, which the next
// step starts from, so that what is checked is what is followed; the file
// itself is opened without following a link, and must then be what its
// name names. Gives the descriptor, or -1 with errno.
int OpenAppendOwnLinks(int dir_fd, const std::string& entry) {
  std::vector<std::string> rest = {entry};  // the parts still to walk, the next at the back
  Descriptor base(dup(dir_fd));
  int links = 0;
  while (base.valid() && !rest.empty()) {
    const std::string part = rest.back();
    rest.pop_back();
    if (part.empty() || part == ".") continue;
    Descriptor step(OpenAtRetrying(base.get(), part.c_str(), O_PATH | O_NOFOLLOW));
    struct stat st;
    if (!step.valid() || fstat(step.get(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
      std::string text;
      if (!ReadOwnLink(step.get(), st, ++links, text)) return -1;
      WalkNext(text, rest);
      if (text[0] == '/') base = Descriptor(OpenRetrying("/", O_PATH | O_DIRECTORY));
    } else if (!rest.empty()) {
      base = std::move(step);  // a directory on the way
    } else {
      Descriptor file(
          OpenAtRetrying(base.get(), part.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
      if (!file.valid()) return -1;
      if (!StillNamedIn(base.get(), part, file.get())) {
        errno = EAGAIN;
        return -1;
      }
      return file.release();
    }
  }
  // Walked to the end without a file: the name ended in a directory.
  if (base.valid()) errno = EISDIR;
  return -1;
}

// The turn with a regular file, held while it is renamed: a run stamping
// it finishes first, and one that waits then finds that its name has
// gone, so the stamped text never comes back under the old name. The file
// is `entry` in the folder `dir_fd` (a link there is followed, as the
// rename itself renames the link); `path` names it in messages.
class TurnWithFile {
 public:
  TurnWithFile(int dir_fd, const std::string& entry, const std::string& path) {
    for (int tries = 0; tries < kMostLinks; ++tries) {
      struct stat st;
      if (fstatat(dir_fd, entry.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
      // Open for writing where the user may, so that the turn is a lock
      // of its own; otherwise the rename only waits while a run holds one.
      fd_ = OpenAtRetrying(dir_fd, entry.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd_ < 0) fd_ = OpenAtRetrying(dir_fd, entry.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
      if (fd_ < 0) return;  // a file we may not read: nobody of ours stamps it
      if (!posix_files::TakeTurn(fd_, path, "rename")) {
        refused_ = true;
        return;
      }
      if (posix_files::StillNamedBy(fd_, dir_fd, entry)) return;
      close(fd_);
      fd_ = -1;
    }
  }
  // Another program held the file for too long (noted).
  bool refused() const { return refused_; }
  ~TurnWithFile() {
    if (fd_ >= 0) close(fd_);
  }
  TurnWithFile(const TurnWithFile&) = delete;
  TurnWithFile& operator=(const TurnWithFile&) = delete;

 private:
  int fd_ = -1;
  bool refused_ = false;
};

int Open(const ShortString& name, int flags, mode_t mode, const char* verb, host::FileHandle& handle) {
  NoteFileOperation();
  return OpenPath(Resolve(HostPath(name)), flags, mode, verb, handle);
}

}  // namespace

namespace posix_files {

void Descriptor::Reset() {
  if (fd_ < 0) return;
  const int saved_errno = errno;
  close(fd_);
  fd_ = -1;
  errno = saved_errno;
}

bool StillNamedIn(int dir_fd, const std::string& name, int fd) {
  struct stat named;
  struct stat opened;
  return fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

int OpenRetrying(const char* path, int flags, mode_t mode) { return OpenAtRetrying(AT_FDCWD, path, flags, mode); }

int OpenAtRetrying(int dir_fd, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(dir_fd, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteWhole(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string DiskPath(const ShortString& name) { return Resolve(HostPath(name)); }

std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int NotFound(const std::string& path) {
  const std::string dir = DirectoryPart(path);
  if (dir.empty() || dir == "/") return kFileNotFound;
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

int DosError(int error, const std::string& path) {
  switch (error) {
    case ENOENT: return NotFound(path);
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EXDEV: return kNotSameDevice;
    case EBADF: return kInvalidHandle;
    case ENOSPC:
    case EDQUOT: return kWriteError;
    case EIO: return kReadError;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EEXIST, ELOOP, ...
  }
}

int Failed(const std::string& verb, const std::string& path, int error) {
  NoteFileFailure(verb, path, error);
  return DosError(error, path);
}

int Opened(int fd, const std::string& verb, const std::string& path, host::FileHandle& handle) {
  // DOS handles are 16-bit; a descriptor beyond that is one file too many.
  if (fd > INT16_MAX) {
    close(fd);
    return Failed(verb, path, EMFILE);
  }
  handle = static_cast<host::FileHandle>(fd);
  NoteFileOpened(fd, path);
  return 0;
}

}  // namespace posix_files

namespace host {

bool FindFirst(const ShortString& pattern) {
  const std::string path = HostPath(pattern);
  const std::string dir = Resolve(DirectoryPart(path));
  const std::string last = path.substr(DirectoryPart(path).size());
  if (last.find_first_of("*?") == std::string::npos) return !last.empty() && IsRegularFile(Resolve(path));
  for (const std::string& entry : DirectoryEntries(dir)) {
    if (MatchesDosPattern(last, entry) && IsRegularFile(dir + entry)) return true;
  }
  return false;
}

ShortString DiskName(const ShortString& name) {
  const std::string path = Resolve(HostPath(name));
  if (!Exists(path)) return name;
  return ShortString::FromBytes(path.data(), static_cast<int>(path.size()));
}

// The name as typed goes first, as Resolve takes it, but is opened
// straight away instead of being looked at first: the parts are looked up
// without regard to case only when it cannot be opened.
int OpenRead(const ShortString& name, FileHandle& handle) {
  NoteFileOperation();
  const std::string typed = HostPath(name);
  const int fd = OpenDescriptor(typed, O_RDONLY, 0);
  if (fd >= 0) return AcceptRegular(fd, O_RDONLY, typed, "open", handle);
  const int error = errno;
  const std::string path = Resolve(typed);
  if (path == typed) return Failed("open", path, error);
  return OpenPath(path, O_RDONLY, 0, "open", handle);
}

int OpenAppend(const ShortString& name, FileHandle& handle) {
  NoteFileOperation();
  const std::string path = Resolve(HostPath(name));
  if (WritesNowhere(path)) return OpenNowhere(path, "open", handle);
  const std::string dir = DirectoryPart(path);
  const Descriptor dir_fd(OpenRetrying(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY));
  if (!dir_fd.valid()) return Failed("open", path, errno);
  const int fd = OpenAppendOwnLinks(dir_fd.get(), path.substr(dir.size()));
  if (fd < 0) return Failed("open", path, errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Failed("open", path, S_ISDIR(st.st_mode) ? EISDIR : EPERM);  // no DOS file
  }
  ClearNonBlocking(fd, O_WRONLY | O_APPEND);  // as OpenAppendOwnLinks opened it
  return Opened(fd, "open", path, handle);
}

int Create(const ShortString& name, FileHandle& handle, bool exclusive) {
  if (!exclusive) return Open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666, "create", handle);
  NoteFileOperation();
  // A new file gets exactly the name asked for: only its directory is
  // looked up without regard to case.
  const std::string path = HostPath(name);
  const std::string dir = DirectoryPart(path);
  return OpenPath(Resolve(dir) + path.substr(dir.size()), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, "create",
                  handle);
}

int Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
  NoteFileOperation();
  got = 0;
  ssize_t n;
  do {
    n = read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) NoteHandleFailure("read", handle, errno);
  if (n < 0) return errno == EBADF ? kInvalidHandle : kReadError;
  got = static_cast<uint32_t>(n);
  return 0;
}

int Write(FileHandle handle, const void* buffer, uint32_t count) {
  NoteFileOperation();
  if (posix_files::WriteWhole(handle, buffer, count)) return 0;
  const int error = errno;
  NoteHandleFailure("write", handle, error);
  return error == EBADF ? kInvalidHandle : kWriteError;
}

int Seek(FileHandle handle, uint64_t offset) {
  NoteFileOperation();
  if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0) return 0;
  NoteHandleFailure("read", handle, errno);
  return errno == EBADF ? kInvalidHandle : kReadError;
}

int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, uint32_t count) {
  NoteFileOperation();
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = pwrite(handle, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) NoteHandleFailure("write", handle, n < 0 ? errno : ENOSPC);
    if (n < 0) return errno == EBADF ? kInvalidHandle : kWriteError;
    if (n == 0) return kWriteError;
    p += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<uint32_t>(n);
  }
  return 0;
}

int Close(FileHandle handle) {
  // A failing close can mean data that never reached the disk.
  NoteFileOperation();
  const int result = close(handle);
  if (result != 0 && errno != EINTR) NoteHandleFailure("close", handle, errno);
  NoteFileClosed(handle);
  if (result == 0) return 0;
  if (errno == EBADF) return kInvalidHandle;
  return errno == EINTR ? 0 : kWriteError;
}

// The folder of `path`, opened once, and the name of `path` in it.
struct FolderEntry {
  Descriptor folder;
  std::string entry;
};
FolderEntry OpenFolderOf(const std::string& path) {
  const std::string dir = DirectoryPart(path);
  return {Descriptor(OpenRetrying(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY)), path.substr(dir.size())};
}

bool ExistsIn(int dir_fd, const std::string& entry) {
  struct stat st;
  return fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int Rename(const ShortString& from, const ShortString& to) {
  const std::string source = Resolve(HostPath(from));
  const std::string target = Resolve(HostPath(to));
  NoteFileOperation();
  const std::string verb = "rename " + source + " to";
  // The folders are opened once, and the turn, the checks and the rename
  // all go through them: a folder that another user renames or replaces
  // by a link meanwhile (the turn may wait for a while) cannot make a root
  // run rename a file somewhere else. One folder named twice is opened
  // once, so that both names stand in the same one.
  const FolderEntry old_name = OpenFolderOf(source);
  if (!old_name.folder.valid()) return Failed("rename", source, errno);
  const bool one_folder = DirectoryPart(target) == DirectoryPart(source);
  const FolderEntry new_name =
      one_folder ? FolderEntry{Descriptor(), target.substr(DirectoryPart(target).size())} : OpenFolderOf(target);
  const int from_fd = old_name.folder.get();
  const int to_fd = one_folder ? from_fd : new_name.folder.get();
  if (to_fd < 0) return Failed(verb, target, errno);
  const TurnWithFile turn(from_fd, old_name.entry, source);
  if (turn.refused()) return kAccessDenied;
  if (ExistsIn(to_fd, new_name.entry)) return Failed(verb, target, EEXIST);  // DOS never replaced a file
  const char* from_entry = old_name.entry.c_str();
  const char* to_entry = new_name.entry.c_str();
  if (renameat2(from_fd, from_entry, to_fd, to_entry, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) {
    const int error = errno;
    if (error == ENOENT && !ExistsIn(from_fd, old_name.entry)) return Failed("rename", source, error);
    return Failed(verb, target, error);
  }
  // A file system without the no-replace rename: a new link fails on an
  // existing target just the same.
  if (linkat(from_fd, from_entry, to_fd, to_entry, 0) != 0) {
    const int error = errno;
    if (error == ENOENT && !ExistsIn(from_fd, old_name.entry)) return Failed("rename", source, error);
    return Failed(verb, target, error);
  }
  if (unlinkat(from_fd, from_entry, 0) != 0) {
    const int error = errno;
    unlinkat(to_fd, to_entry, 0);
    return Failed("rename", source, error);
  }
  return 0;
}

int Delete(const ShortString& name) {
  NoteFileOperation();
  const std::string path = Resolve(HostPath(name));
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Failed("delete", path, EISDIR);
  if (unlink(path.c_str()) == 0) return 0;
  return Failed("delete", path, errno);
}

}  // namespace host
