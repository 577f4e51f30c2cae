// Whether TERM names a terminal the screen can be drawn on: one the
// terminal database knows, as curses programs decide. An editor's shell
// buffer (TERM=dumb) or a terminal this system has no entry for would show
// the cursor moves and colours as text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_internal.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Whether the terminal database holds `name`, looked up where curses looks
// (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's directories), under
// the entry's first letter or its hexadecimal code. Without any database
// on the system, the families that understand ANSI sequences count.
bool InTerminalDatabase(const std::string& name) {
  std::vector<std::string> dirs;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && own[0] != '\0') dirs.emplace_back(own);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    dirs.push_back(std::string(home) + "/.terminfo");
  }
  const char* kSystem[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo",
                           "/usr/share/lib/terminfo", "/usr/local/share/terminfo"};
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
    std::string all = list;
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string dir = all.substr(start, end - start);
      if (dir.empty()) {
        dirs.insert(dirs.end(), std::begin(kSystem), std::end(kSystem));
      } else {
        dirs.push_back(dir);
      }
      start = end + 1;
    }
  }
  dirs.insert(dirs.end(), std::begin(kSystem), std::end(kSystem));
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  bool any_database = false;
  for (const std::string& dir : dirs) {
    if (!Exists(dir)) continue;
    any_database = true;
    if (Exists(dir + "/" + name[0] + "/" + name) || Exists(dir + "/" + hex + "/" + name)) return true;
  }
  if (any_database) return false;
  for (const char* family : {"xterm", "screen", "tmux", "rxvt", "linux", "vt100", "vt102", "vt220", "ansi"}) {
    if (name.rfind(family, 0) == 0) return true;
  }
  return false;
}

// TERM, with its control characters as '?', for a message.
std::string ShownName(const char* term) {
  std::string name = term;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

// The answer of TerminalTypeProblem, worked out once.
const std::string& TypeProblem() {
  static const std::string problem = [] {
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') return std::string("TERM is not set");
    const std::string name = term;
    if (name == "dumb") return std::string("TERM=dumb cannot show a screen");
    if (name.find('/') != std::string::npos || name[0] == '.' || !InTerminalDatabase(name)) {
      return "TERM=" + ShownName(term) + " is not in the terminal database";
    }
    return std::string();
  }();
  return problem;
}

}  // namespace

std::string TerminalTypeProblem() { return TypeProblem(); }
