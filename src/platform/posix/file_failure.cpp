// The last failing file operation, kept so that the run-time error line
// (which only knows a DOS error code) can be followed by a line for people:
// which file, what the system said, and how to move Location.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "platform/posix/posix_internal.h"

namespace {

struct FileFailure {
  std::string verb;  // "create", "open", "write", ...
  std::string path;
  int error = 0;     // errno; 0 when the last operation did not fail
  std::string reason;  // said instead of the errno's text where there is none
};

FileFailure last_failure;
// Lines for people about files the run changed, written below the
// finished screen.
std::vector<std::string> file_notes;
// The names of open files, for a read, write or close that fails.
std::map<int, std::string> open_files;

constexpr char kLocationHint[] = " (set QUILLO_HOME to a directory you can write)";
constexpr const char* kOwnFiles[] = {"QUILLO.CFG", "QUILLO.ERR"};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// Moving Location helps with the program's own files there, and with
// Location or a directory above it that could not be made; not with any
// other file that happens to lie in the same directory.
bool LocationWouldHelp(const std::string& path) {
  if (!InLocation(path)) return ConcernsLocation(path);
  const std::string name = path.substr(path.rfind('/') + 1);
  for (const char* own : kOwnFiles) {
    if (SameIgnoringCase(name, own)) return true;
  }
  return false;
}

}  // namespace

void NoteFileOperation() { last_failure = FileFailure{}; }

void NoteFileFailure(const std::string& verb, const std::string& path, int error, const char* reason) {
  const int saved_errno = errno;
  last_failure = FileFailure{verb, path, reason != nullptr ? -1 : error, reason != nullptr ? reason : ""};
  posix_files::AbandonRewrite();
  errno = saved_errno;
}

void NoteFileOpened(int fd, const std::string& path) { open_files[fd] = path; }

void NoteHandleFailure(const char* verb, int fd, int error, const char* reason) {
  const auto file = open_files.find(fd);
  NoteFileFailure(verb, file != open_files.end() ? file->second : std::string(), error, reason);
}

void NoteFileClosed(int fd) { open_files.erase(fd); }

std::string FileFailureLine() {
  if (last_failure.error == 0) return std::string();
  std::string line = "quillo: cannot " + last_failure.verb;
  if (!last_failure.path.empty()) line += " " + last_failure.path;
  line += ": ";
  line += last_failure.reason.empty() ? std::strerror(last_failure.error) : last_failure.reason;
  if (LocationWouldHelp(last_failure.path)) line += kLocationHint;
  return line;
}

void NoteSplitLinks(const std::string& path) {
  file_notes.push_back("quillo: " + path + " was split from its other hard links, which keep the old text");
}

void ReportFileNotes() {
  for (const std::string& line : file_notes) WriteErrorLine(line);
  file_notes.clear();
}

void ReportFileFailure() {
  const std::string line = FileFailureLine();
  if (!line.empty()) WriteErrorLine(line);
}
