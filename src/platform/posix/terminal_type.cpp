// Whether TERM names a terminal the screen can be drawn on: one the
// terminal database knows, as curses programs decide. An editor's shell
// buffer (TERM=dumb) or a terminal this system has no entry for would show
// the cursor moves and colours as text. The same entry tells how the
// terminal draws lines where its character set has none.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_internal.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Where the terminal database may be, in the order curses looks (TERMINFO,
// ~/.terminfo, TERMINFO_DIRS, the system's directories).
std::vector<std::string> DatabaseDirectories() {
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
  return dirs;
}

// The file of `name` in the terminal database, under the entry's first
// letter or its hexadecimal code; empty when there is none. `any_database`
// tells whether the system has a database at all.
std::string EntryPath(const std::string& name, bool& any_database) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  any_database = false;
  for (const std::string& dir : DatabaseDirectories()) {
    if (!Exists(dir)) continue;
    any_database = true;
    for (const std::string& path : {dir + "/" + name[0] + "/" + name, dir + "/" + hex + "/" + name}) {
      if (Exists(path)) return path;
    }
  }
  return std::string();
}

// Whether the terminal database holds `name`. Without any database on the
// system, the families that understand ANSI sequences count.
bool InTerminalDatabase(const std::string& name) {
  bool any_database = false;
  if (!EntryPath(name, any_database).empty()) return true;
  if (any_database) return false;
  for (const char* family : {"xterm", "screen", "tmux", "rxvt", "linux", "vt100", "vt102", "vt220", "ansi"}) {
    if (name.rfind(family, 0) == 0) return true;
  }
  return false;
}

// The string capabilities of a compiled terminfo entry (term(5)): a header
// of six little-endian 16-bit numbers (the magic, then the sizes of the
// names, the booleans, the numbers, the string offsets and the string
// table), each part after the other, the numbers at an even offset and 16
// or 32 bits wide by the magic. Empty strings for a file that is no entry.
std::vector<std::string> EntryStrings(const std::string& path, const std::vector<int>& wanted) {
  std::vector<std::string> found(wanted.size());
  std::ifstream in(path, std::ios::binary);
  std::string file(std::istreambuf_iterator<char>(in), {});
  if (file.size() < 12 || file.size() > 65536) return found;
  const auto word = [&](size_t at) -> int {
    return static_cast<int16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
  };
  const int magic = word(0);
  if (magic != 0432 && magic != 01036) return found;
  const int names = word(2), booleans = word(4), numbers = word(6), strings = word(8), table = word(10);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return found;
  size_t offsets = 12 + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  if (offsets % 2 != 0) ++offsets;
  offsets += static_cast<size_t>(numbers) * (magic == 01036 ? 4 : 2);
  const size_t table_at = offsets + static_cast<size_t>(strings) * 2;
  if (table_at + static_cast<size_t>(table) > file.size()) return found;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] >= strings) continue;
    const int offset = word(offsets + static_cast<size_t>(wanted[i]) * 2);
    if (offset < 0 || offset >= table) continue;  // absent or cancelled
    const size_t start = table_at + static_cast<size_t>(offset);
    const size_t end = file.find('\0', start);
    if (end == std::string::npos || end > table_at + static_cast<size_t>(table)) continue;
    std::string value = file.substr(start, end - start);
    // Padding ($<5>) is for terminals on slow serial lines: left out.
    for (size_t at; (at = value.find("$<")) != std::string::npos;) {
      const size_t close = value.find('>', at);
      value.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
    }
    found[i] = value;
  }
  return found;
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

LineDrawingSet TerminalLineDrawing() {
  // The string capabilities' numbers: enter_alt_charset_mode,
  // exit_alt_charset_mode, acs_chars, ena_acs.
  constexpr int kSmacs = 25, kRmacs = 38, kAcsc = 146, kEnacs = 155;
  LineDrawingSet set;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strchr(term, '/') != nullptr || term[0] == '.') return set;
  bool any_database = false;
  const std::string path = EntryPath(term, any_database);
  if (path.empty()) return set;
  const std::vector<std::string> found = EntryStrings(path, {kSmacs, kRmacs, kAcsc, kEnacs});
  // A set that cannot be entered and left again is none.
  if (found[0].empty() || found[1].empty() || found[2].empty()) return set;
  set.enter = found[0];
  set.exit = found[1];
  set.pairs = found[2];
  set.enable = found[3];
  return set;
}
