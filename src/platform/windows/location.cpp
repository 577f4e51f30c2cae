// Location: the directory of QUILLO.CFG and QUILLO.ERR. QUILLO_HOME when it
// is an absolute path; else the program's directory when it holds
// QUILLO.CFG (a portable install); else %APPDATA%\Quillo\, made the first
// time a file is written there. The program never writes beside itself on
// its own, which under Program Files would need an administrator.
#include <string>

#include "platform/common/text_conversion.h"
#include "platform/files.h"
#include "platform/windows/windows_internal.h"

namespace {

struct Location {
  bool chosen = false;
  std::string directory;        // with its trailing separator
  bool made_on_demand = false;  // created the first time a file is written there
};

Location location;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithSeparator(std::string dir) {
  if (!dir.empty() && !IsSeparator(dir.back())) dir += '\\';
  return dir;
}

// C:\..., C:/... or \\server\share\...
bool IsAbsolute(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// QUILLO_HOME when it is an absolute path. A relative one ("rel\dir",
// "\Quillo" on the current drive, "Z:quillo" in that drive's current
// directory, "~\q", which only a shell could expand) would name another
// directory from every working directory: it counts as unset, and the
// user is told once, as on the other hosts.
bool QuilloHome(std::string& home) {
  if (!EnvValue("QUILLO_HOME", home) || home.empty()) return false;
  if (IsAbsolute(home)) return true;
  WriteErrorLine("quillo: QUILLO_HOME is not an absolute path, so it is not used: " + home);
  return false;
}

Location Choose(const std::string& program_dir) {
  std::string home;
  if (QuilloHome(home)) return {true, WithSeparator(home), true};
  if (!program_dir.empty() && host::FindFirst(Short(program_dir + "QUILLO.CFG"))) return {true, program_dir, false};
  std::string app_data;
  if (EnvValue("APPDATA", app_data) && IsAbsolute(app_data)) {
    return {true, WithSeparator(app_data) + "Quillo\\", true};
  }
  return {true, program_dir, false};
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Paths compare as the file system compares them: case and separator blind.
bool StartsWith(const std::string& text, const std::string& start) {
  if (start.empty() || text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    const char a = text[i], b = start[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (Lower(a) != Lower(b)) return false;
  }
  return true;
}

bool InLocation(const std::string& path) {
  if (!location.chosen || !StartsWith(path, location.directory)) return false;
  return path.find_first_of("\\/", location.directory.size()) == std::string::npos;
}

}  // namespace

const std::string& LocationDirectory(const std::string& program_dir) {
  if (!location.chosen) location = Choose(program_dir);
  return location.directory;
}

DWORD MakeLocationFor(const std::string& path, std::string& failed_dir) {
  if (!location.made_on_demand || !InLocation(path)) return 0;
  const std::string& dir = location.directory;
  // Each missing part in turn, the drive or share itself left alone.
  for (size_t at = dir.find_first_of("\\/", 3); at != std::string::npos; at = dir.find_first_of("\\/", at + 1)) {
    const std::string part = dir.substr(0, at);
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS) continue;
      // \\server\share itself cannot be made, nor needs to be.
      if (part.size() >= 2 && IsSeparator(part[0]) && IsSeparator(part[1]) && error != ERROR_ACCESS_DENIED) continue;
      failed_dir = part;
      return error;
    }
  }
  const DWORD attributes = GetFileAttributesW(Wide(dir).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    failed_dir = dir.substr(0, dir.size() - 1);
    return ERROR_PATH_NOT_FOUND;
  }
  location.made_on_demand = false;
  return 0;
}

bool ConcernsLocation(const std::string& path) {
  if (InLocation(path)) return true;
  return location.chosen && !path.empty() && StartsWith(location.directory, path) &&
         location.directory.size() > path.size() && IsSeparator(location.directory[path.size()]);
}
