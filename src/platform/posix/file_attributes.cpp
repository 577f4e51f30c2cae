// A new file that takes an old one's place gets everything that guards
// the old one: owner and group where the system allows, its extended
// attributes and POSIX access list, and its mode.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/posix_paths.h"

using posix_files::OldFile;

namespace {

constexpr int kReadTries = 100;

ssize_t ListAttributes(const OldFile& old, char* names, size_t size) {
  return old.fd >= 0 ? flistxattr(old.fd, names, size) : llistxattr(old.path, names, size);
}

ssize_t GetAttribute(const OldFile& old, const char* name, void* value, size_t size) {
  return old.fd >= 0 ? fgetxattr(old.fd, name, value, size) : lgetxattr(old.path, name, value, size);
}

// Reads a list or a value whole, whatever its size: -1 with errno.
template <typename Read>
ssize_t ReadWhole(std::vector<char>& buffer, Read read) {
  for (int tries = 0; tries < kReadTries; ++tries) {
    const ssize_t size = read(nullptr, 0);
    if (size <= 0) return size;
    buffer.resize(static_cast<size_t>(size));
    const ssize_t got = read(buffer.data(), buffer.size());
    if (got >= 0 || errno != ERANGE) return got;  // ERANGE: it grew meanwhile
  }
  errno = ERANGE;
  return -1;
}

constexpr char kAccessList[] = "system.posix_acl_access";

// Gives the new file every extended attribute of the old one, its POSIX
// access list among them (which the system keeps as one). Attributes the
// system gives every new file itself (a security label) count as carried
// when they came out the same. An access list the new file took from its
// directory's default goes when the old file had none. 0, or the errno
// of the one that could not be carried.
int CarryAttributes(int fd, const OldFile& old) {
  std::vector<char> names;
  const ssize_t listed = ReadWhole(names, [&old](char* to, size_t size) { return ListAttributes(old, to, size); });
  if (listed < 0 && errno != ENOTSUP) return errno;
  bool had_list = false;
  std::vector<char> value;
  std::vector<char> present;
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    const ssize_t length = ReadWhole(value, [&old, name](char* to, size_t size) {
      return GetAttribute(old, name, to, size);
    });
    if (length < 0 && errno == ENODATA) continue;  // removed meanwhile
    if (length < 0) return errno;
    if (std::strcmp(name, kAccessList) == 0) had_list = true;
    if (std::strncmp(name, "security.", 9) == 0) {
      const ssize_t own = ReadWhole(present, [fd, name](char* to, size_t size) { return fgetxattr(fd, name, to, size); });
      if (own == length && std::memcmp(present.data(), value.data(), static_cast<size_t>(length)) == 0) continue;
    }
    if (fsetxattr(fd, name, value.data(), static_cast<size_t>(length), 0) != 0) return errno;
  }
  if (!had_list && fgetxattr(fd, kAccessList, nullptr, 0) >= 0 && fremovexattr(fd, kAccessList) != 0) return errno;
  return 0;
}

}  // namespace

namespace posix_files {

int TakeOver(int fd, const struct stat& old, const OldFile& from) {
  mode_t mode = old.st_mode & 07777;
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID);
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  }
  if (const int error = CarryAttributes(fd, from)) return error;
  fchmod(fd, mode);
  return 0;
}

}  // namespace posix_files
