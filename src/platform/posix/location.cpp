// Location: the directory of QUILLO.CFG and QUILLO.ERR. A portable install
// keeps them beside the program, as on DOS; an installed program that the
// user cannot write beside keeps them in the user's own configuration
// directory, so that it works for every user out of the box. Where that
// directory cannot be made (no home, a home of /nonexistent, a read-only
// one) there is no Location: the defaults hold and nothing is logged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !QUILLO_STATIC_PROGRAM
#include <pwd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/common/text_conversion.h"

namespace {

struct Location {
  bool chosen = false;
  std::string directory;  // with its trailing '/'
  bool made_on_demand = false;  // created the first time a file is written there
  bool exists = false;          // known to exist in exactly this spelling
  // Chosen by the user (QUILLO_HOME, a QUILLO.CFG beside the program): a
  // file that cannot be written there is a run-time error. The user's
  // configuration directory is the program's own choice instead.
  bool users_choice = false;
  bool no_home = false;    // there is no user's configuration directory either
  bool looked_at = false;  // whether files can be written there was decided
  bool nowhere = false;    // no Location: nothing is written there
};

Location location;

constexpr char kNoLocation[] =
    "; the defaults are used and no error log is kept (set QUILLO_HOME to a directory you can write)";

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The owner put a configuration there for everybody (found as the
// configuration reader finds it, without regard to case).
bool HoldsConfig(const std::string& dir) { return host::FindFirst(Short(dir + "QUILLO.CFG")); }

// QUILLO_HOME when it is an absolute path. A relative one would name
// another directory in every working directory (and "~/q" is not expanded
// outside a shell): it counts as unset, and the user is told once.
const char* QuilloHome() {
  const char* home = NonEmptyEnv("QUILLO_HOME");
  if (home == nullptr || home[0] == '/') return home;
  WriteErrorLine(std::string("quillo: QUILLO_HOME is not an absolute path, so it is not used: ") + home);
  return nullptr;
}

#if QUILLO_STATIC_PROGRAM
// The whole of a small system file; empty when it cannot be read.
std::string ReadSmallFile(const char* path) {
  constexpr size_t kMost = 4 << 20;
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return text;
  char buffer[8192];
  ssize_t n;
  while (text.size() < kMost && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}
#endif

// The home directory of the user running the program, from the user
// database. The static program reads /etc/passwd itself: the C library's
// lookup would load NSS modules that a static program cannot rely on
// (nor do they exist in many containers).
std::string UsersHome() {
#if QUILLO_STATIC_PROGRAM
  return HomeInPasswd(ReadSmallFile("/etc/passwd"), getuid());
#else
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::string();
  }
  return found->pw_dir;
#endif
}

// The user's configuration directory: XDG_CONFIG_HOME's, else the one in
// the home directory (HOME, or the user database's without it). A
// relative XDG_CONFIG_HOME or home is not a valid one and counts as unset.
std::string UsersConfigDirectory() {
  const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg) + "quillo/";
  const char* home_env = NonEmptyEnv("HOME");
  const std::string home = home_env != nullptr ? home_env : UsersHome();
  if (home.empty() || home[0] != '/') return std::string();
  return WithSlash(home) + ".config/quillo/";
}

// The program's own directory serves only when its owner put a QUILLO.CFG
// there (a portable install): a directory that is merely writable is not
// enough, as the program would otherwise write its log into /usr/bin or
// ~/.local/bin on its own (root in cron included). Its path is worked out
// only when it is needed.
Location Choose(const std::string& (*program_dir)()) {
  if (const char* home = QuilloHome()) return {true, WithSlash(home), true, false, true};
  const std::string& own = program_dir();
  if (!own.empty() && HoldsConfig(own)) return {true, own, false, false, true};
  const std::string users = UsersConfigDirectory();
  if (!users.empty()) return {true, users, true};
  // No home at all: there is no Location. The program's own directory
  // stands in its place (it holds no QUILLO.CFG, so nothing is read
  // there) and nothing is written into it.
  Location none{true, own, false};
  none.no_home = true;
  return none;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return !start.empty() && text.compare(0, start.size(), start) == 0;
}

// Makes every missing part of Location, private: the log tells what the
// user ran. The errno of a failure, with the directory that could not be
// made.
int MakeDirectories(const std::string& dir, std::string& failed_dir) {
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      failed_dir = part;
      return errno;
    }
  }
  if (!IsDirectory(dir)) {
    failed_dir = dir.substr(0, dir.size() - 1);
    return ENOTDIR;
  }
  return 0;
}

// Whether the user's configuration directory can take files, decided
// when the first file is written there (a run that writes nothing makes
// nothing): made where it is missing, else open to the user for writing.
// When it cannot, the run goes on without a Location and says so once.
void LookAtUsersDirectory() {
  location.looked_at = true;
  if (location.no_home) {
    location.nowhere = true;
    WriteErrorLine(std::string("quillo: there is no home directory for QUILLO.CFG and QUILLO.ERR") + kNoLocation);
    return;
  }
  const std::string& dir = location.directory;
  std::string failed = dir.substr(0, dir.size() - 1);
  const bool existed = IsDirectory(dir);
  int error = 0;
  if (existed) {
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) error = errno;
  } else {
    error = MakeDirectories(dir, failed);
  }
  if (error == 0) {
    location.exists = true;
    return;
  }
  location.nowhere = true;
  WriteErrorLine(std::string("quillo: cannot ") + (existed ? "write into" : "create") + " directory " + failed + ": " +
                 std::strerror(error) + kNoLocation);
}

}  // namespace

std::string HomeInPasswd(const std::string& passwd, unsigned uid) {
  const std::string id = std::to_string(uid);
  size_t start = 0;
  while (start < passwd.size()) {
    size_t end = passwd.find('\n', start);
    if (end == std::string::npos) end = passwd.size();
    // name:password:uid:gid:gecos:home:shell; a line of any other shape
    // is no entry.
    std::vector<std::string> fields;
    for (size_t from = start;;) {
      const size_t colon = passwd.find(':', from);
      const size_t to = colon == std::string::npos || colon > end ? end : colon;
      fields.push_back(passwd.substr(from, to - from));
      if (to == end) break;
      from = to + 1;
    }
    if (fields.size() == 7 && fields[2] == id) return fields[5];
    start = end + 1;
  }
  return std::string();
}

const std::string& LocationDirectory(const std::string& (*program_dir)()) {
  if (!location.chosen) location = Choose(program_dir);
  return location.directory;
}

void ForgetLocation() { location = Location{}; }

bool InLocation(const std::string& path) {
  if (!location.chosen || !StartsWith(path, location.directory)) return false;
  return path.find('/', location.directory.size()) == std::string::npos;
}

const std::string& ChosenLocation() { return location.directory; }

bool WritesNowhere(const std::string& path) {
  if (location.users_choice || !InLocation(path)) return false;
  if (!location.looked_at) LookAtUsersDirectory();
  return location.nowhere;
}

int MakeLocationFor(const std::string& path, std::string& failed_dir) {
  if (!location.made_on_demand || location.exists || !InLocation(path)) return 0;
  const std::string& dir = location.directory;
  // Looked at only now: a run that writes nothing there never asks.
  if (IsDirectory(dir)) {
    location.exists = true;
    return 0;
  }
  if (const int error = MakeDirectories(dir, failed_dir)) return error;
  location.exists = true;
  return 0;
}

bool ConcernsLocation(const std::string& path) {
  return InLocation(path) || (location.chosen && !path.empty() && StartsWith(location.directory, path + "/"));
}
