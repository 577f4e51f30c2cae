// Location: the directory of QUILLO.CFG and QUILLO.ERR. A portable install
// keeps them beside the program, as on DOS; an installed program that the
// user cannot write beside keeps them in the user's own configuration
// directory, so that it works for every user out of the box.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/posix/posix_internal.h"
#include "platform/common/text_conversion.h"

namespace {

struct Location {
  bool chosen = false;
  std::string directory;  // with its trailing '/'
  bool made_on_demand = false;  // created the first time a file is written there
  bool exists = false;          // known to exist in exactly this spelling
};

Location location;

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

// The program's own directory serves only when its owner put a QUILLO.CFG
// there (a portable install): a directory that is merely writable is not
// enough, as the program would otherwise write its log into /usr/bin or
// ~/.local/bin on its own (root in cron included). Its path is worked out
// only when it is needed.
Location Choose(const std::string& (*program_dir)()) {
  if (const char* home = QuilloHome()) return {true, WithSlash(home), true};
  const std::string& own = program_dir();
  if (!own.empty() && HoldsConfig(own)) return {true, own, false};
  // A relative XDG_CONFIG_HOME is not a valid one and counts as unset.
  const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return {true, WithSlash(xdg) + "quillo/", true};
  if (const char* user_home = NonEmptyEnv("HOME")) return {true, WithSlash(user_home) + ".config/quillo/", true};
  return {true, own, false};
}

bool StartsWith(const std::string& text, const std::string& start) {
  return !start.empty() && text.compare(0, start.size(), start) == 0;
}

}  // namespace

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

int MakeLocationFor(const std::string& path, std::string& failed_dir) {
  if (!location.made_on_demand || location.exists || !InLocation(path)) return 0;
  const std::string& dir = location.directory;
  // Looked at only now: a run that writes nothing there never asks.
  if (IsDirectory(dir)) {
    location.exists = true;
    return 0;
  }
  // Every missing part is made private: the log tells what the user ran.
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
  location.exists = true;
  return 0;
}

bool ConcernsLocation(const std::string& path) {
  return InLocation(path) || (location.chosen && !path.empty() && StartsWith(location.directory, path + "/"));
}
